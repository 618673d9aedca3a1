/*
 * Runs reports through ReportUtilities and Utilities and checks what reaches the print dialog and
 * the printer. A PrintDialogUser installed before each test stands in for the person at the
 * dialog: it counts the calls, notes the page layout offered and either cancels or turns the
 * printer into a PDF file. The tests then look at that file, reading its text through the external
 * pdftotext tool where there is one. The practice data is created once and shared, while the user
 * and the output file name are new for each test function.
 */
#include "ReportFixture.h"
#include "operation/ReportUtilities.h"
#include "report/PatientVisitReport.h"
#include "report/PatientsReport.h"
#include "report/ReportException.h"
#include "userinterface/framework/RecordingUserInteraction.h"
#include "userinterface/framework/ReportPrinting.h"

#include <QFile>
#include <QFileInfo>
#include <QPageLayout>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace ReportFixture;

namespace {

// The user at the print dialog: confirms or cancels it, and when he
// confirms, the "printer" is a PDF file the test can read.
class PrintDialogUser final : public UserInteraction {
public:
    // Tests set this to false before printing to play a cancelled dialog; init() builds a new user
    // each time, so the choice never reaches the next test.
    bool confirm = true;
    QString outputFile;
    int dialogs = 0;
    QPageLayout layoutShown;

    int showMessage(const MessageBoxRequest& request) override { return m_recording.showMessage(request); }
    std::optional<QString> chooseFileToOpen(const FileDialogRequest& request) override
    {
        return m_recording.chooseFileToOpen(request);
    }
    std::optional<QString> chooseFileToSave(const FileDialogRequest& request) override
    {
        return m_recording.chooseFileToSave(request);
    }
    std::optional<QString> chooseFolder(const FileDialogRequest& request) override
    {
        return m_recording.chooseFolder(request);
    }
    bool runPrintDialog(QPrinter& printer, QWidget*) override
    {
        ++dialogs;
        // Taken before the printer is switched to PDF output, so it holds the layout that the
        // report had set up and nothing the switch might alter.
        layoutShown = printer.pageLayout();
        if (confirm) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(outputFile);
        }
        // False tells the caller that the dialog was cancelled; the printer has then been left
        // untouched, without an output file.
        return confirm;
    }
    bool openUrl(const QUrl& url) override { return m_recording.openUrl(url); }
    void exitProcess(int status) override { m_recording.exitProcess(status); }

private:
    RecordingUserInteraction m_recording;
};

// Returns the text of a PDF by letting pdftotext write it to standard output, which the last
// argument "-" asks for. The result is empty when the tool is not installed, so callers treat an
// empty text as "cannot check" and skip the content checks.
QString pdfText(const QString& path)
{
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (tool.isEmpty())
        return QString();
    QProcess process;
    process.start(tool, {QStringLiteral("-layout"), path, QStringLiteral("-")});
    process.waitForFinished(60000);
    // Compatibility normalization replaces ligatures and presentation forms with the plain letters
    // they stand for, so a word the font drew with an "fi" ligature still matches ordinary text.
    return QString::fromUtf8(process.readAllStandardOutput()).normalized(QString::NormalizationForm_KC);
}

} // namespace

class TestUiReportPrinting : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void confirmedDialogPrints();
    void cancelledDialogPrintsNothing();
    void reportWithoutPagesIsRefused();
    void printFileNeedsNoDatabase();
    void foreignBytesAreRefused();

private:
    // Members are destroyed in reverse order, so the connection declared below goes before the
    // folder it was created in is deleted.
    QTemporaryDir m_folder;
    std::unique_ptr<DatabaseConnection> m_connection;
    std::shared_ptr<PrintDialogUser> m_user;
    std::unique_ptr<ScopedUserInteraction> m_installed;
};

void TestUiReportPrinting::initTestCase()
{
    QVERIFY(m_folder.isValid());
    m_connection = createPractice(m_folder.path());
}

void TestUiReportPrinting::init()
{
    // The old installation has to end first: assigning the new one directly would construct it
    // while the old one still existed, and the two scopes would overlap instead of following each
    // other.
    m_installed.reset();
    m_user = std::make_shared<PrintDialogUser>();
    // Named after the running test function, so a file printed by one test cannot satisfy or spoil
    // the existence checks of another.
    m_user->outputFile = m_folder.filePath(QStringLiteral("printed-%1.pdf").arg(QTest::currentTestFunction()));
    m_installed = std::make_unique<ScopedUserInteraction>(m_user);
}

void TestUiReportPrinting::confirmedDialogPrints()
{
    PatientsReport report;
    ReportUtilities::printReport(report);
    QCOMPARE(m_user->dialogs, 1);
    // The dialog opens on the report's page: A4 portrait, 20-point margins.
    QCOMPARE(m_user->layoutShown.pageSize().id(), QPageSize::A4);
    QCOMPARE(m_user->layoutShown.orientation(), QPageLayout::Portrait);
    QCOMPARE(m_user->layoutShown.margins(QPageLayout::Point), QMarginsF(20, 20, 20, 20));

    // This check holds with or without pdftotext; the names below are compared only when text
    // could be extracted.
    QVERIFY(QFileInfo(m_user->outputFile).size() > 0);
    const QString text = pdfText(m_user->outputFile);
    if (!text.isEmpty()) {
        QVERIFY(text.contains(QStringLiteral("Patients")));
        QVERIFY(text.contains(QStringLiteral("Ahmed Hassan")));
        QVERIFY(text.contains(QStringLiteral("Mona Adel")));
    }
}

void TestUiReportPrinting::cancelledDialogPrintsNothing()
{
    m_user->confirm = false;
    PatientVisitReport report;
    report.patient_visit_id.value = 1000;
    ReportUtilities::printReport(report);
    QCOMPARE(m_user->dialogs, 1);
    // The dialog did open, so the missing file shows that nothing was printed after the refusal.
    QVERIFY(!QFileInfo::exists(m_user->outputFile));
}

void TestUiReportPrinting::reportWithoutPagesIsRefused()
{
    PatientVisitReport report;
    // No visit has this number, so the report comes out without pages. The exception has to arrive
    // before the dialog, which is why the count below stays at 0.
    report.patient_visit_id.value = 424242;
    QVERIFY_THROWS_EXCEPTION(ReportException, ReportUtilities::printReport(report));
    QCOMPARE(m_user->dialogs, 0);
    QVERIFY(!QFileInfo::exists(m_user->outputFile));
}

void TestUiReportPrinting::printFileNeedsNoDatabase()
{
    PatientVisitReport report;
    report.patient_visit_id.value = 1000;
    // The print file is generated while the real database address is still set; only the printing
    // afterwards has to manage without it.
    const ReportFile printFile = ReportUtilities::generateReportPrintFile(report);
    QFile file(printFile.filePath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();

    // A client has no database of reports: only the bytes.
    const std::optional<QString> address = ApplicationState::connectionURL();
    ApplicationState::connectionURL(m_folder.filePath(QStringLiteral("no-such-database")));
    Utilities::printReport(bytes);
    // Put back before the comparisons, because a failing QCOMPARE returns from the function at
    // once and would leave the wrong address to the tests that follow.
    ApplicationState::connectionURL(address);
    QCOMPARE(m_user->dialogs, 1);
    const QString text = pdfText(m_user->outputFile);
    if (!text.isEmpty()) {
        QVERIFY(text.contains(QStringLiteral("Patient Visit")));
        QVERIFY(text.contains(QStringLiteral("Temperature: 37 Celsius")));
    }

    // The same through the file.
    QFile::remove(m_user->outputFile);
    // The first PDF was removed just above, so the size check at the end can be met only by this
    // second printing.
    Utilities::printReport(QFileInfo(printFile.filePath()));
    QCOMPARE(m_user->dialogs, 2);
    QVERIFY(QFileInfo(m_user->outputFile).size() > 0);
}

void TestUiReportPrinting::foreignBytesAreRefused()
{
    // Neither bytes of another format nor a path without a file may get as far as the dialog: both
    // throw ReportException and the count stays at 0.
    QVERIFY_THROWS_EXCEPTION(ReportException, Utilities::printReport(QByteArrayLiteral("%PDF-1.4 not a print file")));
    QVERIFY_THROWS_EXCEPTION(ReportException,
                             Utilities::printReport(QFileInfo(m_folder.filePath(QStringLiteral("missing.jrprint")))));
    QCOMPARE(m_user->dialogs, 0);
}

QTEST_MAIN(TestUiReportPrinting)
#include "tst_ui_report_printing.moc"
