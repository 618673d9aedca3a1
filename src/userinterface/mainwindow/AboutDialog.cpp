/*
 * Fills the about window from the software package that the application state names. The web site,
 * e-mail address and telephone number are optional, and each has a caption and a value label.
 * retranslateUi() sets or hides the captions and initialize() the values, both by the same test,
 * so a missing detail leaves neither half behind. Clicked links go to UserInteraction instead of
 * being opened by the label.
 */
#include "userinterface/mainwindow/AboutDialog.h"

#include "bean/ApplicationState.h"
#include "bean/Text.h"
#include "enumeration/Icon.h"
#include "enumeration/SoftwarePackage.h"
#include "userinterface/framework/UserInteraction.h"

namespace {

// The browser and the mail program are reached through the interaction seam.
void openLinksThroughTheDesktop(QLabel* label)
{
    // A link's Latin text would otherwise align by its own direction, away
    // from its caption in a right-to-left window.
    label->setAlignment((label->isRightToLeft() ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute
                        | Qt::AlignVCenter);
    // QLabel emits linkActivated only while it does not open links itself, so the connection below
    // depends on this.
    label->setOpenExternalLinks(false);
    // Makes links usable by mouse and keyboard, and the text selectable.
    label->setTextInteractionFlags(Qt::TextBrowserInteraction);
    QObject::connect(label, &QLabel::linkActivated, label,
                     [](const QString& link) { UserInteraction::current().openUrl(QUrl(link)); });
}

} // namespace

void AboutDialog::retranslateUi()
{
    const SoftwarePackage package = ApplicationState::softwarePackage();
    setWindowTitle(Text::about.value_or(QString()));
    // Keep this test and the two below in step with those in initialize(), or a caption could
    // stand without its value.
    if (webSite(package))
        webSiteLabel->setText(Text::webSite.value_or(QString()));
    else
        webSiteLabel->hide();
    // The leading line break puts the caption one line lower than its label's top.
    if (email(package))
        emailAddressLabel->setText(QStringLiteral("\n") + Text::email.value_or(QString()));
    else
        emailAddressLabel->hide();
    if (telephone(package))
        telephoneLabel->setText(QStringLiteral("\n") + Text::telephone.value_or(QString()));
    else
        telephoneLabel->hide();
    // The program's pictures are resources, which rich text reaches by their path.
    logoLabel->setText(
        QStringLiteral("<html><div style='margin: 0 79;'><td><img src=':/pictures/%1' "
                       "style='width:48px;height:48px;vertical-align: middle;'></td><td valign='middle'>"
                       "<label>%2 %3</label></td></div></html>")
            .arg(iconFileName(package), title(package), ApplicationState::versionName()));
    okButton->setText(Text::ok.value_or(QString()));
}

void AboutDialog::initialize()
{
    okButton->setDefault(true);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(false);
    setAttribute(Qt::WA_DeleteOnClose);
    gridLayout->setSizeConstraint(QLayout::SetFixedSize);
    setWindowIcon(value(Icon::ABOUT));
    // Keeps the banner's order of icon, name and version in a right-to-left language as well.
    logoLabel->setLayoutDirection(Qt::LeftToRight);
    const SoftwarePackage package = ApplicationState::softwarePackage();
    if (const std::optional<QString> site = webSite(package)) {
        // Both marks take the same value, so the visible text equals the target. The scheme is
        // added here, so the package's value has to come without one.
        webSiteUrlLabel->setText(QStringLiteral("<a href='http://%1'>%1</a>").arg(*site));
        // The helper reads the label's direction when called and does not follow a later change.
        openLinksThroughTheDesktop(webSiteUrlLabel);
    } else {
        webSiteUrlLabel->hide();
    }
    if (const std::optional<QString> address = email(package)) {
        emailAddressValueLabel->setText(QStringLiteral("<a href='mailto:%1'>%1</a>").arg(*address));
        openLinksThroughTheDesktop(emailAddressValueLabel);
    } else {
        emailAddressValueLabel->hide();
    }
    // The number is shown as plain text, without a link, and so needs no handler.
    if (const std::optional<QString> number = telephone(package))
        telephoneValueLabel->setText(*number);
    else
        telephoneValueLabel->hide();
    connect(okButton, &QPushButton::clicked, this, &AboutDialog::okButtonClicked);
    okButton->setIcon(value(Icon::OK));
}

void AboutDialog::okButtonClicked()
{
    close();
}
