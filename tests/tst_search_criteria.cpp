/*
 * Checks the descriptors of the search records, through which their fields can be listed, read and
 * written by name. The descriptors test takes one type from each row of descriptors_data, compares
 * its field names, order and flags, and then sets one field at a time to see that it reaches its
 * own member. The other tests deal with the types of the common fields, the links between nested
 * searches and the handling of blank texts. The tests work on records in memory and open no
 * database.
 */
#include "database/model/AbstractModel.h"
#include "database/search/AllergySearch.h"
#include "database/search/ApplicationInformationSearch.h"
#include "database/search/ApplicationSettingsSearch.h"
#include "database/search/ComplaintSearch.h"
#include "database/search/DiagnosisSearch.h"
#include "database/search/InvestigationFileSearch.h"
#include "database/search/InvestigationSearch.h"
#include "database/search/MedicalProblemSearch.h"
#include "database/search/MedicationSearch.h"
#include "database/search/PatientFileSearch.h"
#include "database/search/PatientSearch.h"
#include "database/search/PatientVisitSearch.h"
#include "database/search/PrescriptionSearch.h"
#include "database/search/PresetSearch.h"
#include "database/search/TemplateSearch.h"
#include "database/search/TreatmentSearch.h"

#include <QTest>

// Lets Qt Test carry this pointer type in a data column and hand it back through QFETCH. The macro
// has to stand outside any namespace.
Q_DECLARE_METATYPE(const RecordDescriptor*)

namespace {

// The fields with which each descriptor has to begin. Their order counts, because the test
// compares whole lists.
const QStringList commonFields{QStringLiteral("fromLastUpdateDate"), QStringLiteral("fromId"),
                               QStringLiteral("limit"), QStringLiteral("orderById"), QStringLiteral("idsNotIn")};

// Splits a list of names at the spaces. The longer lists are made of adjacent literals, which the
// language joins without a gap, so each piece but the last must end with a space or two names
// would merge. Doubled spaces do no harm.
QStringList names(const char* list)
{
    return QString::fromLatin1(list).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

} // namespace

class TestSearchCriteria : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The tag of a row has to be the name of the type, because descriptors() compares it with
    // typeName. A field added to a search type must be added to its row at the same position.
    void descriptors_data()
    {
        QTest::addColumn<const RecordDescriptor*>("descriptor");
        QTest::addColumn<QStringList>("ownFields");

        QTest::newRow("PatientSearch") << &PatientSearch::staticDescriptor()
            << names("patientId identificationCard identificationCardContains name nameContains "
                     "identificationCardOrTelephoneOrMobileContains mobile telephoneOrMobile "
                     "telephoneOrMobileContains city orderByCreationDateDescending orderByNameAscending "
                     "patientSearch medicalProblemSearch medicationSearch allergySearch");
        QTest::newRow("PatientVisitSearch") << &PatientVisitSearch::staticDescriptor()
            << names("patientVisitId patientId systemUserId systemUserIdsIn visitCreationDateGreaterOrEqual "
                     "fromVisitDate toVisitDate complaintSearch diagnosisSearch investigationSearch "
                     "treatmentSearch prescriptionSearch patientSearch");
        QTest::newRow("InvestigationSearch") << &InvestigationSearch::staticDescriptor()
            << names("investigationId patientId patientVisitId investigationType fromCreationDate toCreationDate "
                     "investigationFileSearch patientVisitSearch");
        QTest::newRow("InvestigationFileSearch") << &InvestigationFileSearch::staticDescriptor()
                                                 << names("investigationId");
        QTest::newRow("PresetSearch") << &PresetSearch::staticDescriptor()
                                      << names("presetId presetType name nameContains");
        QTest::newRow("TemplateSearch") << &TemplateSearch::staticDescriptor() << names("systemUserId templateType");
        QTest::newRow("MedicalProblemSearch") << &MedicalProblemSearch::staticDescriptor()
                                              << names("patientId nameContains");
        QTest::newRow("MedicationSearch") << &MedicationSearch::staticDescriptor() << names("patientId");
        QTest::newRow("AllergySearch") << &AllergySearch::staticDescriptor() << names("patientId");
        QTest::newRow("ComplaintSearch") << &ComplaintSearch::staticDescriptor() << names("complaintId");
        QTest::newRow("DiagnosisSearch") << &DiagnosisSearch::staticDescriptor()
                                         << names("diagnosisType nameContains");
        QTest::newRow("TreatmentSearch") << &TreatmentSearch::staticDescriptor() << names("treatmentId");
        QTest::newRow("PrescriptionSearch") << &PrescriptionSearch::staticDescriptor() << names("prescriptionId");
        // An empty list stands for a type that adds nothing to the common fields.
        QTest::newRow("PatientFileSearch") << &PatientFileSearch::staticDescriptor() << QStringList();
        QTest::newRow("ApplicationInformationSearch") << &ApplicationInformationSearch::staticDescriptor()
                                                      << QStringList();
        QTest::newRow("ApplicationSettingsSearch") << &ApplicationSettingsSearch::staticDescriptor()
                                                   << QStringList();
    }

    // Every field once, in order, the common ones first; nothing stored;
    // a new record restricts nothing; each field reaches its own member.
    void descriptors()
    {
        QFETCH(const RecordDescriptor*, descriptor);
        QFETCH(QStringList, ownFields);
        QCOMPARE(descriptor->typeName, QString::fromLatin1(QTest::currentDataTag()));
        QVERIFY(descriptor->table.isEmpty());
        QStringList listed;
        for (const FieldDescriptor& field : descriptor->fields) {
            listed.append(field.name);
            QVERIFY2(!field.isColumn(), qPrintable(field.name));
            // Compared as a whole and not as a single bit, so a further flag on a field fails too.
            QCOMPARE(field.flags, unsigned(InJson));
        }
        QCOMPARE(listed, commonFields + ownFields);
        QVERIFY(!descriptor->keyField());

        const std::shared_ptr<Reflectable> fresh = descriptor->create();
        // The addresses are compared, not the contents: a new record has to refer to the very
        // descriptor that created it.
        QCOMPARE(&fresh->descriptor(), descriptor);
        // The cast gives null, and the check fails, for a type that does not derive from
        // AbstractSearch.
        QVERIFY(dynamic_cast<AbstractSearch*>(fresh.get()));
        for (const FieldDescriptor& field : descriptor->fields) {
            // A Boolean has no absent state and starts as false. The other kinds start absent,
            // which get() reports as an invalid QVariant.
            const QVariant value = field.get(*fresh);
            if (field.kind == FieldKind::Boolean)
                QCOMPARE(value, QVariant(false));
            else
                QVERIFY2(!value.isValid(), qPrintable(field.name));
        }

        // Each round takes a new record, sets one field and reads them all, so 10 fields make 100
        // reads. If two fields shared a member, setting one would make the other look set as well.
        for (const FieldDescriptor& written : descriptor->fields) {
            const std::shared_ptr<Reflectable> record = descriptor->create();
            QVariant sample;
            // A sample must be valid and differ from false, or the field would count as not set
            // below. A kind without a case fails the test, so a new kind needs a sample here.
            switch (written.kind) {
            case FieldKind::Text: sample = QStringLiteral("x"); break;
            // More than 32 bits can hold, whose largest unsigned value is 4294967295.
            case FieldKind::Long: sample = QVariant::fromValue(qint64(5000000000)); break;
            case FieldKind::Integer: sample = 3; break;
            case FieldKind::Boolean: sample = true; break;
            case FieldKind::DateTime: sample = QDateTime::fromMSecsSinceEpoch(1000); break;
            case FieldKind::LongList: sample = QVariant::fromValue(QList<qint64>{1}); break;
            // A nested record without any criteria is enough, since just its presence is checked.
            case FieldKind::Record: sample = QVariant::fromValue(written.child()->create()); break;
            default: QFAIL(qPrintable(written.name));
            }
            written.set(*record, sample);
            for (const FieldDescriptor& field : descriptor->fields) {
                const QVariant read = field.get(*record);
                // An unset Boolean reads as a valid false, so isValid() alone would report it as
                // set.
                const bool set = read.isValid() && read != QVariant(false);
                // Both loops walk the same list, so equal addresses mean the same field. The
                // message names the field written, then the field read.
                QVERIFY2(set == (&field == &written), qPrintable(written.name + QStringLiteral(" / ") + field.name));
            }
        }
    }

    void commonFieldTypes()
    {
        // This type has no fields of its own, which leaves just the common ones to look at.
        PatientFileSearch search;
        QVERIFY(!search.fromLastUpdateDate);
        QVERIFY(!search.fromId);
        QVERIFY(!search.limit);
        QVERIFY(!search.orderById);
        QVERIFY(!search.idsNotIn);
        // A list that is present but empty differs from no list at all: get() has to return a
        // valid value for it.
        search.idsNotIn = QList<qint64>{};
        // This is 2 to the power of 32; cut down to 32 bits it would read back as 0.
        search.fromId = 4294967296;
        const RecordDescriptor& descriptor = PatientFileSearch::staticDescriptor();
        QCOMPARE(descriptor.field(QStringLiteral("idsNotIn"))->kind, FieldKind::LongList);
        QVERIFY(descriptor.field(QStringLiteral("idsNotIn"))->get(search).isValid());
        QCOMPARE(descriptor.field(QStringLiteral("fromId"))->get(search).toLongLong(), 4294967296);
        QCOMPARE(descriptor.field(QStringLiteral("limit"))->kind, FieldKind::Integer);
        QCOMPARE(descriptor.field(QStringLiteral("fromLastUpdateDate"))->kind, FieldKind::DateTime);
    }

    void nestedCriteria()
    {
        const RecordDescriptor& visit = PatientVisitSearch::staticDescriptor();
        QCOMPARE(visit.field(QStringLiteral("investigationSearch"))->child(), &InvestigationSearch::staticDescriptor());
        QCOMPARE(visit.field(QStringLiteral("patientSearch"))->child(), &PatientSearch::staticDescriptor());
        const RecordDescriptor& investigation = InvestigationSearch::staticDescriptor();
        // The links form a circle: a visit search leads to an investigation search and that one
        // back to the visit search, while PatientSearch leads straight to itself. Code that
        // follows child() from descriptor to descriptor therefore needs its own rule for stopping.
        QCOMPARE(investigation.field(QStringLiteral("patientVisitSearch"))->child(), &visit);
        QCOMPARE(investigation.field(QStringLiteral("investigationFileSearch"))->child(),
                 &InvestigationFileSearch::staticDescriptor());
        QCOMPARE(PatientSearch::staticDescriptor().field(QStringLiteral("patientSearch"))->child(),
                 &PatientSearch::staticDescriptor());

        // Held by reference: the caller's nested record is the one carried.
        PatientVisitSearch search;
        search.investigationSearch = std::make_shared<InvestigationSearch>();
        search.investigationSearch->investigationFileSearch = std::make_shared<InvestigationFileSearch>();
        const QVariant nested = visit.field(QStringLiteral("investigationSearch"))->get(search);
        // The plain pointers are compared, so a copy with equal contents would fail. A change made
        // through the nested value is seen in search too.
        QCOMPARE(nested.value<ReflectablePointer>().get(), search.investigationSearch.get());
    }

    void blankTextsBecomeAbsent()
    {
        PatientSearch search;
        search.nameContains = QStringLiteral("   ");
        // This is a present value that holds an empty text, not an absent one, so there is
        // something for nullEmptyStrings to change.
        search.mobile = QString();
        search.city = QStringLiteral(" Cairo ");
        search.orderByNameAscending = true;
        search.medicationSearch = std::make_shared<MedicationSearch>();
        search.patientSearch = std::make_shared<PatientSearch>();
        search.patientSearch->name = QStringLiteral(" ");
        // Works on the record in place. The checks below cover what it must change and also what
        // it must leave alone: other texts, the Boolean and the nested records.
        AbstractModel::nullEmptyStrings(search);
        QVERIFY(!search.nameContains);
        QVERIFY(!search.mobile);
        // A text with more than blanks in it is kept exactly, including the spaces around it;
        // nothing is trimmed.
        QCOMPARE(search.city, QStringLiteral(" Cairo "));
        QVERIFY(search.orderByNameAscending);
        QVERIFY(search.medicationSearch);
        // The call does not go down into nested records, so the blank name in there stays. A
        // caller that wants nested searches treated the same way has to pass each one itself.
        QCOMPARE(search.patientSearch->name, QStringLiteral(" "));
    }
};

QTEST_GUILESS_MAIN(TestSearchCriteria)
#include "tst_search_criteria.moc"
