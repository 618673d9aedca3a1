#include "userinterface/component/WindowOpeners.h"

#include "userinterface/ViewPatientProfileDialog.h"

WindowOpeners::Openers& WindowOpeners::current()
{
    static Openers openers = [] {
        Openers installed;
        installed.viewPatientProfile = [](qint64 patientId) {
            auto* dialog = MyQDialog::create<ViewPatientProfileDialog>(patientId);
            dialog->setAttribute(Qt::WA_DeleteOnClose);
            dialog->show();
        };
        return installed;
    }();
    return openers;
}
