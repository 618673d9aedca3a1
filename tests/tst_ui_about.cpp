/*
 * Drives the About dialog through a shared fixture that is started once and whose recorded user is
 * reset before each test. The tests build the dialog with MyQDialog::create, then read its labels
 * and button directly, emit a link signal or click OK, and compare the result with the expected
 * text, the recorded URLs or the dialog's deletion.
 */
#include "UiFixture.h"

#include "bean/Text.h"
#include "userinterface/mainwindow/AboutDialog.h"

#include <QApplication>
#include <QPointer>
#include <QTest>

class TestAbout : public QObject {
    Q_OBJECT

private:
    UiFixture m_fixture;

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_fixture.start()); }
    void init() { m_fixture.resetUser(); }
    // A failed check returns from the test at once, so English is restored here rather than at the
    // end of the Arabic test.
    void cleanup() { UiFixture::useLanguage(Language::ENGLISH); }
    void cleanupTestCase() { m_fixture.stop(); }

    void itShowsTheProductWithItsWebSiteAndEmailButNoTelephone()
    {
        std::unique_ptr<AboutDialog> dialog(MyQDialog::create<AboutDialog>());
        QCOMPARE(dialog->windowTitle(), QStringLiteral("About"));
        QCOMPARE(dialog->webSiteLabel->text(), QStringLiteral("Web Site"));
        QCOMPARE(dialog->emailAddressLabel->text(), QStringLiteral("\nEmail"));
        QCOMPARE(dialog->webSiteUrlLabel->text(),
                 QStringLiteral("<a href='http://www.cliniveron.example'>www.cliniveron.example</a>"));
        QCOMPARE(dialog->emailAddressValueLabel->text(),
                 QStringLiteral("<a href='mailto:support@cliniveron.example'>support@cliniveron.example</a>"));
        // isHidden reports a label that was hidden itself, whereas isVisible would also be false
        // merely because the window is not shown.
        QVERIFY(dialog->telephoneLabel->isHidden());
        QVERIFY(dialog->telephoneValueLabel->isHidden());
        QVERIFY(!dialog->webSiteLabel->isHidden() && !dialog->emailAddressValueLabel->isHidden());
        const QString banner = dialog->logoLabel->text();
        QVERIFY(banner.contains(QStringLiteral("<img src=':/pictures/application-icon.png'")));
        QVERIFY(banner.contains(QStringLiteral("<label>Cliniveron %1</label>").arg(ApplicationState::versionName())));
        QCOMPARE(ApplicationState::versionName(), QStringLiteral("1.08"));
        QCOMPARE(dialog->okButton->text(), QStringLiteral("OK"));
        QVERIFY(dialog->okButton->isDefault());
        QVERIFY(!dialog->okButton->icon().isNull());
        QVERIFY(!dialog->windowIcon().isNull());
        QVERIFY(!dialog->isModal());
    }

    void theLinksOpenThroughTheDesktop_data()
    {
        // The flag picks the label; the URL is both the text sent with the signal and the value
        // expected in the record.
        QTest::addColumn<bool>("webSite");
        QTest::addColumn<QUrl>("opened");
        QTest::newRow("web site") << true << QUrl(QStringLiteral("http://www.cliniveron.example"));
        QTest::newRow("e-mail") << false << QUrl(QStringLiteral("mailto:support@cliniveron.example"));
    }
    void theLinksOpenThroughTheDesktop()
    {
        QFETCH(bool, webSite);
        QFETCH(QUrl, opened);
        std::unique_ptr<AboutDialog> dialog(MyQDialog::create<AboutDialog>());
        QLabel* label = webSite ? dialog->webSiteUrlLabel : dialog->emailAddressValueLabel;
        // With openExternalLinks set, the label would open the address itself and not emit
        // linkActivated, so the dialog would have no part in it.
        QVERIFY(!label->openExternalLinks());
        Q_EMIT label->linkActivated(opened.toString());
        QCOMPARE(m_fixture.user().openedUrls, QList<QUrl>{opened});
    }

    void okClosesAndFreesTheWindow()
    {
        // A QPointer turns null when its object is destroyed. It does not own the dialog, which is
        // expected to free itself once closed.
        QPointer<AboutDialog> dialog(MyQDialog::create<AboutDialog>());
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.data()));
        QTest::mouseClick(dialog->okButton, Qt::LeftButton);
        // Deferred deletion waits for control to return to an event loop, so the pending events
        // are delivered by hand before the pointer is checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(dialog.isNull());
    }

    void inArabicTheCaptionsFollowAndTheBannerStaysLeftToRight()
    {
        UiFixture::useLanguage(Language::ARABIC);
        std::unique_ptr<AboutDialog> dialog(MyQDialog::create<AboutDialog>());
        QCOMPARE(dialog->windowTitle(), Text::about.value());
        // The comparison above would also hold if the language had not changed, so this rules out
        // the English title.
        QVERIFY(dialog->windowTitle() != QStringLiteral("About"));
        QCOMPARE(dialog->webSiteLabel->text(), Text::webSite.value());
        QCOMPARE(dialog->layoutDirection(), Qt::RightToLeft);
        QCOMPARE(dialog->logoLabel->layoutDirection(), Qt::LeftToRight);
        QVERIFY(dialog->logoLabel->text().contains(QStringLiteral("Cliniveron 1.08")));
    }
};

QTEST_MAIN(TestAbout)
#include "tst_ui_about.moc"
