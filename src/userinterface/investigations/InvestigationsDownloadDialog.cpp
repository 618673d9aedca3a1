/*
 * Shows a download's progress and passes a wish to stop on to its task. The runnable is shared
 * with the worker, so its flag can still be set while the task runs. Cancel, the title bar's
 * button and the closing at 100 all end in closeEvent, which decides by the bar's value whether
 * the task must stop.
 */
#include "userinterface/investigations/InvestigationsDownloadDialog.h"

#include "bean/Text.h"
#include "enumeration/Icon.h"
#include "operation/InvestigationsDownloadRunnable.h"

#include <QCloseEvent>

void InvestigationsDownloadDialog::retranslateUi()
{
    setWindowTitle(Text::investigationsDownloadProgress.value_or(QString()));
    downloadingLabel->setText(Text::downloading.value_or(QString()));
    cancelButton->setText(Text::cancel.value_or(QString()));
}

void InvestigationsDownloadDialog::initialize()
{
    setModal(false);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    gridLayout->setSizeConstraint(QLayout::SetFixedSize);
    cancelButton->setIcon(value(Icon::CANCEL));
    connect(cancelButton, &QPushButton::clicked, this, &InvestigationsDownloadDialog::cancelButtonClicked);
}

void InvestigationsDownloadDialog::investigationsDownloadRunnable(std::shared_ptr<InvestigationsDownloadRunnable> runnable)
{
    m_investigationsDownloadRunnable = std::move(runnable);
}

void InvestigationsDownloadDialog::progress(int percent)
{
    downloadProgressBar->setValue(percent);
    // The bar already stands at 100 here, so closeEvent does not stop a task that has just
    // completed.
    if (percent == 100)
        close();
}

void InvestigationsDownloadDialog::cancelButtonClicked()
{
    stop();
    close();
}

void InvestigationsDownloadDialog::closeEvent(QCloseEvent* event)
{
    if (downloadProgressBar->value() < 100)
        stop();
    InvestigationsDownloadUI::closeEvent(event);
}

void InvestigationsDownloadDialog::stop()
{
    // Without a runnable there is nothing to stop; setting the flag twice, as Cancel does, changes
    // nothing.
    if (m_investigationsDownloadRunnable)
        m_investigationsDownloadRunnable->terminated.store(true);
}
