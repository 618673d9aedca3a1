#pragma once

#include "userinterface/investigations/InvestigationsDownloadUI.h"

#include <memory>

class InvestigationsDownloadRunnable;

// The small window beside a download of investigation files: the share of
// the investigations done, and Cancel. It neither reads nor writes files; it
// shows what the task reports (always on the window thread) and raises the
// task's stop flag when it is cancelled or closed before 100.
//
// Not modal. Closing only hides it; it deletes itself once its task has
// ended (ApplicationUtilities::downloadInvestigations), so the task's late
// reports never reach a freed window. Window thread only.
class InvestigationsDownloadDialog : public InvestigationsDownloadUI {
    Q_OBJECT

public:
    void initialize() override;

    void investigationsDownloadRunnable(std::shared_ptr<InvestigationsDownloadRunnable> runnable);
    // The percentage done; at 100 the window closes.
    void progress(int percent);

protected:
    InvestigationsDownloadDialog() = default;
    void retranslateUi() override;
    void closeEvent(QCloseEvent* event) override;

private:
    friend class MyQDialog;

    void cancelButtonClicked();
    void stop();

    std::shared_ptr<InvestigationsDownloadRunnable> m_investigationsDownloadRunnable;
};
