/*
 * Tests five smaller records: Preset, Template, ApplicationInformation, Settings and PatientFile.
 * It compares their descriptors with the expected fields and tables, then checks that writing a
 * field reaches the right member. Only Settings has validation limits here, and they apply only
 * while automatic backup is on; the other four accept whatever they hold. PatientFile offers a
 * second set of names for some of its fields, and the last tests cover how both names share one
 * member. No state is carried from one test to the next: each builds its own records.
 */
#include "RecordChecks.h"

#include "database/model/ApplicationInformation.h"
#include "database/model/PatientFile.h"
#include "database/model/Preset.h"
#include "database/model/Settings.h"
#include "database/model/Template.h"

#include <QTest>

namespace {

// Each argument may be nullopt, which means "never set" and is tested apart from false, 0 or an
// empty text. The base pointer is returned to match the type of the "record" column.
std::shared_ptr<AbstractModel> settings(std::optional<bool> automaticBackup, std::optional<int> days,
                                        std::optional<int> backups, std::optional<QString> location)
{
    auto record = std::make_shared<Settings>();
    record->automaticBackup = automaticBackup;
    record->durationBetweenBackupsInDays = days;
    record->maximumNumberOfBackups = backups;
    record->backupLocation = location;
    return record;
}

const QString folder = QStringLiteral("backups");

} // namespace

class TestRecordPreset : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void descriptors()
    {
        // Each row gives the property name, the column name and the flags. A nullptr column marks
        // a property that travels in JSON only, such as mainComputerAddress in Settings.
        RecordChecks::compareFields(Preset::staticDescriptor(), {
            {"presetId", "preset_id", InJson | IsKey},
            {"presetType", "preset_type", InJson},
            {"name", "name", InJson},
            {"lastUpdateDate", "last_update_date", InJson},
        });
        RecordChecks::compareFields(Template::staticDescriptor(), {
            {"templateId", "template_id", InJson | IsKey},
            {"templateType", "template_type", InJson},
            {"text", "text", InJson},
            {"lastUpdateDate", "last_update_date", InJson},
        });
        RecordChecks::compareFields(ApplicationInformation::staticDescriptor(), {
            {"applicationInformationId", "application_information_id", InJson | IsKey},
            {"versionName", "version_name", InJson},
            {"versionCode", "version_code", InJson},
            {"lastUpdateDate", "last_update_date", InJson},
        });
        RecordChecks::compareFields(Settings::staticDescriptor(), {
            {"settingsId", "settings_id", InJson | IsKey},
            {"language", "language", InJson},
            {"automaticBackup", "automatic_backup", InJson},
            {"durationBetweenBackupsInDays", "duration_between_backups_in_days", InJson},
            {"maximumNumberOfBackups", "maximum_number_of_backups", InJson},
            {"lastBackupDate", "last_backup_date", InJson},
            {"backupLocation", "backup_location", InJson},
            {"synchronizationEnabled", "synchronization_enabled", InJson},
            {"synchronizationWasEnabledBefore", "synchronization_was_enabled_before", InJson},
            {"synchronizationServiceProvider", "synchronization_service_provider", InJson},
            {"synchronizationPassword", "synchronization_password", InJson},
            {"lastUpdateDate", "last_update_date", InJson},
            {"mainComputerAddress", nullptr, InJson},
        });
        // The four accessor properties travel in JSON beside the fields.
        RecordChecks::compareFields(PatientFile::staticDescriptor(), {
            {"patientFileId", "patient_file_id", InJson | IsKey},
            {"patientId", "patient_id", InJson},
            {"fileTitle", "file_title", InJson},
            {"file", "file", InJson},
            {"fileName", "file_name", InJson},
            {"notes", "notes", InJson},
            {"lastUpdateDate", "last_update_date", InJson},
            {"patientFile", nullptr, InJson},
            {"patientFileName", nullptr, InJson},
            {"patientFileNote", nullptr, InJson},
            {"patientFileTitle", nullptr, InJson},
        });
        // The table names are compared separately, since the field lists above do not contain
        // them.
        QCOMPARE(Preset::staticDescriptor().table, QStringLiteral("preset"));
        QCOMPARE(Template::staticDescriptor().table, QStringLiteral("template"));
        QCOMPARE(ApplicationInformation::staticDescriptor().table, QStringLiteral("application_information"));
        QCOMPARE(Settings::staticDescriptor().table, QStringLiteral("settings"));
        QCOMPARE(PatientFile::staticDescriptor().table, QStringLiteral("patient_file"));
    }

    // PatientFile is not among these records: writing its fileTitle also shows through
    // patientFileTitle, so its fields are not independent of each other.
    void fieldsReachTheirOwnMembers()
    {
        RecordChecks::compareMembersIndependent(Preset::staticDescriptor());
        RecordChecks::compareMembersIndependent(Template::staticDescriptor());
        RecordChecks::compareMembersIndependent(ApplicationInformation::staticDescriptor());

        // Settings is checked by hand because two of its flags read false, not invalid, when
        // unset. Each field is written to a new record, and then all fields are read to see that
        // exactly the written one has changed.
        const RecordDescriptor& descriptor = Settings::staticDescriptor();
        for (const FieldDescriptor& written : descriptor.fields) {
            Settings record;
            // The sample for a flag has to be true: a written false could not be told from an
            // unset flag below.
            written.set(record, RecordChecks::sampleValue(written));
            for (const FieldDescriptor& field : descriptor.fields) {
                const QVariant read = field.get(record);
                // The two plain flags read false when unset.
                const bool set = read.isValid() && read != QVariant(false);
                // Both loops take references into the same container, so equal addresses mean the
                // same field. The check catches a getter or setter bound to a neighbour's member
                // as well as a write that has no effect.
                QCOMPARE(set, &field == &written);
            }
        }
    }

    // The last line asks something different from the two before it: automaticBackup is an
    // optional, so it has to be unset, and even a stored false would fail here.
    void settingsFlagsStartFalse()
    {
        const Settings record;
        QVERIFY(!record.synchronizationEnabled);
        QVERIFY(!record.synchronizationWasEnabledBefore);
        QVERIFY(!record.automaticBackup);
    }

    // The checks run in the order days, number of backups, location, and for each number a missing
    // value is told apart from one out of range. The first failure is the one expected.
    void settingsValidation_data()
    {
        QTest::addColumn<std::shared_ptr<AbstractModel>>("record");
        QTest::addColumn<QString>("failure");

        QTest::newRow("backup off, nothing set") << settings(false, {}, {}, {}) << "";
        // With backup off nothing else is looked at, so 0 days and 5000 backups pass. A flag that
        // was never set counts as off.
        QTest::newRow("backup off, values out of range") << settings(false, 0, 5000, {}) << "";
        QTest::newRow("backup flag never set") << settings({}, {}, {}, {}) << "";
        QTest::newRow("backup on, nothing set") << settings(true, {}, {}, {}) << "durationBetweenBackupsRequired";
        // The days have to lie between 1 and 100, both included: 0, -3 and 101 fail, 1 and 100
        // pass.
        QTest::newRow("days 0") << settings(true, 0, 10, folder) << "durationBetweenBackupsNotValid";
        QTest::newRow("days negative") << settings(true, -3, 10, folder) << "durationBetweenBackupsNotValid";
        QTest::newRow("days 101") << settings(true, 101, 10, folder) << "durationBetweenBackupsNotValid";
        QTest::newRow("days 1") << settings(true, 1, 10, folder) << "";
        QTest::newRow("days 100") << settings(true, 100, 10, folder) << "";
        // The number of backups and the location are missing too, but the bad number of days is
        // reported first.
        QTest::newRow("days bad, backups none") << settings(true, 0, {}, {}) << "durationBetweenBackupsNotValid";
        QTest::newRow("backups none") << settings(true, 7, {}, folder) << "maximumNumberOfBackupsRequired";
        // The number of backups has to lie between 1 and 1000, both included.
        QTest::newRow("backups 0") << settings(true, 7, 0, folder) << "maximumNumberOfBackupsNotValid";
        QTest::newRow("backups 1001") << settings(true, 7, 1001, folder) << "maximumNumberOfBackupsNotValid";
        QTest::newRow("backups 1") << settings(true, 7, 1, folder) << "";
        QTest::newRow("backups 1000") << settings(true, 7, 1000, folder) << "";
        QTest::newRow("backups bad, location none") << settings(true, 7, 0, {}) << "maximumNumberOfBackupsNotValid";
        // Only a location that was never set is refused. The next two rows show that an empty text
        // or blanks are accepted, because the content is not examined.
        QTest::newRow("location none") << settings(true, 7, 10, {}) << "backupLocationRequired";
        QTest::newRow("location empty text") << settings(true, 7, 10, QString()) << "";
        QTest::newRow("location blanks") << settings(true, 7, 10, QStringLiteral("  ")) << "";
    }

    void settingsValidation()
    {
        QFETCH(std::shared_ptr<AbstractModel>, record);
        QFETCH(QString, failure);
        // failureOf gives an empty text for a record that passes, which is what the rows with ""
        // expect.
        QCOMPARE(RecordChecks::failureOf(*record), failure);
    }

    // Unlike Patient and PatientVisit, Settings does not clear blank texts during validation.
    void settingsValidationKeepsBlankTexts()
    {
        Settings record;
        record.automaticBackup = true;
        record.durationBetweenBackupsInDays = 2;
        record.maximumNumberOfBackups = 3;
        record.backupLocation = QStringLiteral(" ");
        record.language = QString();
        QCOMPARE(RecordChecks::failureOf(record), QString());
        QCOMPARE(record.backupLocation, QStringLiteral(" "));
        // An optional without a value is not equal to an empty QString, so this also proves that
        // the language is still set.
        QCOMPARE(record.language, QString());
    }

    // These four records pass validation whatever texts they hold, and the texts stay exactly as
    // they were.
    void acceptingRecordsKeepEmptyTexts()
    {
        Preset preset;
        preset.name = QString();
        Template textTemplate;
        textTemplate.text = QStringLiteral("  ");
        ApplicationInformation information;
        information.versionName = QString();
        PatientFile file;
        file.fileName = QStringLiteral("\t");
        // Holds plain pointers to the local records above, which own themselves and outlive the
        // list. Going through the base type makes the call virtual, as it is for other callers of
        // AbstractModel.
        const QList<AbstractModel*> records{&preset, &textTemplate, &information, &file};
        for (AbstractModel* record : records)
            QCOMPARE(RecordChecks::failureOf(*record), QString());
        QCOMPARE(preset.name, QString());
        QCOMPARE(textTemplate.text, QStringLiteral("  "));
        QCOMPARE(information.versionName, QString());
        QCOMPARE(file.fileName, QStringLiteral("\t"));

        // A preset with nothing set passes as well, so not even the name or type is required.
        Preset nothing;
        QCOMPARE(RecordChecks::failureOf(nothing), QString());
    }

    void displayNames()
    {
        Preset preset;
        QVERIFY(!preset.displayName());
        preset.name = QStringLiteral("Cairo");
        QCOMPARE(preset.toString(), QStringLiteral("Cairo"));

        Template textTemplate;
        textTemplate.text = QStringLiteral("Rest for two days");
        QCOMPARE(textTemplate.displayName(), QStringLiteral("Rest for two days"));

        // The title is shown, not the file name, when both are set.
        PatientFile file;
        file.fileTitle = QStringLiteral("X-ray");
        file.fileName = QStringLiteral("xray.png");
        QCOMPARE(file.displayName(), QStringLiteral("X-ray"));

        // Settings and ApplicationInformation show a fixed text that depends on neither their
        // contents nor the chosen language.
        Settings common;
        QCOMPARE(common.displayName(), QStringLiteral("Common Settings"));
        common.language = QStringLiteral("Arabic");
        common.settingsId = 4;
        QCOMPARE(common.toString(), QStringLiteral("Common Settings"));

        ApplicationInformation information;
        QCOMPARE(information.displayName(), QStringLiteral("Account Information"));
        information.versionName = QStringLiteral("1.08");
        QCOMPARE(information.displayName(), QStringLiteral("Account Information"));
    }

    // id() and lastUpdateTime() are the general setters; each has to reach the member that the
    // record type uses for that purpose, such as settingsId or patientFileId.
    void idAccessors()
    {
        Settings common;
        common.id(9);
        QCOMPARE(common.settingsId, std::optional<qint64>(9));
        // The value lies one millisecond past a full minute, so a setter that cuts the time to
        // seconds would be noticed.
        const QDateTime changed = QDateTime::fromMSecsSinceEpoch(1457186820001);
        common.lastUpdateTime(changed);
        QCOMPARE(common.lastUpdateDate, std::optional<QDateTime>(changed));

        PatientFile file;
        file.id(11);
        QCOMPARE(file.getPatientFileId(), std::optional<qint64>(11));
    }

    // The setters with the longer names keep no copy of their own: what they write appears in
    // file, fileName, notes and fileTitle.
    void patientFileAccessorsShareTheFields()
    {
        PatientFile file;
        // The length is given explicitly, so the array holds exactly four bytes. The first one is
        // outside ASCII, which would reveal a detour through text.
        file.setPatientFile(QByteArray("\x89PNG", 4));
        file.setPatientFileName(QStringLiteral("scan.png"));
        file.setPatientFileNote(QStringLiteral("left hand"));
        file.setPatientFileTitle(QStringLiteral("Scan"));
        file.setPatientId(3);
        file.setPatientFileId(8);
        QCOMPARE(file.file, std::optional<QByteArray>(QByteArray("\x89PNG", 4)));
        QCOMPARE(file.fileName, QStringLiteral("scan.png"));
        QCOMPARE(file.notes, QStringLiteral("left hand"));
        QCOMPARE(file.fileTitle, QStringLiteral("Scan"));
        QCOMPARE(file.patientId, std::optional<qint64>(3));
        QCOMPARE(file.patientFileId, std::optional<qint64>(8));

        // The same sharing holds through the descriptor, for reading as well as for writing.
        const RecordDescriptor& descriptor = PatientFile::staticDescriptor();
        QCOMPARE(descriptor.field(QStringLiteral("patientFileTitle"))->get(file).toString(), QStringLiteral("Scan"));
        QCOMPARE(descriptor.field(QStringLiteral("patientFile"))->get(file).toByteArray(), QByteArray("\x89PNG", 4));
        descriptor.field(QStringLiteral("patientFileNote"))->set(file, QStringLiteral("right hand"));
        QCOMPARE(file.getPatientFileNote(), QStringLiteral("right hand"));
    }

    void missingAliasDoesNotUndoTheField()
    {
        // A body that names only "fileName" (no "patientFileName") keeps it,
        // whichever order a reader applies the properties in.
        PatientFile file;
        const RecordDescriptor& descriptor = PatientFile::staticDescriptor();
        descriptor.field(QStringLiteral("fileName"))->set(file, QStringLiteral("scan.png"));
        // An invalid QVariant stands for a property that is absent. Through the second name it has
        // to be ignored, or it would wipe out the "scan.png" that was just set.
        descriptor.field(QStringLiteral("patientFileName"))->set(file, QVariant());
        QCOMPARE(file.fileName, QStringLiteral("scan.png"));
        // Through the field's own name the same invalid value does clear the member, so a file
        // name can still be removed.
        descriptor.field(QStringLiteral("fileName"))->set(file, QVariant());
        QVERIFY(!file.fileName);
    }
};

QTEST_GUILESS_MAIN(TestRecordPreset)
#include "tst_record_preset.moc"
