/*
 * Checks investigations and their attached files: which validation failure is reported first, what
 * the display texts look like, how file sizes add up, and whether the field descriptors match the
 * expected tables. The helpers build records from optionals, so that absent and empty values stay
 * distinct. Display texts depend on settings and texts held outside the records, so init puts both
 * back to English before each test or data row. Validation also changes the record it checks, by
 * clearing blank texts.
 */
#include "RecordChecks.h"

#include "bean/ApplicationState.h"
#include "database/model/Investigation.h"
#include "database/model/InvestigationFile.h"
#include "database/model/Settings.h"

#include <QLocale>
#include <QTest>

namespace {

using FileList = QList<std::shared_ptr<InvestigationFile>>;

// Passing {} leaves a member unset, whereas QByteArray("") is content that is present but zero
// bytes long. Validation rejects the first and accepts the second.
std::shared_ptr<InvestigationFile> file(std::optional<QByteArray> content, std::optional<QString> fileName)
{
    auto result = std::make_shared<InvestigationFile>();
    result->file = content;
    result->fileName = fileName;
    return result;
}

// The length of 8 matters: filesSize expects exactly this many bytes for a file with this content.
const QByteArray someBytes("%PDF-1.4", 8);

std::shared_ptr<Investigation> investigation(std::optional<QString> name, std::optional<QString> type,
                                             std::optional<QDateTime> date,
                                             std::optional<FileList> files = std::nullopt)
{
    auto result = std::make_shared<Investigation>();
    result->name = name;
    result->investigationType = type;
    result->creationDate = date;
    result->investigationFiles = files;
    return result;
}

// Name, type and date are all valid here, so only the files can decide the outcome of a validation
// row.
std::shared_ptr<Investigation> complete(std::optional<FileList> files)
{
    return investigation(QStringLiteral("Blood count"), QStringLiteral("Laboratory"),
                         QDateTime(QDate(2016, 3, 5), QTime(14, 7)), files);
}

// Replaces the settings object of the whole application, so the language stays in force after the
// calling test until init sets it again.
void useLanguage(const QString& language)
{
    auto settings = std::make_shared<Settings>();
    settings->language = language;
    ApplicationState::settings(settings);
}

} // namespace

Q_DECLARE_METATYPE(std::shared_ptr<Investigation>)

class TestRecordInvestigation : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Fixes the default locale so that the machine's regional settings cannot alter text formatted
    // through a default QLocale.
    void initTestCase()
    {
        QLocale::setDefault(QLocale::c());
    }

    // Qt Test calls this before each test function and again before each data row. That undoes the
    // Arabic language or texts which displayInvestigationDate and displayInvestigationType leave
    // behind.
    void init()
    {
        useLanguage(QStringLiteral("English"));
        RecordChecks::useTexts({{QStringLiteral("laboratory"), QStringLiteral("Laboratory")},
                                {QStringLiteral("radiology"), QStringLiteral("Radiology")}});
    }

    // The rows pin down the order of the checks: name, type, date, then the files in list order,
    // with content before file name. Only the first failure is reported, and an empty string
    // stands for a record that passes.
    void validation_data()
    {
        QTest::addColumn<std::shared_ptr<AbstractModel>>("record");
        QTest::addColumn<QString>("failure");

        const QDateTime date(QDate(2016, 3, 5), QTime(9, 0));
        // The parameter type converts investigations and files alike to the base pointer, because
        // a streamed value must have exactly the type of its column.
        const auto row = [](const char* name, std::shared_ptr<AbstractModel> record, const char* failure) {
            QTest::newRow(name) << record << QString::fromLatin1(failure);
        };

        row("no name, nothing else", investigation({}, {}, {}), "nameRequired");
        row("name of blanks, all else set",
            investigation(QStringLiteral(" \t "), QStringLiteral("Radiology"), date, FileList{file(someBytes, "a")}),
            "nameRequired");
        row("empty name", investigation(QString(), QStringLiteral("Radiology"), date), "nameRequired");
        row("name, neither type nor date", investigation(QStringLiteral("X-ray"), {}, {}), "investigationTypeRequired");
        row("type of blanks", investigation(QStringLiteral("X-ray"), QStringLiteral("  "), date),
            "investigationTypeRequired");
        row("name and type, no date", investigation(QStringLiteral("X-ray"), QStringLiteral("Radiology"), {}),
            "dateNotSpecified");
        // Any type text that is not blank passes; validation does not compare it with "Laboratory"
        // or "Radiology".
        row("type that is no constant's value",
            investigation(QStringLiteral("X-ray"), QStringLiteral("radiology"), date), "");
        row("complete, files none", complete(std::nullopt), "");
        row("complete, no files", complete(FileList{}), "");
        row("complete, empty file with a name", complete(FileList{file(QByteArray(""), "empty.txt")}), "");
        row("file without content or name", complete(FileList{file({}, {})}), "fileNotSpecified");
        row("file with content and a blank name", complete(FileList{file(someBytes, " ")}), "fileNameNotSpecified");
        row("second file fails", complete(FileList{file(someBytes, "a.pdf"), file(someBytes, {})}),
            "fileNameNotSpecified");
        // The second file lacks content and the third lacks a name, so the failure of the second
        // is expected although both are invalid.
        row("first failing file decides",
            complete(FileList{file(someBytes, "a.pdf"), file({}, "b.pdf"), file(someBytes, {})}), "fileNotSpecified");
        // A null pointer in the list must be reported like a file without content, not
        // dereferenced.
        row("missing file element", complete(FileList{nullptr}), "fileNotSpecified");
        row("investigation checks come before its files", investigation(QStringLiteral("CT"), {}, date,
                                                                        FileList{file({}, {})}),
            "investigationTypeRequired");

        // A file can also be validated without its investigation and gives the same failure names.
        row("file alone: no content", file({}, QStringLiteral("scan.png")), "fileNotSpecified");
        row("file alone: no content, no name", file({}, {}), "fileNotSpecified");
        row("file alone: name of a tab", file(someBytes, QStringLiteral("\t")), "fileNameNotSpecified");
        row("file alone: no name", file(someBytes, {}), "fileNameNotSpecified");
        row("file alone: zero bytes", file(QByteArray(""), QStringLiteral("a")), "");
        row("file alone: name with blanks around", file(someBytes, QStringLiteral(" scan.png ")), "");
    }

    void validation()
    {
        QFETCH(std::shared_ptr<AbstractModel>, record);
        QFETCH(QString, failure);
        // QString comparison treats null and empty as equal, so the rows with "" match either form
        // of a passing result.
        QCOMPARE(RecordChecks::failureOf(*record), failure);
    }

    // Clearing covers the record's texts even when the first check fails: the missing name decides
    // the result, yet type and notes are cleared as well.
    void validationClearsBlankTexts()
    {
        auto record = investigation(QStringLiteral("   "), QStringLiteral("\n"), {});
        record->notes = QStringLiteral("  ");
        QCOMPARE(RecordChecks::failureOf(*record), QStringLiteral("nameRequired"));
        QVERIFY(!record->name);
        QVERIFY(!record->investigationType);
        QVERIFY(!record->notes);

        // Text with other characters keeps its outer blanks. The single blank byte in the file's
        // content also stays, since it is binary data and not text.
        auto kept = complete(FileList{file(QByteArray(" "), QStringLiteral(" a "))});
        kept->notes = QStringLiteral(" see report ");
        QCOMPARE(RecordChecks::failureOf(*kept), QString());
        QCOMPARE(kept->notes, QStringLiteral(" see report "));
        QCOMPARE(kept->investigationFiles->first()->file, QByteArray(" "));
        QCOMPARE(kept->investigationFiles->first()->fileName, QStringLiteral(" a "));
    }

    // Without a name there is no display name at all, rather than an empty one; a name that is set
    // is shown with its blanks untouched.
    void displayNames()
    {
        Investigation record;
        QVERIFY(!record.displayName());
        record.name = QStringLiteral(" CT ");
        QCOMPARE(record.toString(), QStringLiteral(" CT "));
        InvestigationFile attached;
        QVERIFY(!attached.displayName());
        attached.fileName = QStringLiteral("scan.png");
        QCOMPARE(attached.toString(), QStringLiteral("scan.png"));
    }

    // A null QString stands for "no value" in both text columns. The stored value must match
    // exactly, letter case included: "Radiology" is replaced by the text under the key radiology,
    // while "radiology" is returned unchanged.
    void displayInvestigationType_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("arabic");
        QTest::addColumn<QString>("expected");
        QTest::newRow("none") << QString() << false << QString();
        QTest::newRow("laboratory") << "Laboratory" << false << "Laboratory";
        QTest::newRow("radiology") << "Radiology" << false << "Radiology";
        // Only the Arabic rows prove that the text is looked up, because in English the stored
        // value and its text are identical.
        QTest::newRow("radiology in Arabic") << "Radiology" << true << "أشعة";
        QTest::newRow("laboratory in Arabic") << "Laboratory" << true << "معمل";
        QTest::newRow("other letter case is no constant") << "radiology" << false << "radiology";
    }

    void displayInvestigationType()
    {
        QFETCH(QString, type);
        QFETCH(bool, arabic);
        QFETCH(QString, expected);
        if (arabic) {
            RecordChecks::useTexts({{QStringLiteral("laboratory"), QStringLiteral("معمل")},
                                    {QStringLiteral("radiology"), QStringLiteral("أشعة")}});
        }
        Investigation record;
        // Assigning a null QString would still give the optional a value, so the member is left
        // alone for the row without a type.
        if (!type.isNull())
            record.investigationType = type;
        const std::optional<QString> shown = record.displayInvestigationType();
        QCOMPARE(shown.has_value(), !expected.isNull());
        if (shown)
            QCOMPARE(*shown, expected);
    }

    // The language is read at each call, so the same record changes its text after the switch. 5
    // March 2016 is shown day first in English and year first in Arabic, in both cases without
    // leading zeros and without the time 14:07.
    void displayInvestigationDate()
    {
        Investigation record;
        QVERIFY(!record.displayInvestigationDate());
        record.creationDate = QDateTime(QDate(2016, 3, 5), QTime(14, 7));
        QCOMPARE(record.displayInvestigationDate(), QStringLiteral("5/3/2016"));
        useLanguage(QStringLiteral("Arabic"));
        QCOMPARE(record.displayInvestigationDate(), QStringLiteral("2016-3-5"));
        record.creationDate.reset();
        QVERIFY(!record.displayInvestigationDate());
    }

    // An absent list, absent content and a null element each add nothing, so the row with a
    // missing element gives 0 + 8 = 8. The sizes are written as qint64 because a plain int would
    // not match the column type.
    void filesSize_data()
    {
        QTest::addColumn<std::shared_ptr<Investigation>>("record");
        QTest::addColumn<qint64>("size");
        QTest::newRow("files not loaded") << complete(std::nullopt) << qint64(0);
        QTest::newRow("no files") << complete(FileList{}) << qint64(0);
        QTest::newRow("file without content") << complete(FileList{file({}, "a")}) << qint64(0);
        QTest::newRow("missing element") << complete(FileList{nullptr, file(someBytes, "a")}) << qint64(8);
        QTest::newRow("two files of 20,000,000 bytes")
            << complete(FileList{file(QByteArray(20000000, 'x'), "a"), file(QByteArray(20000000, 'y'), "b")})
            << qint64(40000000);
    }

    void filesSize()
    {
        QFETCH(std::shared_ptr<Investigation>, record);
        QFETCH(qint64, size);
        QCOMPARE(record->investigationFilesSize(), size);
    }

    void descriptors_data()
    {
        // The rows keep only the address, so staticDescriptor must return a reference to an object
        // that outlives this function.
        QTest::addColumn<const RecordDescriptor*>("descriptor");
        QTest::addColumn<QString>("table");
        // Each expected field holds the property name, the column name and the flags.
        // investigationFiles has nullptr as its column name, since the list has no column in the
        // investigation table; the link is investigation_id in investigation_file.
        QTest::addColumn<QList<RecordChecks::ExpectedField>>("fields");
        QTest::newRow("Investigation") << &Investigation::staticDescriptor() << "investigation"
                                       << QList<RecordChecks::ExpectedField>{
                                              {"investigationId", "investigation_id", InJson | IsKey},
                                              {"patientId", "patient_id", InJson},
                                              {"patientVisitId", "patient_visit_id", InJson},
                                              {"investigationType", "investigation_type", InJson},
                                              {"name", "name", InJson},
                                              {"notes", "notes", InJson},
                                              {"creationDate", "creation_date", InJson},
                                              {"lastUpdateDate", "last_update_date", InJson},
                                              {"investigationFiles", nullptr, InJson},
                                          };
        QTest::newRow("InvestigationFile") << &InvestigationFile::staticDescriptor() << "investigation_file"
                                           << QList<RecordChecks::ExpectedField>{
                                                  {"investigationFileId", "investigation_file_id", InJson | IsKey},
                                                  {"investigationId", "investigation_id", InJson},
                                                  {"file", "file", InJson},
                                                  {"fileName", "file_name", InJson},
                                                  {"lastUpdateDate", "last_update_date", InJson},
                                              };
    }

    void descriptors()
    {
        QFETCH(const RecordDescriptor*, descriptor);
        QFETCH(QString, table);
        QFETCH(QList<RecordChecks::ExpectedField>, fields);
        QCOMPARE(descriptor->table, table);
        RecordChecks::compareFields(*descriptor, fields);
        // A failed check inside a helper only returns from that helper, so the test has to ask for
        // the failure and stop here itself.
        if (QTest::currentTestFailed())
            return;
        RecordChecks::compareMembersIndependent(*descriptor);
    }

    void filesListKeepsIdentity()
    {
        const FieldDescriptor* field = Investigation::staticDescriptor().field(QStringLiteral("investigationFiles"));
        QVERIFY(field);
        QCOMPARE(field->kind, FieldKind::RecordList);
        // This compares addresses, so staticDescriptor must hand out the same object at every
        // call.
        QCOMPARE(field->child(), &InvestigationFile::staticDescriptor());
        const std::shared_ptr<InvestigationFile> attached = file(someBytes, QStringLiteral("a"));
        Investigation record;
        // The setter receives a generic list and has to fill the typed one with the same shared
        // objects. If it copied the files, the pointer comparison below would fail.
        field->set(record, QVariant::fromValue(ReflectableList{attached}));
        QVERIFY(record.investigationFiles);
        QCOMPARE(record.investigationFiles->first(), attached);
    }
};

// The generated main creates a QCoreApplication only, so tests in this class cannot use GUI
// classes that need a QGuiApplication.
QTEST_GUILESS_MAIN(TestRecordInvestigation)
#include "tst_record_investigation.moc"
