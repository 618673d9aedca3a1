/*
 * Connects the openers that the patients page calls to the dialogs that do the work. Each opener
 * creates a new window at each call, so several can be open together, and keeps no pointer to it.
 * The assignments go straight into the shared set, where callers of WindowOpeners::current() find
 * them.
 */
#include "userinterface/mainwindow/FamilyWindowOpeners.h"

#include "userinterface/framework/WindowOpeners.h"
#include "userinterface/investigations/ViewInvestigationsDialog.h"
#include "userinterface/profile/ViewPatientProfileDialog.h"
#include "userinterface/visits/AddPatientVisitDialog.h"
#include "userinterface/visits/PatientVisitHistoryDialog.h"

void FamilyWindowOpeners::install()
{
    // Once per process: a test that puts its own openers in after the first
    // main window keeps them.
    static bool done = false;
    if (done)
        return;
    done = true;
    WindowOpeners::Openers& installed = WindowOpeners::current();
    installed.addPatientVisit = [](const std::shared_ptr<Patient>& patient) {
        auto* dialog = MyQDialog::create<AddPatientVisitDialog>(patient);
        // Nobody holds the window after the opener returns, so it has to free itself on closing.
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
    // Takes the id alone, unlike the other openers, which pass on the shared patient record.
    installed.viewPatientProfile = [](qint64 patientId) {
        auto* dialog = MyQDialog::create<ViewPatientProfileDialog>(patientId);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->show();
    };
}
