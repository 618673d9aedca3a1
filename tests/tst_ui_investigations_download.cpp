#include "StandInSession.h"
#include "UiFixture.h"

#include "database/DatabaseConnection.h"
#include "database/DatabaseStatement.h"
#include "database/SpringConfiguration.h"
#include "database/dao/DataAccessObject.h"
#include "database/dao/InvestigationDAO.h"
#include "database/model/Investigation.h"
#include "database/model/InvestigationFile.h"
#include "database/model/Patient.h"
#include "enumeration/InvestigationType.h"
#include "operation/ApplicationUtilitiesStartup.h"
#include "operation/InvestigationsDownloadRunnable.h"
#include "userinterface/investigations/ApplicationUtilitiesDownload.h"
#include "userinterface/investigations/InvestigationsDownloadDialog.h"
#include "userinterface/investigations/ViewInvestigationsDialog.h"
#include "webservice/client/ApplicationUtilitiesWebService.h"
#include "webservice/client/WebServiceClient.h"

#include <QDir>
#include <QImage>
#include <QProgressBar>
#include <QPointer>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QtTest>

namespace {

// The SQL below writes the same 51 as a literal, so the two have to change together, as do the
// visit number 61 there and in patientVisitId.
const qint64 patientKey = 51;

std::shared_ptr<Patient> thePatient()
{
    auto patient = std::make_shared<Patient>();
    patient->patientId = patientKey;
    patient->name = QStringLiteral("Salma Aziz");
    return patient;
}

// Patient 51 with one visit and, dated today, the investigations named.
void storePatientWithInvestigations(SpringConfiguration& container, const QStringList& names)
{
    DatabaseConnection& connection = container.connection();
    // Investigations refer to a visit and a patient, and visits to a patient, so the rows are
    // removed in that order and inserted in the reverse one.
    DatabaseStatement(connection, QStringLiteral("DELETE FROM investigation")).execute();
    DatabaseStatement(connection, QStringLiteral("DELETE FROM patient_visit")).execute();
    DatabaseStatement(connection, QStringLiteral("DELETE FROM patient")).execute();
    DatabaseStatement(connection, QStringLiteral("INSERT INTO patient (patient_id, name, gender) VALUES (51, 'Salma Aziz', 'Female')"))
        .execute();
    DatabaseStatement(connection, QStringLiteral("INSERT INTO patient_visit (patient_visit_id, patient_id) VALUES (61, 51)"))
        .execute();
    for (const QString& name : names) {
        Investigation investigation;
        investigation.name = name;
        investigation.investigationType = QStringLiteral("Radiology");
        // Nine o'clock today lies inside the period that the search window offers by default, so
        // the download test finds these rows without touching the dates.
        investigation.creationDate = QDateTime(QDate::currentDate(), QTime(9, 0));
        investigation.patientId = patientKey;
        investigation.patientVisitId = 61;
        auto file = std::make_shared<InvestigationFile>();
        // The same file name for each investigation: the files on disk have to be told apart by
        // date and investigation name instead.
        file->fileName = QStringLiteral("scan.pdf");
        file->file = name.toUtf8();
        investigation.investigationFiles = QList<std::shared_ptr<InvestigationFile>>{file};
        DataAccessObject::instanceOf<InvestigationDAO>(container)->save(investigation);
    }
}

QStringList messageTexts(const RecordingUserInteraction& user)
{
    QStringList texts;
    for (const MessageBoxRequest& request : user.messages)
        texts << request.text;
    return texts;
}

void waitForDownloads()
{
    // Waits at most 30 seconds for the pool to run empty.
    ApplicationUtilities::executorService().waitForDone(30000);
    // The task's last reports are queued on the window thread.
    QCoreApplication::processEvents();
    // processEvents() does not carry out a deleteLater() requested at this level, outside a
    // running event loop. Sending the deferred deletions by hand lets a test expect a closed
    // window to be gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

} // namespace

class InvestigationsDownloadWindowsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void openedForAPatient();
    void viewChecksInOrder_data();
    void viewChecksInOrder();
    void downloadOnBothRoads_data();
    void downloadOnBothRoads();
    void nothingFound();
    void anUnreachableMainComputerIsOneErrorAndClosesTheWindow();
    void progressWindowStopsItsTask_data();
    void progressWindowStopsItsTask();
    void progressShowsItsPercentage_data();
    void progressShowsItsPercentage();

private:
    SpringConfiguration& storage(Road road) { return ::storage(road, *m_session.standIn); }
    // The main computer works on its own database, hence standalone mode; the client road switches
    // it off. Set it before the window is created, since a window settles its data access during
    // construction.
    void useRoad(Road road) { ApplicationState::standaloneMode(road == Road::MainComputer); }

    UiFixture m_fixture;
    StandInSession m_session;
    std::unique_ptr<QTemporaryDir> m_folder;
};

void InvestigationsDownloadWindowsTest::initTestCase()
{
    QVERIFY(m_fixture.start());
    QVERIFY(m_session.start(m_fixture.folder(), QByteArrayLiteral("investigations stand-in key")));
}

void InvestigationsDownloadWindowsTest::init()
{
    m_fixture.resetUser();
    m_session.install();
    m_folder = std::make_unique<QTemporaryDir>();
}

void InvestigationsDownloadWindowsTest::cleanup()
{
    // The wait comes first, because a task that is still running could write into the folder that
    // reset() deletes. Standalone mode is then restored for tests such as nothingFound(), which do
    // not choose a road themselves.
    waitForDownloads();
    ApplicationState::standaloneMode(true);
    m_folder.reset();
}

void InvestigationsDownloadWindowsTest::cleanupTestCase()
{
    // Stopped in the reverse order of the start, since the session was started on the fixture's
    // folder.
    m_session.stop();
    m_fixture.stop();
}

void InvestigationsDownloadWindowsTest::openedForAPatient()
{
    std::unique_ptr<ViewInvestigationsDialog> window(MyQDialog::create<ViewInvestigationsDialog>(thePatient()));
    QCOMPARE(window->selectedPatientLabel->text(), QStringLiteral("Salma Aziz"));
    QVERIFY(window->choosePatientButton->isHidden());
    QCOMPARE(window->typeComboBox->currentIndex(), 0);
    // Entry 0 means that no type is chosen yet, 1 is Laboratory and 2 is Radiology; the tests
    // below pass these positions as numbers.
    QCOMPARE(window->typeComboBox->count(), 3);
    QCOMPARE(window->typeComboBox->itemText(1), QStringLiteral("Laboratory"));
    QVERIFY(window->locationLineEdit->text().isEmpty());
    // On 15 March the period runs from 15 February, 0:00, to 16 March, 0:00, so the whole of today
    // is covered. addMonths() falls back to the last day of a shorter month.
    QCOMPARE(window->fromDateTimeEdit->dateTime(), QDateTime(QDate::currentDate().addMonths(-1), QTime(0, 0)));
    QCOMPARE(window->toDateTimeEdit->dateTime(), QDateTime(QDate::currentDate().addDays(1), QTime(0, 0)));
    QVERIFY(window->viewButton->isDefault());

    std::unique_ptr<ViewInvestigationsDialog> withoutPatient(MyQDialog::create<ViewInvestigationsDialog>());
    QVERIFY(!withoutPatient->choosePatientButton->isHidden());
    QVERIFY(withoutPatient->selectedPatientLabel->text().isEmpty());
}

void InvestigationsDownloadWindowsTest::viewChecksInOrder_data()
{
    QTest::addColumn<bool>("withPatient");
    QTest::addColumn<QString>("location"); // "<folder>" stands for an existing folder, "<file>" for a file
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("expected");

    // Several fields are wrong in this row and the next, and the one message expected tells which
    // check comes first: the patient before the location, the location before the type.
    QTest::newRow("no patient first") << false << "" << 0 << "You need to select a patient first";
    QTest::newRow("location before type") << true << "" << 0 << "You need to specify the location";
    QTest::newRow("blanks only") << true << "  \t " << 1 << "You need to specify the location";
    QTest::newRow("type") << true << "<folder>" << 0 << "You need to select the type";
    // The location is not trimmed before the folder is looked up. Blanks alone count as no
    // location, but a blank in front of a real path makes it the name of something else.
    QTest::newRow("a blank before an existing folder") << true << " <folder>" << 1
                                                       << "The specified location does not exist";
    QTest::newRow("missing folder") << true << "<folder>/missing" << 2 << "The specified location does not exist";
    QTest::newRow("a file") << true << "<file>" << 1 << "The specified location does not exist";
}

void InvestigationsDownloadWindowsTest::viewChecksInOrder()
{
    QFETCH(bool, withPatient);
    QFETCH(QString, location);
    QFETCH(int, type);
    QFETCH(QString, expected);
    QFile file(m_folder->filePath(QStringLiteral("file")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    location.replace(QStringLiteral("<folder>"), m_folder->path()).replace(QStringLiteral("<file>"), file.fileName());

    // A QPointer turns null when its window is deleted, so the check after the click can tell a
    // window that stayed open from one that is gone.
    QPointer<ViewInvestigationsDialog> window(withPatient ? MyQDialog::create<ViewInvestigationsDialog>(thePatient())
                                                          : MyQDialog::create<ViewInvestigationsDialog>());
    window->show();
    window->locationLineEdit->setText(location);
    window->typeComboBox->setCurrentIndex(type);
    QTest::mouseClick(window->viewButton, Qt::LeftButton);
    QCOMPARE(messageTexts(m_fixture.user()), QStringList{expected});
    QVERIFY(window && window->isVisible());
    // A refused search must not reach the pool: no task may be running after the message.
    QVERIFY(ApplicationUtilities::executorService().activeThreadCount() == 0);
    // The QPointer does not own the window, and without a parent nothing else would delete it.
    delete window;
}

void InvestigationsDownloadWindowsTest::downloadOnBothRoads_data()
{
    addRoadRows();
}

void InvestigationsDownloadWindowsTest::downloadOnBothRoads()
{
    QFETCH(Road, road);
    useRoad(road);
    // Two investigations share a name and a day, and the third has characters that many file
    // systems refuse, so both naming rules are tried in one download.
    storePatientWithInvestigations(storage(road), {QStringLiteral("X-ray"), QStringLiteral("X-ray"),
                                                   QStringLiteral("CT: head/neck")});
    QPointer<ViewInvestigationsDialog> window(MyQDialog::create<ViewInvestigationsDialog>(thePatient()));
    // Closing now also deletes the window, which lets the test wait for its end through the
    // QPointer.
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
    window->locationLineEdit->setText(m_folder->path());
    window->typeComboBox->setCurrentIndex(2); // Radiology
    QTest::mouseClick(window->viewButton, Qt::LeftButton);
    // The QTRY macros keep the event loop running while they wait, and the task's queued reports
    // need that to arrive. A plain QVERIFY would look too early.
    QTRY_VERIFY(!window);
    QTRY_COMPARE(messageTexts(m_fixture.user()), QStringList{QStringLiteral("The investigations have been downloaded")});
    QCOMPARE(m_fixture.user().openedUrls, QList<QUrl>{QUrl::fromLocalFile(m_folder->path())});

    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    QStringList names = QDir(m_folder->path()).entryList(QDir::Files);
    // Sorted here so that the comparison does not depend on the order of the listing. A space
    // sorts before a full stop, so X-ray (2).pdf comes ahead of X-ray.pdf; the colon and the slash
    // of the CT name are dropped.
    names.sort();
    // Two X-rays of one day keep apart; neither replaces the other.
    QCOMPARE(names, (QStringList{today + QStringLiteral(" - CT headneck.pdf"), today + QStringLiteral(" - X-ray (2).pdf"),
                                 today + QStringLiteral(" - X-ray.pdf")}));
    waitForDownloads();
}

void InvestigationsDownloadWindowsTest::nothingFound()
{
    storePatientWithInvestigations(storage(Road::MainComputer), {});
    InvestigationSearch search;
    search.patientId = patientKey;
    // Starts the task without the search window and gives back the progress window, which can
    // delete itself later, hence the QPointer.
    QPointer<InvestigationsDownloadDialog> dialog(ApplicationUtilities::downloadInvestigations(search, m_folder->path()));
    QVERIFY(dialog->isVisible());
    QTRY_COMPARE(messageTexts(m_fixture.user()), QStringList{QStringLiteral("There are no investigations")});
    // At this moment the window may be closed but not yet deleted, so both states pass. After
    // waitForDownloads() has delivered the deferred deletions it has to be gone.
    QVERIFY(!dialog || !dialog->isVisible());
    QVERIFY(m_fixture.user().openedUrls.isEmpty());
    waitForDownloads();
    QVERIFY(!dialog);
}

void InvestigationsDownloadWindowsTest::anUnreachableMainComputerIsOneErrorAndClosesTheWindow()
{
    useRoad(Road::Client);
    // A port that nobody answers on.
    ApplicationUtilities::serviceClient(Utilities::createWebServiceClient(QStringLiteral("http://127.0.0.1:9/"), 2000));
    InvestigationSearch search;
    search.patientId = patientKey;
    QPointer<InvestigationsDownloadDialog> dialog(ApplicationUtilities::downloadInvestigations(search, m_folder->path()));
    QTRY_COMPARE_WITH_TIMEOUT(messageTexts(m_fixture.user()),
                              QStringList{QStringLiteral("Unable to connect to the main computer")}, 10000);
    QVERIFY(!dialog || !dialog->isVisible());
    waitForDownloads();
    // Counted again after the pool is empty and the queued events have run, so a second message
    // that arrives late would be noticed.
    QCOMPARE(m_fixture.user().messages.size(), 1);
    QVERIFY(QDir(m_folder->path()).isEmpty());
}

void InvestigationsDownloadWindowsTest::progressWindowStopsItsTask_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("stops");
    QTest::newRow("Cancel") << "cancel" << true;
    QTest::newRow("the window's frame below 100") << "close" << true;
    // Reaching 100 also closes the window, but as a finished download, so the task must not be
    // told to stop. The other two rows close it at 33 and have to set the flag.
    QTest::newRow("a report of 100") << "complete" << false;
}

void InvestigationsDownloadWindowsTest::progressWindowStopsItsTask()
{
    QFETCH(QString, how);
    QFETCH(bool, stops);
    std::unique_ptr<InvestigationsDownloadDialog> dialog(MyQDialog::create<InvestigationsDownloadDialog>());
    // The task is not put on the pool here. It serves as a holder of the terminated flag, so an
    // empty search and an empty source are enough.
    auto runnable = std::make_shared<InvestigationsDownloadRunnable>(
        InvestigationSearch(), m_folder->path(), nullptr, InvestigationsDownloadRunnable::Source());
    // Without this link the window would have no task to stop when it closes.
    dialog->investigationsDownloadRunnable(runnable);
    dialog->show();
    QVERIFY(!dialog->isModal());
    dialog->progress(33);
    QCOMPARE(dialog->downloadProgressBar->value(), 33);
    if (how == QLatin1String("cancel"))
        QTest::mouseClick(dialog->cancelButton, Qt::LeftButton);
    else if (how == QLatin1String("close"))
        dialog->close();
    else
        dialog->progress(100);
    QVERIFY(!dialog->isVisible());
    QCOMPARE(runnable->terminated.load(), stops);
}

void InvestigationsDownloadWindowsTest::progressShowsItsPercentage_data()
{
    QTest::addColumn<Language>("language");
    QTest::newRow("English") << Language::ENGLISH;
    QTest::newRow("Arabic") << Language::ARABIC;
}

// The percentage stands in the middle of the bar, over the part not yet
// filled at 42 %: some of its pixels are dark, whichever way the bar fills.
void InvestigationsDownloadWindowsTest::progressShowsItsPercentage()
{
    QFETCH(Language, language);
    // Chosen before the window is created, because the language also decides from which side the
    // bar fills.
    UiFixture::useLanguage(language);
    std::unique_ptr<InvestigationsDownloadDialog> dialog(MyQDialog::create<InvestigationsDownloadDialog>());
    dialog->progress(42);
    dialog->show();
    QProgressBar* bar = dialog->findChild<QProgressBar*>(QStringLiteral("downloadProgressBar"));
    QVERIFY(bar);
    const QImage drawn = bar->grab().toImage();
    int dark = 0;
    // Looks at the columns from 40 % to 55 % of the width. In a bar of 200 pixels these are 80 to
    // 109: filled from the left, 42 % ends near 84, and filled from the right it begins near 116,
    // so most of the strip is unfilled both ways. The rows at the top and bottom edge are left out
    // because of the frame.
    for (int x = drawn.width() * 2 / 5; x < drawn.width() * 11 / 20; ++x) {
        for (int y = 2; y < drawn.height() - 2; ++y) {
            const QColor pixel = drawn.pixelColor(x, y);
            // A pixel counts as dark when its red, green and blue are all below 128, which a
            // strongly coloured filling with one bright channel does not meet.
            dark += pixel.red() < 128 && pixel.green() < 128 && pixel.blue() < 128 ? 1 : 0;
        }
    }
    // Put back ahead of the last check, because a failing QVERIFY2 returns at once and the next
    // test would run in the wrong language.
    UiFixture::useLanguage(Language::ENGLISH);
    QVERIFY2(dark > 10, qPrintable(QString::number(dark)));
}

QTEST_MAIN(InvestigationsDownloadWindowsTest)
#include "tst_ui_investigations_download.moc"
