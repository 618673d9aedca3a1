#include "userinterface/investigations/ApplicationUtilitiesDownload.h"

#include "database/search/InvestigationSearch.h"
#include "operation/ApplicationUtilitiesStartup.h"
#include "operation/InvestigationsDownloadRunnable.h"
#include "userinterface/framework/UserInteraction.h"
#include "userinterface/investigations/InvestigationsDownloadDialog.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>
#include <QUrl>

#include <functional>

namespace {

// Runs the step on the window thread, after every step posted before it.
void post(std::function<void()> step)
{
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(step), Qt::QueuedConnection);
}

// Turns the task's reports into steps of the window thread; the window may
// be gone (deleted with the main window) by the time a step runs.
class DialogListener final : public InvestigationsDownloadListener {
public:
    explicit DialogListener(InvestigationsDownloadDialog* dialog)
        : m_dialog(dialog)
    {
    }

    void nothingFound() override
    {
        post([dialog = m_dialog] {
            if (dialog)
                dialog->close();
            MyQDialog::showInformationMessage(TextKey::noInvestigations);
        });
    }
    void progress(int percent) override
    {
        post([dialog = m_dialog, percent] {
            if (dialog)
                dialog->progress(percent);
        });
    }
    void firstFileFailed() override
    {
        post([] { MyQDialog::showErrorMessage(TextKey::unableToDownloadFile); });
    }
    void failed(std::exception_ptr failure) override
    {
        // The task has logged it; the window says what the user can act on.
        const TextKey message = Utilities::classifyFailure(failure).textKey.value_or(TextKey::errorOccurred);
        post([dialog = m_dialog, message] {
            if (dialog)
                dialog->close();
            MyQDialog::showErrorMessage(message);
        });
    }
    void finished(bool stopped, int failedFiles, const QString& location) override
    {
        // A download that missed files is not reported as done.
        if (stopped || failedFiles > 0)
            return;
        post([location] {
            MyQDialog::showSuccessMessage(TextKey::investigationsDownloaded);
            UserInteraction::current().openUrl(QUrl::fromLocalFile(location));
        });
    }

private:
    QPointer<InvestigationsDownloadDialog> m_dialog;
};

} // namespace

namespace ApplicationUtilities {

InvestigationsDownloadDialog* downloadInvestigations(const InvestigationSearch& search, const QString& location)
{
    auto* dialog = MyQDialog::create<InvestigationsDownloadDialog>();
    auto runnable = std::make_shared<InvestigationsDownloadRunnable>(search, location,
                                                                     std::make_shared<DialogListener>(dialog));
    dialog->investigationsDownloadRunnable(runnable);
    dialog->show();
    QPointer<InvestigationsDownloadDialog> watched(dialog);
    executorService().start([runnable, watched] {
        runnable->run();
        post([watched] {
            if (watched)
                watched->deleteLater();
        });
    });
    return dialog;
}

} // namespace ApplicationUtilities
