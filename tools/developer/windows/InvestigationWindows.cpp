// The investigation windows: View Investigations (opened for a patient, and
// without one) and the download progress window.
#include "WindowRegistry.h"

#include "database/dao/PatientDAO.h"
#include "database/model/Patient.h"
#include "database/search/PatientSearch.h"
#include "userinterface/investigations/InvestigationsDownloadDialog.h"
#include "userinterface/investigations/ViewInvestigationsDialog.h"

namespace {

// Looks patient 1 up when the window is built, not when it is registered, since no database is
// open that early.
std::shared_ptr<Patient> samplePatient()
{
    PatientSearch search;
    search.patientId = 1;
    const auto found = PatientDAO::instance()->find(&search);
    // Without patient 1, as may happen over a folder of the user's own, the window gets an empty
    // patient and never a null pointer.
    return found.isEmpty() ? std::make_shared<Patient>() : found.first();
}

const WindowRegistration registration{
    {QStringLiteral("ViewInvestigationsDialog"), QString(),
     [] { return MyQDialog::create<ViewInvestigationsDialog>(samplePatient()); }},
    {QStringLiteral("ViewInvestigationsDialog"), QStringLiteral("choose"),
     [] { return MyQDialog::create<ViewInvestigationsDialog>(); }},
    {QStringLiteral("InvestigationsDownloadDialog"), QString(), [] {
         auto* dialog = MyQDialog::create<InvestigationsDownloadDialog>();
         // Sets a progress value, so that the picture shows a download under way.
         dialog->progress(42);
         return dialog;
     }},
};

} // namespace
