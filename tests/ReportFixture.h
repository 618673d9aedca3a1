/*
 * Builds a practice database for the report tests and points the program's shared state at it.
 * createPractice() creates the schema, opens a connection and passes it to fillPractice(), which
 * sends its rows one at a time through run(), with dates converted by milliseconds(). Row ids are
 * written out rather than generated, so later inserts and the tests can refer to a row by number.
 * The path, mode and settings placed in ApplicationState outlast the call and stay in force until
 * something sets them again.
 */
#pragma once

// The small practice that the report tests fill: four patients in two
// cities (one with an Arabic name, one whose name looks like markup), one
// visit with most of its items, one bare visit and one profile. Made with
// SQL in a database that the test creates; parents are inserted first, as
// the foreign keys require.

#include "bean/ApplicationState.h"
#include "database/DatabaseConnection.h"
#include "database/DatabaseCredentials.h"
#include "database/DatabaseSchema.h"
#include "database/DatabaseStatement.h"
#include "database/model/Settings.h"
#include "utility/Utilities.h"

#include <QDateTime>
#include <QString>
#include <QVariantList>

#include <memory>

namespace ReportFixture {

// The date and time are taken in the machine's local time zone, so the same arguments give
// different numbers in different zones. Compare a stored date with another result of this
// function, not with a fixed number.
inline qint64 milliseconds(int year, int month, int day, int hour = 0, int minute = 0)
{
    return Utilities::toEpochMilliseconds(QDateTime(QDate(year, month, day), QTime(hour, minute)));
}

// One statement with its values bound in order (a null QVariant binds NULL).
inline void run(DatabaseConnection& connection, const QString& sql, const QVariantList& values = {})
{
    DatabaseStatement statement(connection, sql);
    // The list counts from 0 but SQL parameters count from 1, hence index + 1 in each bind:
    // values.at(0) fills the first question mark.
    for (int index = 0; index < values.size(); ++index) {
        const QVariant& value = values.at(index);
        // Null is tested first because an empty QVariant has no type and would otherwise fall
        // through to the last branch and be bound as 0, which for a column such as city_preset_id
        // is a reference to a row 0 instead of no city. Type then decides the storage: 5.5 is
        // bound as a double, while int and qint64 values both end in bindInt64.
        if (value.isNull())
            statement.bindNull(index + 1);
        else if (value.typeId() == QMetaType::QString)
            statement.bindText(index + 1, value.toString());
        else if (value.typeId() == QMetaType::Double)
            statement.bindDouble(index + 1, value.toDouble());
        else
            statement.bindInt64(index + 1, value.toLongLong());
    }
    statement.execute();
}

// The table name becomes part of the SQL text, since a name cannot be bound as a parameter; pass
// only a fixed table name.
inline qint64 count(DatabaseConnection& connection, const QString& table)
{
    DatabaseStatement statement(connection, QStringLiteral("SELECT count(*) FROM ") + table);
    // A count without grouping gives exactly one row, even for an empty table, where it is 0, so
    // there is always a column to read after this step.
    statement.step();
    return statement.columnInt64(0);
}

// Seven letters and a space, written as escapes so that the source stays plain ASCII. Tests can
// compare with this constant instead of repeating the text.
inline const QString arabicName = QString::fromUtf8("\u0645\u062d\u0645\u062f \u0639\u0644\u064a");

// A small practice: four patients in two cities, one visit with most of
// its items, one bare visit, and one profile.
inline void fillPractice(DatabaseConnection& connection)
{
    const QString preset = QStringLiteral("INSERT INTO preset (preset_id, preset_type, name) VALUES (?, ?, ?)");
    run(connection, preset, {1, QStringLiteral("City"), QStringLiteral("Cairo")});
    run(connection, preset, {2, QStringLiteral("City"), QStringLiteral("Alexandria")});
    run(connection, preset, {10, QStringLiteral("Medical Problem"), QStringLiteral("Diabetes")});
    run(connection, preset, {11, QStringLiteral("Medical Problem"), QStringLiteral("Asthma")});
    run(connection, preset, {20, QStringLiteral("Complaint"), QStringLiteral("Headache")});
    run(connection, preset, {21, QStringLiteral("Complaint"), QStringLiteral("Cough")});
    // The diagnosis 2100 below refers to this row, yet its type is Complaint, so three presets
    // have that type: 20, 21 and 30.
    run(connection, preset, {30, QStringLiteral("Complaint"), QStringLiteral("Influenza")});
    // Used twice below: by the medication 511 and by the prescription 2300.
    run(connection, preset, {40, QStringLiteral("Medicine"), QStringLiteral("Paracetamol")});
    run(connection, preset, {50, QStringLiteral("Allergy"), QStringLiteral("Penicillin")});
    run(connection, preset, {60, QStringLiteral("Medicine"), QStringLiteral("Insulin")});

    const QString patient = QStringLiteral("INSERT INTO patient (patient_id, name, telephone, mobile, "
                                           "identification_card, city_preset_id, address, birth_date, notes) "
                                           "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
    run(connection, patient,
        {100, QStringLiteral("Ahmed Hassan"), QStringLiteral("0225551234"), QStringLiteral("01001234567"),
         QStringLiteral("29906150101234"), 1, QStringLiteral("12 Nile Street"), milliseconds(2000, 6, 15),
         QStringLiteral("Prefers morning visits")});
    run(connection, patient,
        {101, QStringLiteral("Mona Adel"), QVariant(), QStringLiteral("01112223334"), QVariant(), 2, QVariant(),
         QVariant(), QVariant()});
    // Shares city 1 with patient 100, while 101 is in city 2 and 103 has none; grouping by city
    // therefore gives two, one and one without a city.
    run(connection, patient,
        {102, arabicName, QVariant(), QStringLiteral("01223334445"), QVariant(), 1, QVariant(), QVariant(), QVariant()});
    // The apostrophe needs no doubling because the name is bound as a value and never becomes part
    // of the SQL text.
    run(connection, patient,
        {103, QStringLiteral("O'Brien <b>Bold</b>"), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(),
         QVariant(), QVariant()});

    run(connection,
        QStringLiteral("INSERT INTO medical_problem (medical_problem_id, patient_id, medical_problem_preset_id, "
                       "start_date, end_date, notes) VALUES (?, ?, ?, ?, ?, ?)"),
        {500, 100, 10, milliseconds(2009, 1, 2), QVariant(), QStringLiteral("Type 2")});
    run(connection,
        QStringLiteral("INSERT INTO medical_problem (medical_problem_id, patient_id, medical_problem_preset_id, "
                       "start_date) VALUES (?, ?, ?, ?)"),
        {501, 102, 11, milliseconds(2005, 5, 5)});
    // This medication has an end date and the next one has none, so both a finished and an open
    // period exist for patient 100.
    run(connection,
        QStringLiteral("INSERT INTO medication (medication_id, patient_id, medication_preset_id, start_date, "
                       "end_date, notes) VALUES (?, ?, ?, ?, ?, ?)"),
        {510, 100, 60, milliseconds(2009, 3, 4), milliseconds(2009, 5, 6), QVariant()});
    run(connection,
        QStringLiteral("INSERT INTO medication (medication_id, patient_id, medication_preset_id, start_date, "
                       "notes) VALUES (?, ?, ?, ?, ?)"),
        {511, 100, 40, milliseconds(2010, 1, 1), QStringLiteral("When needed")});

    // The values must keep the order of the nineteen columns, each measurement followed by its
    // unit where it has one. 37 and 70 are bound as integers, 5.5 and 175.0 as doubles, and the
    // notes hold a line break.
    run(connection,
        QStringLiteral("INSERT INTO patient_visit (patient_visit_id, patient_id, visit_date, notes, temperature, "
                       "temperature_unit, systolic_blood_pressure, diastolic_blood_pressure, pulse_rate, "
                       "pulse_rate_type, respiratory_rate, pain_level, oxygen_saturation, blood_glucose_level, "
                       "blood_glucose_level_unit, height, height_unit, weight, weight_unit) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        {1000, 100, milliseconds(2010, 6, 15, 14, 5), QStringLiteral("Line one\nLine two"), 37,
         QStringLiteral("Celsius"), 120, 80, 72, QStringLiteral("Regular"), 16, 3, 98, 5.5,
         QStringLiteral("Millimoles Per Litre"), 175.0, QStringLiteral("Centimeter"), 70, QStringLiteral("Kilogram")});
    // Half past midnight local time: in a zone two hours ahead of UTC this moment is still 1
    // January in UTC, so a date formatted in the wrong zone shows the wrong day.
    run(connection,
        QStringLiteral("INSERT INTO patient_visit (patient_visit_id, patient_id, visit_date) VALUES (?, ?, ?)"),
        {1001, 101, milliseconds(2011, 1, 2, 0, 30)});

    // An item names both the patient and the visit, and the two must agree: visit 1000 belongs to
    // patient 100.
    const QString complaint = QStringLiteral("INSERT INTO complaint (complaint_id, patient_id, patient_visit_id, "
                                             "complaint_preset_id, notes) VALUES (?, ?, ?, ?, ?)");
    run(connection, complaint, {2000, 100, 1000, 20, QStringLiteral("Since the morning")});
    run(connection, complaint, {2001, 100, 1000, 21, QVariant()});
    run(connection,
        QStringLiteral("INSERT INTO diagnosis (diagnosis_id, patient_id, patient_visit_id, diagnosis_preset_id) "
                       "VALUES (?, ?, ?, ?)"),
        {2100, 100, 1000, 30});
    // Unlike the other items of the visit, a treatment carries its own text instead of a preset
    // id.
    run(connection,
        QStringLiteral("INSERT INTO treatment (treatment_id, patient_id, patient_visit_id, treatment_description) "
                       "VALUES (?, ?, ?, ?)"),
        {2200, 100, 1000, QStringLiteral("Rest and fluids")});
    run(connection,
        QStringLiteral("INSERT INTO prescription (prescription_id, patient_id, patient_visit_id, "
                       "medicine_preset_id, instruction) VALUES (?, ?, ?, ?, ?)"),
        {2300, 100, 1000, 40, QStringLiteral("Twice a day")});
}

// Creates the database file "data" in folder under the program's database
// key, fills the practice and makes it the reports' database on a main
// computer whose language is English. The connection is the test's own.
inline std::unique_ptr<DatabaseConnection> createPractice(const QString& folder)
{
    const QString path = folder + QStringLiteral("/data");
    // The file must exist with its tables before the connection below opens it, and both calls
    // need the same key, since an encrypted database can't be read with another one.
    DatabaseSchema::create(path, DatabaseCredentials::databaseKey(), SqlCipherDriver::Options());
    auto connection = std::make_unique<DatabaseConnection>(path, DatabaseCredentials::databaseKey());
    fillPractice(*connection);
    // Set only after the practice is filled, so the program's state never points at a half-filled
    // database.
    ApplicationState::connectionURL(path);
    ApplicationState::standaloneMode(true);
    auto settings = std::make_shared<Settings>();
    settings->language = QStringLiteral("English");
    ApplicationState::settings(settings);
    // The caller owns the connection; ApplicationState was given only the path.
    return connection;
}

} // namespace ReportFixture
