/*
 * Checks report descriptors as plain objects, with no database and no rendering. A data table
 * gives, for each report class, a factory and the expected type name, report name, parameter names
 * and value kinds, and newDescriptors compares a fresh object with them. The other tests set
 * values on concrete reports and follow them in both directions, from members to the parameter
 * list and field table, and from the field table back into members. The order of parameters
 * matters throughout, since names, kinds and fields are matched by index.
 */
#include "report/PatientProfileReport.h"
#include "report/PatientVisitReport.h"
#include "report/PatientsReport.h"
#include "report/Sample.h"
#include "report/SubreportDescriptors.h"

#include <QtTest>

#include <functional>
#include <memory>

namespace {

using ReportFactory = std::function<std::shared_ptr<AbstractReport>()>;

// The lambda captures nothing and makes a new R at every call, so test rows share no report
// object. R must be default constructible and convert to AbstractReport through shared_ptr.
template <typename R>
ReportFactory factory()
{
    return [] { return std::make_shared<R>(); };
}

// Keeps the order of parameters(), so comparing the result with a QStringList checks order and
// count as well as spelling.
QStringList parameterNames(const AbstractReport& report)
{
    QStringList names;
    for (const ReportParameter* parameter : report.parameters())
        names.append(parameter->name());
    return names;
}

} // namespace

// Test data columns store their values by meta type, which is why these two types are declared.
// The macro has to stand outside any namespace, even though ReportFactory itself lives in the
// unnamed one.
Q_DECLARE_METATYPE(ReportFactory)
Q_DECLARE_METATYPE(QList<FieldKind>)

class ReportDescriptorTest : public QObject {
    Q_OBJECT

private slots:
    // Values are streamed in the order the columns are added. The type name and report name are
    // both strings, so swapping them would show only as a failed comparison. Parameters and kinds
    // are parallel lists: newDescriptors reads kinds.at(i) for every parameter index, so both need
    // the same length.
    void newDescriptors_data()
    {
        QTest::addColumn<ReportFactory>("make");
        QTest::addColumn<QString>("typeName");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("parameters");
        // The kind of each parameter's value: Long for ids, Text for texts.
        QTest::addColumn<QList<FieldKind>>("kinds");

        const FieldKind id = FieldKind::Long;
        const FieldKind text = FieldKind::Text;
        const QStringList visit{QStringLiteral("patient_visit_id")};
        const QStringList patient{QStringLiteral("patient_id")};

        // Ids and texts alternate here: index 0 is city_preset_id with a Long value, index 1
        // city_dynamic_criterion with a Text value, and so on for the second pair.
        QTest::newRow("patients") << factory<PatientsReport>() << "PatientsReport" << "Patients"
                                  << QStringList{"city_preset_id", "city_dynamic_criterion", "medical_problem_preset_id",
                                                 "medical_problem_preset_id_dynamic_criterion"}
                                  << QList<FieldKind>{id, text, id, text};
        QTest::newRow("visit") << factory<PatientVisitReport>() << "PatientVisitReport" << "PatientVisit"
                               << QStringList{"patient_visit_id", "SUBREPORT_DIRECTORY"} << QList<FieldKind>{id, text};
        QTest::newRow("profile") << factory<PatientProfileReport>() << "PatientProfileReport" << "PatientProfile"
                                 << QStringList{"patient_id", "SUBREPORT_DIRECTORY"} << QList<FieldKind>{id, text};
        QTest::newRow("complaints") << factory<ComplaintsReport>() << "ComplaintsReport" << "Complaints" << visit
                                    << QList<FieldKind>{id};
        QTest::newRow("diagnoses") << factory<DiagnosesReport>() << "DiagnosesReport" << "Diagnoses" << visit
                                   << QList<FieldKind>{id};
        QTest::newRow("investigations") << factory<InvestigationsReport>() << "InvestigationsReport"
                                        << "Investigations" << visit << QList<FieldKind>{id};
        QTest::newRow("treatments") << factory<TreatmentsReport>() << "TreatmentsReport" << "Treatments" << visit
                                    << QList<FieldKind>{id};
        QTest::newRow("prescriptions") << factory<PrescriptionsReport>() << "PrescriptionsReport" << "Prescriptions"
                                       << visit << QList<FieldKind>{id};
        QTest::newRow("medical problems") << factory<MedicalProblemsReport>() << "MedicalProblemsReport"
                                          << "MedicalProblems" << patient << QList<FieldKind>{id};
        QTest::newRow("medications") << factory<MedicationsReport>() << "MedicationsReport" << "Medications"
                                     << patient << QList<FieldKind>{id};
        QTest::newRow("allergies") << factory<AllergiesReport>() << "AllergiesReport" << "Allergies" << patient
                                   << QList<FieldKind>{id};
        // This report's name includes the file extension, unlike the names in the other rows.
        QTest::newRow("sample") << factory<Sample>() << "Sample" << "Sample.jrxml"
                                << QStringList{"sample_title"} << QList<FieldKind>{text};
    }

    // A new descriptor names its template, has exactly the parameters of
    // its own class, each named like its member and without a value, and a
    // field table of the language followed by those parameters.
    void newDescriptors()
    {
        QFETCH(ReportFactory, make);
        QFETCH(QString, typeName);
        QFETCH(QString, name);
        QFETCH(QStringList, parameters);
        QFETCH(QList<FieldKind>, kinds);

        const std::shared_ptr<AbstractReport> report = make();
        QCOMPARE(report->name(), name);
        QVERIFY(!report->language.has_value());
        QCOMPARE(parameterNames(*report), parameters);
        // An unset value must come back as an invalid QVariant, not as 0 or an empty string, so
        // that "not set" stays distinguishable.
        for (const ReportParameter* parameter : report->parameters())
            QVERIFY(!parameter->variantValue().isValid());

        const RecordDescriptor& descriptor = report->descriptor();
        QCOMPARE(descriptor.typeName, typeName);
        QVERIFY(descriptor.table.isEmpty());
        // The extra field is the language, which comes first and shifts the parameters by one. For
        // the patients row, 4 parameters give 5 fields, and parameter 0 is found at field 1.
        QCOMPARE(descriptor.fields.size(), parameters.size() + 1);
        const FieldDescriptor& language = descriptor.fields.first();
        QCOMPARE(language.name, QStringLiteral("language"));
        QCOMPARE(language.kind, FieldKind::Text);
        for (qsizetype i = 0; i < parameters.size(); ++i) {
            const FieldDescriptor& field = descriptor.fields.at(i + 1);
            QCOMPARE(field.name, parameters.at(i));
            QCOMPARE(field.kind, FieldKind::Record);
            // child is a callable that may be null, so it is checked before the call below. A
            // failed QVERIFY returns from the test function at once.
            QVERIFY(field.child != nullptr);
            // A parameter is a nested record with a single field called "value"; the Long or Text
            // kind belongs to that inner field, while the outer one is always Record.
            const RecordDescriptor* value = field.child();
            QCOMPARE(value->fields.size(), 1);
            QCOMPARE(value->fields.first().name, QStringLiteral("value"));
            QCOMPARE(value->fields.first().kind, kinds.at(i));
        }
        for (const FieldDescriptor& field : descriptor.fields) {
            QVERIFY(!field.isColumn());
            QVERIFY(field.inJson());
            QVERIFY(!field.isKey());
            // A parameter without a value is left out of the JSON form.
            QVERIFY(!field.get(*report).isValid());
        }

        // Comparing addresses shows that a created object uses the very same descriptor, not an
        // equal copy. The reference form of dynamic_cast throws if create() made something that is
        // not a report.
        const std::shared_ptr<Reflectable> created = descriptor.create();
        QCOMPARE(&created->descriptor(), &descriptor);
        QCOMPARE(parameterNames(dynamic_cast<AbstractReport&>(*created)), parameters);
    }

    // The values a window sets are what the parameters and the field table
    // give back, under the parameters' own names.
    void setValues()
    {
        PatientsReport report;
        report.city_preset_id.value = -7;
        report.city_dynamic_criterion.value = QStringLiteral(" AND 1=1");
        report.language = QStringLiteral("Arabic");

        const QList<const ReportParameter*> parameters = report.parameters();
        // The list holds pointers to the report's own members, so they are usable only as long as
        // the report lives.
        QCOMPARE(parameters.at(0), &report.city_preset_id);
        QCOMPARE(parameters.at(0)->variantValue(), QVariant::fromValue(qint64(-7)));
        QCOMPARE(parameters.at(1)->variantValue(), QVariant(QStringLiteral(" AND 1=1")));
        QVERIFY(!parameters.at(2)->variantValue().isValid());

        const RecordDescriptor& descriptor = report.descriptor();
        QCOMPARE(descriptor.field(QStringLiteral("language"))->get(report), QVariant(QStringLiteral("Arabic")));
        // Reading a Record field yields a pointer to a Reflectable inside the variant. The cast
        // gives null for any other value type, hence the check before it is dereferenced.
        const auto read = std::dynamic_pointer_cast<Parameter<qint64>>(
            descriptor.field(QStringLiteral("city_preset_id"))->get(report).value<ReflectablePointer>());
        QVERIFY(read);
        QCOMPARE(read->value, std::optional<qint64>(-7));
        // A copy: changing it leaves the descriptor alone.
        read->value = 1;
        QCOMPARE(report.city_preset_id.value, std::optional<qint64>(-7));
    }

    // Reading the JSON form writes through the field table: a nested value
    // record made by the child table carries no name, and the member keeps
    // the one its descriptor gave it.
    void writeThroughTheFieldTable()
    {
        PatientsReport report;
        const RecordDescriptor& descriptor = report.descriptor();
        const FieldDescriptor* field = descriptor.field(QStringLiteral("medical_problem_preset_id"));
        // Follows the steps of a JSON reader: make an empty value record from the child table,
        // fill its only field, then hand the record to the parameter's field.
        const std::shared_ptr<Reflectable> value = field->child()->create();
        value->descriptor().fields.first().set(*value, QVariant::fromValue(qint64(42)));
        field->set(report, QVariant::fromValue(value));
        QCOMPARE(report.medical_problem_preset_id.value, std::optional<qint64>(42));
        QCOMPARE(report.medical_problem_preset_id.name(), QStringLiteral("medical_problem_preset_id"));

        // An invalid variant clears the 42 set above instead of leaving it in place.
        field->set(report, QVariant());
        QVERIFY(!report.medical_problem_preset_id.value.has_value());

        // The text is first set to "x" so that the last check proves the mismatched record cleared
        // a value, rather than finding one that was never set.
        const FieldDescriptor* criterion = descriptor.field(QStringLiteral("city_dynamic_criterion"));
        const std::shared_ptr<Reflectable> text = criterion->child()->create();
        text->descriptor().fields.first().set(*text, QVariant(QStringLiteral("x")));
        criterion->set(report, QVariant::fromValue(text));
        QCOMPARE(report.city_dynamic_criterion.value, std::optional<QString>(QStringLiteral("x")));
        // A value record of the wrong type is no value.
        criterion->set(report, QVariant::fromValue(value));
        QVERIFY(!report.city_dynamic_criterion.value.has_value());
    }

    // Descriptors are values: a copy's parameters are its own.
    void copiesAreIndependent()
    {
        PatientVisitReport report;
        report.patient_visit_id.value = 5;
        PatientVisitReport copy = report;
        copy.patient_visit_id.value = 6;
        QCOMPARE(report.patient_visit_id.value, std::optional<qint64>(5));
        // Guards against a copy whose parameter list still points into the original: the address
        // has to be that of the copy's member, and its value 6, not 5.
        QCOMPARE(copy.parameters().first(), &copy.patient_visit_id);
        QCOMPARE(copy.parameters().first()->variantValue(), QVariant::fromValue(qint64(6)));
        QCOMPARE(copy.name(), QStringLiteral("PatientVisit"));
    }
};

// No window system is needed, so a core application is enough. The moc file is included below
// because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(ReportDescriptorTest)
#include "tst_report_descriptor.moc"
