/*
 * Builds the table of openers on the first call and hands out that one instance by reference, with
 * only the investigations opener installed at first.
 */
#include "userinterface/component/WindowOpeners.h"

#include "userinterface/ViewInvestigationsDialog.h"

WindowOpeners::Openers& WindowOpeners::current()
{
    static Openers openers = [] {
        Openers installed;
        installed.viewInvestigations = [](const std::shared_ptr<Patient>& patient) {
            auto* dialog = MyQDialog::create<ViewInvestigationsDialog>(patient);
            dialog->setAttribute(Qt::WA_DeleteOnClose);
            dialog->show();
        };
        return installed;
    }();
    return openers;
}
