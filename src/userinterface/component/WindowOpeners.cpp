#include "userinterface/component/WindowOpeners.h"

#include "userinterface/AddPatientVisitDialog.h"
#include "userinterface/PatientVisitHistoryDialog.h"
#include "userinterface/ViewInvestigationsDialog.h"
#include "userinterface/ViewPatientProfileDialog.h"

WindowOpeners::Openers& WindowOpeners::current()
{
    static Openers openers = [] {
        Openers installed;
        installed.addPatientVisit = [](const std::shared_ptr<Patient>& patient) {
            auto* dialog = MyQDialog::create<AddPatientVisitDialog>(patient);
            dialog->setAttribute(Qt::WA_DeleteOnClose);
            dialog->show();
        };
        installed.viewPatientVisits = [](const std::shared_ptr<Patient>& patient) {
            auto* window = MyQDialog::create<PatientVisitHistoryDialog>(patient);
            window->setAttribute(Qt::WA_DeleteOnClose);
            window->show();
        };
        installed.viewInvestigations = [](const std::shared_ptr<Patient>& patient) {
            auto* dialog = MyQDialog::create<ViewInvestigationsDialog>(patient);
            dialog->setAttribute(Qt::WA_DeleteOnClose);
            dialog->show();
        };
        installed.viewPatientProfile = [](qint64 patientId) {
            auto* dialog = MyQDialog::create<ViewPatientProfileDialog>(patientId);
            dialog->setAttribute(Qt::WA_DeleteOnClose);
            dialog->show();
        };
        return installed;
    }();
    return openers;
}
