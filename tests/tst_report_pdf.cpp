/*
 * Renders reports to PDF files from a small practice database and checks what a reader would find
 * in them. initTestCase builds the database and looks up the poppler tools, and the tests then
 * share that connection and folder. Each test fills in a descriptor, passes it to
 * generatePdfReport with or without a target path, and searches the text that pdftotext extracts.
 * Without pdftotext the whole run is skipped, while pdfinfo is optional and adds only page checks.
 */
#include "operation/ReportUtilities.h"
#include "report/FilledReport.h"
#include "report/PatientProfileReport.h"
#include "report/PatientsReport.h"
#include "report/PatientVisitReport.h"
#include "report/ReportData.h"
#include "ReportFixture.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace ReportFixture;

namespace {

// The text of a PDF file as poppler's pdftotext reads it, page by page in
// reading layout; empty when the tool fails.
QString pdfText(const QString& tool, const QString& path)
{
    QProcess process;
    // The final "-" sends the text to standard output instead of a file, and UTF-8 is requested to
    // match the decoding below.
    process.start(tool, {QStringLiteral("-layout"), QStringLiteral("-enc"), QStringLiteral("UTF-8"), path,
                         QStringLiteral("-")});
    // waitForFinished also returns false when the program could not start, so a missing tool, a
    // run over 60 seconds and an error exit all end in an empty string.
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return QString();
    // The fonts' ligatures ("fi" as one glyph) come back as the ligature
    // characters; NFKC makes them letters again.
    return QString::fromUtf8(process.readAllStandardOutput()).normalized(QString::NormalizationForm_KC);
}

QString pdfInformation(const QString& tool, const QString& path)
{
    QProcess process;
    process.start(tool, {path});
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return QString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The Arabic letters of a text, in the order they appear. NFKC turns the
// shaped forms that a PDF's glyphs may map back to (the presentation forms
// U+FB50 to U+FEFF) into the plain letters, so that only the letters are
// compared.
QString arabicLetters(const QString& text)
{
    // For example, the final form of alef, U+FE8E, becomes U+0627, and the lam-alef ligature
    // U+FEFB becomes the two letters U+0644 U+0627. The range then drops spaces, digits, Latin
    // text and the vowel marks from U+064B on.
    const QString normalized = text.normalized(QString::NormalizationForm_KC);
    QString letters;
    for (const QChar character : normalized) {
        if (character.unicode() >= 0x0621 && character.unicode() <= 0x064A)
            letters.append(character);
    }
    return letters;
}

// Works on single UTF-16 units, which suits the output of arabicLetters because its letters take
// one unit each. The signed index lets the loop end at -1, so an empty text gives an empty result.
QString reversed(const QString& text)
{
    QString result;
    for (qsizetype index = text.size() - 1; index >= 0; --index)
        result.append(text.at(index));
    return result;
}

} // namespace

class TestReportPdf : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void patientsList();
    void visitAndProfile_data();
    void visitAndProfile();
    void replacesExistingFile();
    void reportWithoutRows();

private:
    // Members are destroyed in reverse order, so the connection declared below goes away before
    // this folder is deleted.
    QTemporaryDir m_folder;
    std::unique_ptr<DatabaseConnection> m_connection;
    QString m_pdftotext;
    QString m_pdfinfo;
};

void TestReportPdf::initTestCase()
{
    QVERIFY(m_folder.isValid());
    m_connection = createPractice(m_folder.path());
    m_pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    m_pdfinfo = QStandardPaths::findExecutable(QStringLiteral("pdfinfo"));
    // A skip in initTestCase skips all the test functions. An empty m_pdfinfo is accepted here and
    // tested where it is used.
    if (m_pdftotext.isEmpty())
        QSKIP("pdftotext (poppler-utils) is not installed");
}

void TestReportPdf::patientsList()
{
    // No parameter is set, so patients of both cities are expected. No path is passed either, and
    // the result then owns the folder its file lies in.
    PatientsReport report;
    const ReportFile pdf = ReportUtilities::generatePdfReport(report);
    QVERIFY(pdf.ownsFolder());
    QCOMPARE(QFileInfo(pdf.filePath()).fileName(), QStringLiteral("Patients.pdf"));

    const QString text = pdfText(m_pdftotext, pdf.filePath());
    QVERIFY2(!text.isEmpty(), "pdftotext read nothing");
    QVERIFY(text.contains(QStringLiteral("Patients")));
    for (const QString& label : {QStringLiteral("Name"), QStringLiteral("City"), QStringLiteral("Mobile")})
        QVERIFY2(text.contains(label), qPrintable(label));
    // One row a line, in the report's order.
    static const QRegularExpression ahmed(QStringLiteral("Ahmed Hassan\\s+Cairo\\s+01001234567\\s+Medical Problem: Diabetes"));
    static const QRegularExpression mona(QStringLiteral("Mona Adel\\s+Alexandria\\s+01112223334\\s+Medical Problem:"));
    QVERIFY2(ahmed.match(text).hasMatch(), qPrintable(text));
    QVERIFY2(mona.match(text).hasMatch(), qPrintable(text));
    QVERIFY(text.indexOf(QStringLiteral("Ahmed Hassan")) < text.indexOf(QStringLiteral("Mona Adel")));
    // The tags and the apostrophe must come out as typed, which shows that data is printed
    // literally and not read as markup.
    QVERIFY(text.contains(QStringLiteral("O'Brien <b>Bold</b>")));

    // The Arabic name is there, letter for letter. pdftotext may write a
    // right-to-left run in the order the glyphs stand on the page (visual
    // order, reversed) rather than in reading order, so either order counts;
    // what must hold is that every letter came through, none as a missing
    // glyph, and in one of the two sequences.
    const QString expected = arabicLetters(arabicName);
    // Without this check an empty expectation would match a line from which every Arabic letter
    // was lost.
    QVERIFY(!expected.isEmpty());
    QString arabicLine;
    // The row is found by its mobile number, since digits can be matched whichever order the
    // Arabic letters come out in.
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        if (line.contains(QStringLiteral("01223334445")))
            arabicLine = line;
    }
    QVERIFY2(!arabicLine.isEmpty(), qPrintable(text));
    const QString found = arabicLetters(arabicLine);
    QVERIFY2(found == expected || found == reversed(expected),
             qPrintable(QStringLiteral("%1 read as %2").arg(expected, found)));
    QVERIFY(arabicLine.contains(QStringLiteral("Cairo")));
    QVERIFY(arabicLine.contains(QStringLiteral("Asthma")));

    if (!m_pdfinfo.isEmpty()) {
        const QString information = pdfInformation(m_pdfinfo, pdf.filePath());
        QVERIFY2(information.contains(QStringLiteral("(A4)")), qPrintable(information));
        // The newline in the pattern ends the number, so "Pages: 1" matches but "Pages: 10" does
        // not.
        QVERIFY2(information.contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\n"))), qPrintable(information));
    }
}

void TestReportPdf::visitAndProfile_data()
{
    QTest::addColumn<QString>("report");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("absent");

    // Ages count to today.
    const QString age = QString::number(
        *ReportData::ageInYears(QDateTime(QDate(2000, 6, 15), QTime(0, 0)), QDateTime::currentDateTime()));
    // The row's first value selects the descriptor class in visitAndProfile and names the output
    // folder. The figures agree with each other: 70 kg at 1.75 m gives 70 / 3.0625 = 22.86,
    // printed as 22.9.
    QTest::newRow("visit") << "PatientVisit"
                           << QStringList({"Patient Visit", "Ahmed Hassan", age + " Years", "15/6/2010 2:05 PM",
                                           "Temperature: 37 Celsius", "Blood Pressure: 120/80",
                                           "Pulse Rate: 72 Regular", "Weight: 70 Kilogram",
                                           "Height: 175 Centimeter", "BMI: 22.9",
                                           "Respiratory Rate: 16 Breaths Per Minute", "Oxygen Saturation: 98 %",
                                           "Pain Level: 3", "Blood Glucose: 5.5 Millimoles Per Litre", "Line one",
                                           "Line two", "Complaints", "Headache", "Since the morning", "Diagnoses",
                                           "Influenza", "Treatments", "Rest and fluids", "Prescriptions",
                                           "Paracetamol", "Twice a day"})
                           << QStringList({"Investigations"});
    QTest::newRow("profile") << "PatientProfile"
                             << QStringList({"Patient Profile", "Name: Ahmed Hassan", "Age: " + age + " Years",
                                             "Home Telephone: 0225551234",
                                             "Mobile: 01001234567", "Identification Number: 29906150101234",
                                             "City: Cairo", "Address: 12 Nile Street", "Prefers morning visits",
                                             "Medical Problems", "Diabetes", "2/1/2009", "Type 2", "Medications",
                                             "Insulin", "4/3/2009", "6/5/2009", "When needed"})
                             << QStringList({"Allergies"});
}

void TestReportPdf::visitAndProfile()
{
    QFETCH(QString, report);
    QFETCH(QStringList, lines);
    QFETCH(QStringList, absent);

    // The id members exist only on the concrete classes, so each branch sets its id before moving
    // the object into the base pointer. Any report name other than "PatientVisit" takes the
    // profile branch.
    std::unique_ptr<AbstractReport> descriptor;
    if (report == QLatin1String("PatientVisit")) {
        auto visit = std::make_unique<PatientVisitReport>();
        visit->patient_visit_id.value = 1000;
        descriptor = std::move(visit);
    } else {
        auto profile = std::make_unique<PatientProfileReport>();
        profile->patient_id.value = 100;
        descriptor = std::move(profile);
    }
    // The test itself does not create this subfolder, for example PatientVisit/chosen.pdf, before
    // asking for a file in it.
    const QString location = m_folder.filePath(report + QStringLiteral("/chosen.pdf"));
    const ReportFile pdf = ReportUtilities::generatePdfReport(*descriptor, location);
    QVERIFY(!pdf.ownsFolder());
    const QString text = pdfText(m_pdftotext, location);
    // The expected lines come first because an empty text, as after a failed pdftotext run, would
    // pass the check for absent headings.
    for (const QString& line : lines)
        QVERIFY2(text.contains(line), qPrintable(line + QStringLiteral(" missing from\n") + text));
    for (const QString& line : absent)
        QVERIFY2(!text.contains(line), qPrintable(line));
}

void TestReportPdf::replacesExistingFile()
{
    const QString location = m_folder.filePath(QStringLiteral("existing.pdf"));
    QFile old(location);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("an older file");
    // Closing flushes the old bytes to disk, so the report really meets an existing file with
    // content.
    old.close();

    PatientsReport report;
    // City 2 keeps Mona Adel and leaves out Ahmed Hassan, so the text also proves that the preset
    // filters the list.
    report.city_preset_id.value = 2;
    ReportUtilities::generatePdfReport(report, location);
    QFile replaced(location);
    QVERIFY(replaced.open(QIODevice::ReadOnly));
    // A PDF starts with this signature, so the older text can no longer stand at the front of the
    // file.
    QVERIFY(replaced.readAll().startsWith("%PDF"));
    const QString text = pdfText(m_pdftotext, location);
    QVERIFY(text.contains(QStringLiteral("Mona Adel")));
    QVERIFY(!text.contains(QStringLiteral("Ahmed Hassan")));
}

void TestReportPdf::reportWithoutRows()
{
    PatientVisitReport report;
    // The id is meant to match no visit: a file is still written, but with no text in it.
    // pdftotext ends a page with a form feed, which trimmed() removes as white space.
    report.patient_visit_id.value = 987654;
    const ReportFile pdf = ReportUtilities::generatePdfReport(report);
    QVERIFY(QFileInfo(pdf.filePath()).size() > 0);
    QVERIFY(pdfText(m_pdftotext, pdf.filePath()).trimmed().isEmpty());
}

// Fonts need the GUI application (offscreen under the tests).
QTEST_MAIN(TestReportPdf)
#include "tst_report_pdf.moc"
