/*
 * Queries the database for one report and returns a map of ready-made texts for its template.
 * ReportData::fill finds the report's filler in a table by name, runs it with the locale and a
 * given present time, then adds the labels under "text". The list fillers return hasRows and a
 * list of rows; the visit and profile fillers put their own fields at the top and go through
 * fill() again for their subreports, whose maps are stored under the subreports' names. NULL
 * columns travel as empty optionals up to insert(), which leaves the field out, or put(), which
 * writes an empty cell.
 */
#include "report/ReportData.h"

#include "bean/ApplicationState.h"
#include "database/DatabaseConnection.h"
#include "database/DatabaseStatement.h"
#include "enumeration/ApplicationUtilities.h"
#include "enumeration/BodyMassIndex.h"
#include "enumeration/TextKey.h"
#include "report/PatientsCriterion.h"
#include "report/ReportException.h"
#include "utility/UTF8Control.h"
#include "utility/Utilities.h"
#include "utility/UtilitiesGeneral.h"

#include <QVariantList>

#include <cmath>
#include <functional>

namespace {

using Filler = std::function<QVariantMap(DatabaseConnection&, const QVariantMap&, const QLocale&, const QDateTime&)>;

// The labels the templates use, all looked up for every report so that a
// template can name any of them.
const QList<TextKey>& labelKeys()
{
    // A label that a new template needs must be added here: one that is not listed does not reach
    // the map of texts, not even as the marked placeholder that labels() makes for a missing
    // translation.
    static const QList<TextKey> keys = {
        TextKey::patients,        TextKey::name,
        TextKey::city,            TextKey::mobile,
        TextKey::medicalProblem,  TextKey::patientVisit,
        TextKey::temperature,     TextKey::bloodPressure,
        TextKey::pulseRate,       TextKey::weight,
        TextKey::height,          TextKey::bmi,
        TextKey::respiratoryRate, TextKey::breathsPerMinute,
        TextKey::oxygenSaturation, TextKey::painLevel,
        TextKey::bloodGlucose,    TextKey::note,
        TextKey::patientProfile,  TextKey::age,
        TextKey::years,           TextKey::homeTelephone,
        TextKey::identificationCard, TextKey::address,
        TextKey::complaints,      TextKey::complaint,
        TextKey::diagnoses,       TextKey::diagnosis,
        TextKey::investigations,  TextKey::investigation,
        TextKey::type,            TextKey::date,
        TextKey::treatments,      TextKey::treatment,
        TextKey::prescriptions,   TextKey::medicine,
        TextKey::instruction,     TextKey::medicalProblems,
        TextKey::startDate,       TextKey::endDate,
        TextKey::medications,     TextKey::medication,
        TextKey::allergies,       TextKey::allergy,
    };
    return keys;
}

// Looks up each listed key in the bundle for the locale. Without a bundle, or for a name it lacks,
// the label becomes the name between marks, such as !?city!? for city, so that a gap is visible in
// the report and does not stop it.
QVariantMap labels(const QLocale& locale)
{
    // Reports are made in English whatever the program's language; the
    // English bundle is the program's default one.
    const std::shared_ptr<const TextBundle> bundle =
        locale.language() == QLocale::English ? ApplicationState::defaultTextBundle()
                                              : UTF8Control::bundle(QStringLiteral("text"), locale);
    QVariantMap texts;
    for (const TextKey key : labelKeys()) {
        const QString name = value(key);
        const std::optional<QString> found = bundle ? bundle->find(name) : std::nullopt;
        texts.insert(name, found ? *found : QStringLiteral("!?") + name + QStringLiteral("!?"));
    }
    return texts;
}

// Column readers: none for NULL.
std::optional<QString> text(const DatabaseStatement& statement, int column)
{
    // Testing for NULL before reading keeps a stored empty text apart from no text and, in the two
    // readers below, a stored 0 apart from no number.
    if (statement.isNull(column))
        return std::nullopt;
    return statement.columnText(column);
}
std::optional<qint64> integer(const DatabaseStatement& statement, int column)
{
    if (statement.isNull(column))
        return std::nullopt;
    return statement.columnInt64(column);
}
std::optional<double> real(const DatabaseStatement& statement, int column)
{
    if (statement.isNull(column))
        return std::nullopt;
    return statement.columnDouble(column);
}
std::optional<QDateTime> date(const DatabaseStatement& statement, int column)
{
    // Dates are stored as milliseconds since the epoch; a NULL is handed on as an empty optional,
    // not as the epoch itself.
    return Utilities::fromEpochMilliseconds(integer(statement, column));
}

// A value of the report itself: left out when missing, so that its line
// shows the bare label.
std::optional<QString> formattedDate(const std::optional<QDateTime>& value, const QLocale& locale);

// Counts an empty text as missing, so a template can go by the key alone: if it is there, it has
// something to show.
void insert(QVariantMap& map, const QString& key, const std::optional<QString>& value)
{
    if (value && !value->isEmpty())
        map.insert(key, *value);
}

// A cell of a subreport's row: always present, empty when missing. A
// template looks a name up through the enclosing sections, so a cell left
// out would show the main report's value of the same name (the visit's note
// in place of a complaint's).
void put(QVariantMap& row, const QString& key, const std::optional<QString>& value)
{
    row.insert(key, value ? *value : QStringLiteral(""));
}

std::optional<QString> formattedDate(const std::optional<QDateTime>& value, const QLocale& locale)
{
    if (!value)
        return std::nullopt;
    return ReportData::formatDate(*value, locale);
}

// A missing or null parameter gives no id, which is allowed; a value that does not convert stops
// the report. The text "12" is thus read as 12, while "12a" throws.
std::optional<qint64> idParameter(const QVariantMap& parameters, const QString& name)
{
    const QVariant value = parameters.value(name);
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    bool valid = false;
    const qint64 id = value.toLongLong(&valid);
    if (!valid)
        throw ReportException(QStringLiteral("The report parameter %1 is not a whole number").arg(name));
    return id;
}

// With no id, NULL is bound. In SQL a comparison "= NULL" is never true, so the query gives no
// rows and the report comes out empty instead of showing other patients' data.
void bindId(DatabaseStatement& statement, int index, const std::optional<qint64>& id)
{
    if (id)
        statement.bindInt64(index, *id);
    else
        statement.bindNull(index);
}

// Heights and blood glucose are stored as single-precision numbers: shown
// with the digits that precision holds, without trailing zeros.
QString number(double value)
{
    // 1.65 kept in single precision comes back as 1.64999998 and is shown as 1.65. The decimal
    // sign is a point whatever the locale, and from 10000000 on the form turns to an exponent,
    // 1e+07.
    return QString::number(value, 'g', 7);
}

// A stored unit or type word in the report's language; a word that is no
// English text of the program is shown as stored.
QString unitWord(const QString& word, const QLocale& locale)
{
    const std::optional<QString> localized = ApplicationUtilities::localizedTextForReport(word, locale);
    return localized ? *localized : word;
}

// "value unit", or the value alone when no unit is stored.
std::optional<QString> withUnit(const std::optional<QString>& value, const std::optional<QString>& unit,
                                const QLocale& locale)
{
    if (!value)
        return std::nullopt;
    // An empty unit is treated like a missing one, so that no blank trails the value. A unit
    // without a value was already dropped above, since it says nothing alone.
    if (!unit || unit->isEmpty())
        return *value;
    return *value + QLatin1Char(' ') + unitWord(*unit, locale);
}

std::optional<QString> integerText(const std::optional<qint64>& value)
{
    return value ? std::optional<QString>(QString::number(*value)) : std::nullopt;
}
std::optional<QString> realText(const std::optional<double>& value)
{
    return value ? std::optional<QString>(number(*value)) : std::nullopt;
}

QVariantMap section(const QVariantList& rows)
{
    // hasRows repeats what the list could tell, so that a template can test once, outside the part
    // repeated for each row, whether there is anything to show.
    QVariantMap data;
    data.insert(QStringLiteral("hasRows"), !rows.isEmpty());
    data.insert(QStringLiteral("rows"), rows);
    return data;
}

// The subreports of the visit and of the profile: one row per item.

QVariantMap presetItems(DatabaseConnection& connection, const QString& sql, const std::optional<qint64>& id)
{
    // The caller's SQL must give the name in column 0 and the notes in column 1, and hold a single
    // placeholder for the id.
    DatabaseStatement statement(connection, sql);
    bindId(statement, 1, id);
    QVariantList rows;
    while (statement.step()) {
        QVariantMap row;
        put(row, QStringLiteral("name"), text(statement, 0));
        put(row, QStringLiteral("notes"), text(statement, 1));
        rows.append(row);
    }
    return section(rows);
}

// The inner join leaves out a complaint whose preset does not exist. Ordering by name and then by
// key keeps equal names in the same order from one run to the next.
QVariantMap complaints(DatabaseConnection& connection, const QVariantMap& parameters, const QLocale&, const QDateTime&)
{
    return presetItems(connection,
                       QStringLiteral("SELECT preset.name, complaint.notes FROM complaint "
                                      "JOIN preset ON preset.preset_id = complaint.complaint_preset_id "
                                      "WHERE complaint.patient_visit_id = ? "
                                      "ORDER BY preset.name, complaint.complaint_id"),
                       idParameter(parameters, QStringLiteral("patient_visit_id")));
}

// Same form as complaints(), on the diagnosis table; the query is laid out to suit presetItems(),
// name first and notes second.
QVariantMap diagnoses(DatabaseConnection& connection, const QVariantMap& parameters, const QLocale&, const QDateTime&)
{
    return presetItems(connection,
                       QStringLiteral("SELECT preset.name, diagnosis.notes FROM diagnosis "
                                      "JOIN preset ON preset.preset_id = diagnosis.diagnosis_preset_id "
                                      "WHERE diagnosis.patient_visit_id = ? "
                                      "ORDER BY preset.name, diagnosis.diagnosis_id"),
                       idParameter(parameters, QStringLiteral("patient_visit_id")));
}

// An investigation carries its own name, so no preset is joined. Rows run from the oldest to the
// newest, the key deciding between equal dates.
QVariantMap investigations(DatabaseConnection& connection, const QVariantMap& parameters, const QLocale& locale,
                           const QDateTime&)
{
    DatabaseStatement statement(connection,
                                QStringLiteral("SELECT name, investigation_type, creation_date, notes "
                                               "FROM investigation WHERE patient_visit_id = ? "
                                               "ORDER BY creation_date, investigation_id"));
    bindId(statement, 1, idParameter(parameters, QStringLiteral("patient_visit_id")));
    QVariantList rows;
    while (statement.step()) {
        QVariantMap row;
        put(row, QStringLiteral("name"), text(statement, 0));
        put(row, QStringLiteral("type"), text(statement, 1));
        put(row, QStringLiteral("date"), formattedDate(date(statement, 2), locale));
        put(row, QStringLiteral("notes"), text(statement, 3));
        rows.append(row);
    }
    return section(rows);
}

QVariantMap treatments(DatabaseConnection& connection, const QVariantMap& parameters, const QLocale&, const QDateTime&)
{
    // The treatments have no order of their own: the table's, by key.
    DatabaseStatement statement(connection, QStringLiteral("SELECT treatment_description FROM treatment "
                                                           "WHERE patient_visit_id = ? ORDER BY treatment_id"));
    bindId(statement, 1, idParameter(parameters, QStringLiteral("patient_visit_id")));
    QVariantList rows;
    while (statement.step()) {
        QVariantMap row;
        put(row, QStringLiteral("description"), text(statement, 0));
        rows.append(row);
    }
    return section(rows);
}

// The left join keeps a prescription without a matching medicine; its medicine cell is then empty.
// Rows are grouped by the medicine's preset id, not sorted by its name.
QVariantMap prescriptions(DatabaseConnection& connection, const QVariantMap& parameters, const QLocale&,
                          const QDateTime&)
{
    DatabaseStatement statement(connection,
                                QStringLiteral("SELECT preset.name, prescription.instruction, prescription.notes "
                                               "FROM prescription "
                                               "LEFT JOIN preset ON preset.preset_id = prescription.medicine_preset_id "
                                               "WHERE prescription.patient_visit_id = ? "
                                               "ORDER BY prescription.medicine_preset_id, prescription.prescription_id"));
    bindId(statement, 1, idParameter(parameters, QStringLiteral("patient_visit_id")));
    QVariantList rows;
    while (statement.step()) {
        QVariantMap row;
        put(row, QStringLiteral("medicine"), text(statement, 0));
        put(row, QStringLiteral("instruction"), text(statement, 1));
        put(row, QStringLiteral("notes"), text(statement, 2));
        rows.append(row);
    }
    return section(rows);
}

// Medical problems, medications and allergies share one form: the preset's
// name, the start and end dates and the note, newest start first.
QVariantMap profileItems(DatabaseConnection& connection, const QString& table, const QString& presetColumn,
                         const QString& keyColumn, const QVariantMap& parameters, const QLocale& locale)
{
    // Table and column names come from the fixed list below, never from input.
    DatabaseStatement statement(connection,
                                QStringLiteral("SELECT preset.name, item.start_date, item.end_date, item.notes "
                                               "FROM %1 item JOIN preset ON preset.preset_id = item.%2 "
                                               "WHERE item.patient_id = ? "
                                               "ORDER BY item.start_date DESC, item.%3")
                                    .arg(table, presetColumn, keyColumn));
    // These lists belong to the patient, so the id is patient_id, where the visit's lists use
    // patient_visit_id. Without that parameter the list is empty, see bindId().
    bindId(statement, 1, idParameter(parameters, QStringLiteral("patient_id")));
    QVariantList rows;
    while (statement.step()) {
        QVariantMap row;
        put(row, QStringLiteral("name"), text(statement, 0));
        put(row, QStringLiteral("startDate"), formattedDate(date(statement, 1), locale));
        // An item without an end date keeps its row, with an empty cell.
        put(row, QStringLiteral("endDate"), formattedDate(date(statement, 2), locale));
        put(row, QStringLiteral("notes"), text(statement, 3));
        rows.append(row);
    }
    return section(rows);
}

// Supplies the names that profileItems() puts into the SQL text: table, preset column and key
// column. Names cannot be bound as values, so they must stay literals here and in the two
// functions below.
QVariantMap medicalProblems(DatabaseConnection& connection, const QVariantMap& parameters, const QLocale& locale,
                            const QDateTime&)
{
    return profileItems(connection, QStringLiteral("medical_problem"), QStringLiteral("medical_problem_preset_id"),
                        QStringLiteral("medical_problem_id"), parameters, locale);
}

QVariantMap medications(DatabaseConnection& connection, const QVariantMap& parameters, const QLocale& locale,
                        const QDateTime&)
{
    return profileItems(connection, QStringLiteral("medication"), QStringLiteral("medication_preset_id"),
                        QStringLiteral("medication_id"), parameters, locale);
}

QVariantMap allergies(DatabaseConnection& connection, const QVariantMap& parameters, const QLocale& locale,
                      const QDateTime&)
{
    return profileItems(connection, QStringLiteral("allergy"), QStringLiteral("allergy_preset_id"),
                        QStringLiteral("allergy_id"), parameters, locale);
}

// The patients list.

// The criterion of a filter: its own text when the peer sent one (read for
// its meaning), else the one the report builds from the chosen id, else none.
PatientsCriterion patientsCriterion(const QVariantMap& parameters, const QString& criterionName,
                                    const QString& idName, const QStringList& allowedColumns)
{
    // A criterion text that is present wins over the id, even when blank: a blank text together
    // with a city id of 12 sets no condition on the city.
    const QVariant criterion = parameters.value(criterionName);
    if (criterion.isValid() && !criterion.isNull())
        return PatientsCriterion::parse(criterion.toString(), allowedColumns);
    if (const std::optional<qint64> id = idParameter(parameters, idName)) {
        // The id applies to every allowed column, joined by OR: a medical problem id of 5 finds
        // patients with that problem or with that diagnosis. forId() covers one column alone, so
        // the list is built here.
        PatientsCriterion built;
        for (const QString& column : allowedColumns)
            built.alternatives.append(PatientsCriterion::Alternative{column, {*id}});
        return built;
    }
    return PatientsCriterion();
}

// " AND (column IN (?, ?) OR ...)" with the ids appended to bound, in order.
QString criterionSql(const PatientsCriterion& criterion, QList<qint64>& boundIds)
{
    if (criterion.isEmpty())
        return QString();
    // Doubles as the list of what may be filtered: a column reaches the SQL only as a value of
    // this table, qualified with the table name that the query in patients() uses.
    static const QHash<QString, QString> qualifiedColumns = {
        {QStringLiteral("city_preset_id"), QStringLiteral("patient.city_preset_id")},
        {QStringLiteral("medical_problem_preset_id"), QStringLiteral("medical_problem.medical_problem_preset_id")},
        {QStringLiteral("diagnosis_preset_id"), QStringLiteral("diagnosis.diagnosis_preset_id")},
    };
    QStringList alternatives;
    for (const PatientsCriterion::Alternative& alternative : criterion.alternatives) {
        const QString column = qualifiedColumns.value(alternative.column);
        if (column.isEmpty())
            throw ReportException(QStringLiteral("The patients report cannot filter by %1").arg(alternative.column));
        QStringList placeholders;
        // Placeholders and ids grow together, so the question marks and the appended ids stay in
        // the same order. Ids 12 and 13 for the city give " AND (patient.city_preset_id IN (?,
        // ?))" and append 12 and 13.
        for (const qint64 id : alternative.ids) {
            placeholders.append(QStringLiteral("?"));
            boundIds.append(id);
        }
        alternatives.append(column + QStringLiteral(" IN (") + placeholders.join(QStringLiteral(", "))
                            + QLatin1Char(')'));
    }
    return QStringLiteral(" AND (") + alternatives.join(QStringLiteral(" OR ")) + QLatin1Char(')');
}

// Builds the filter from two criteria that must both hold, each an OR within itself. Without
// conditions the query lists all patients, the left joins keeping those without a city, problem or
// diagnosis.
QVariantMap patients(DatabaseConnection& connection, const QVariantMap& parameters, const QLocale&, const QDateTime&)
{
    const PatientsCriterion city =
        patientsCriterion(parameters, QStringLiteral("city_dynamic_criterion"), QStringLiteral("city_preset_id"),
                          {QStringLiteral("city_preset_id")});
    const PatientsCriterion medicalProblem = patientsCriterion(
        parameters, QStringLiteral("medical_problem_preset_id_dynamic_criterion"),
        QStringLiteral("medical_problem_preset_id"),
        {QStringLiteral("medical_problem_preset_id"), QStringLiteral("diagnosis_preset_id")});

    // One after the other: the ids are bound in the order of the text.
    QList<qint64> boundIds;
    const QString cityCondition = criterionSql(city, boundIds);
    const QString medicalProblemCondition = criterionSql(medicalProblem, boundIds);
    // A row shows the patient's name, city and mobile and one medical
    // problem, or a diagnosis when the row has no medical problem: the joins
    // give a row for each pair of the two, so the rows are made distinct
    // over what they show. The patient's key is among the distinct columns
    // so that two patients who share name, city and mobile stay two rows;
    // it is not shown.
    const QString sql =
        QStringLiteral("SELECT DISTINCT patient.patient_id, patient.name, patient.city_preset_id, patient.mobile, "
                       "city.name, COALESCE(problem.name, diagnosed.name) AS shown_problem "
                       "FROM patient "
                       "LEFT JOIN diagnosis ON diagnosis.patient_id = patient.patient_id "
                       "LEFT JOIN medical_problem ON medical_problem.patient_id = patient.patient_id "
                       "LEFT JOIN preset city ON city.preset_id = patient.city_preset_id "
                       "LEFT JOIN preset problem ON problem.preset_id = medical_problem.medical_problem_preset_id "
                       "LEFT JOIN preset diagnosed ON diagnosed.preset_id = diagnosis.diagnosis_preset_id "
                       "WHERE patient.patient_id IS NOT NULL")
        + cityCondition + medicalProblemCondition
        + QStringLiteral(" ORDER BY patient.city_preset_id, patient.name, patient.patient_id, shown_problem");
    // A patient with 2 medical problems and 3 diagnoses is joined to 6 rows; COALESCE shows the
    // problem in each of them, so DISTINCT leaves 2, given two different problem names.
    DatabaseStatement statement(connection, sql);
    // Placeholders are counted from 1, the list from 0. Each criterion text is limited to
    // maximumIds, 400, so the two together bind at most 800.
    for (int index = 0; index < boundIds.size(); ++index)
        statement.bindInt64(index + 1, boundIds.at(index));

    QVariantList rows;
    while (statement.step()) {
        // Columns 0 and 2, the keys of patient and city, serve DISTINCT and the order and are not
        // shown, hence the gaps in the indices below.
        QVariantMap row;
        put(row, QStringLiteral("name"), text(statement, 1));
        put(row, QStringLiteral("cityName"), text(statement, 4));
        put(row, QStringLiteral("mobile"), text(statement, 3));
        put(row, QStringLiteral("medicalProblem"), text(statement, 5));
        rows.append(row);
    }
    return section(rows);
}

// Goes through fill() again by name, one level deep, since the fillers of subreports add none
// themselves. The parameters and now are passed on unchanged, so the subreports share the main
// report's id, locale and moment.
void addSubreports(QVariantMap& data, const QString& reportName, DatabaseConnection& connection,
                   const QVariantMap& parameters, const QDateTime& now)
{
    for (const QString& subreport : ReportData::subreportNames(reportName)) {
        QVariantMap subreportData = ReportData::fill(subreport, connection, parameters, now);
        // The labels are the main report's; the subreport needs no copy.
        subreportData.remove(QStringLiteral("text"));
        // Stored under the subreport's own name, so data["Complaints"] holds the hasRows and rows
        // of the complaints.
        data.insert(subreport, subreportData);
    }
}

// Reads the visit's row into single fields, then adds the subreports. The column numbers below
// follow the SELECT list, so a column added in its middle shifts those after it.
QVariantMap patientVisit(DatabaseConnection& connection, const QVariantMap& parameters, const QLocale& locale,
                         const QDateTime& now)
{
    DatabaseStatement statement(
        connection,
        QStringLiteral("SELECT patient.name, patient.birth_date, visit.visit_date, visit.notes, "
                       "visit.temperature, visit.temperature_unit, visit.systolic_blood_pressure, "
                       "visit.diastolic_blood_pressure, visit.pulse_rate, visit.pulse_rate_type, visit.weight, "
                       "visit.weight_unit, visit.height, visit.height_unit, visit.respiratory_rate, "
                       "visit.oxygen_saturation, visit.pain_level, visit.blood_glucose_level, "
                       "visit.blood_glucose_level_unit "
                       "FROM patient_visit visit JOIN patient ON patient.patient_id = visit.patient_id "
                       "WHERE visit.patient_visit_id = ?"));
    bindId(statement, 1, idParameter(parameters, QStringLiteral("patient_visit_id")));
    QVariantMap data;
    // No such visit, or no id given: the map says only that there is nothing to show and gets no
    // subreports; fill() still adds the labels.
    if (!statement.step()) {
        data.insert(QStringLiteral("hasRows"), false);
        return data;
    }
    data.insert(QStringLiteral("hasRows"), true);
    insert(data, QStringLiteral("patientName"), text(statement, 0));
    // The age is that at the moment of the report, not on the day of the visit.
    if (const std::optional<int> age = ReportData::ageInYears(date(statement, 1), now))
        data.insert(QStringLiteral("age"), QString::number(*age));
    if (const std::optional<QDateTime> visitDate = date(statement, 2))
        data.insert(QStringLiteral("visitDate"), ReportData::formatDateTime(*visitDate, locale));
    insert(data, QStringLiteral("notes"), text(statement, 3));

    insert(data, QStringLiteral("temperature"),
           withUnit(integerText(integer(statement, 4)), text(statement, 5), locale));
    const std::optional<qint64> systolic = integer(statement, 6);
    const std::optional<qint64> diastolic = integer(statement, 7);
    // Shown as a pair such as 120/80; half a reading is left out.
    if (systolic && diastolic)
        data.insert(QStringLiteral("bloodPressure"), QStringLiteral("%1/%2").arg(*systolic).arg(*diastolic));
    insert(data, QStringLiteral("pulseRate"), withUnit(integerText(integer(statement, 8)), text(statement, 9), locale));

    // Kept in variables because they serve twice, for their own lines and for the body mass index.
    const std::optional<qint64> weight = integer(statement, 10);
    const std::optional<QString> weightUnit = text(statement, 11);
    const std::optional<double> height = real(statement, 12);
    const std::optional<QString> heightUnit = text(statement, 13);
    insert(data, QStringLiteral("weight"), withUnit(integerText(weight), weightUnit, locale));
    insert(data, QStringLiteral("height"), withUnit(realText(height), heightUnit, locale));
    // The index needs both measures. Their units go in as stored, not in the translated form that
    // withUnit() shows.
    if (weight && height) {
        const std::optional<double> bmi = ApplicationUtilities::calculateBMI(
            static_cast<qint32>(*weight), weightUnit, height, heightUnit);
        // An infinite or undefined result is left out like a missing one; otherwise one decimal is
        // shown, 22.857 as 22.9.
        if (bmi && std::isfinite(*bmi))
            data.insert(QStringLiteral("bmi"), QString::asprintf("%.1f", *bmi));
    }
    if (const std::optional<qint64> respiratoryRate = integer(statement, 14))
        data.insert(QStringLiteral("respiratoryRate"), QString::number(*respiratoryRate));
    if (const std::optional<qint64> oxygenSaturation = integer(statement, 15))
        data.insert(QStringLiteral("oxygenSaturation"), QString::number(*oxygenSaturation) + QStringLiteral(" %"));
    insert(data, QStringLiteral("painLevel"), integerText(integer(statement, 16)));
    insert(data, QStringLiteral("bloodGlucose"),
           withUnit(realText(real(statement, 17)), text(statement, 18), locale));
    // The row has been read in full. The statement is reset before the subreports run theirs on
    // the same connection, so nothing may be read from it after this line.
    statement.reset();

    addSubreports(data, QStringLiteral("PatientVisit"), connection, parameters, now);
    return data;
}

// Works like patientVisit(), for a patient. The left join keeps the profile of a patient without a
// city, whose city field is then left out.
QVariantMap patientProfile(DatabaseConnection& connection, const QVariantMap& parameters, const QLocale&,
                           const QDateTime& now)
{
    DatabaseStatement statement(
        connection,
        QStringLiteral("SELECT patient.name, patient.birth_date, patient.telephone, patient.mobile, "
                       "patient.identification_card, city.name, patient.address, patient.notes "
                       "FROM patient LEFT JOIN preset city ON city.preset_id = patient.city_preset_id "
                       "WHERE patient.patient_id = ?"));
    bindId(statement, 1, idParameter(parameters, QStringLiteral("patient_id")));
    QVariantMap data;
    if (!statement.step()) {
        data.insert(QStringLiteral("hasRows"), false);
        return data;
    }
    data.insert(QStringLiteral("hasRows"), true);
    // The rows of the subreports have a name of their own; put() writes it even when empty, so the
    // patient's name does not show through there.
    insert(data, QStringLiteral("name"), text(statement, 0));
    if (const std::optional<int> age = ReportData::ageInYears(date(statement, 1), now))
        data.insert(QStringLiteral("age"), QString::number(*age));
    insert(data, QStringLiteral("telephone"), text(statement, 2));
    insert(data, QStringLiteral("mobile"), text(statement, 3));
    insert(data, QStringLiteral("identificationCard"), text(statement, 4));
    insert(data, QStringLiteral("city"), text(statement, 5));
    insert(data, QStringLiteral("address"), text(statement, 6));
    insert(data, QStringLiteral("notes"), text(statement, 7));
    statement.reset();

    addSubreports(data, QStringLiteral("PatientProfile"), connection, parameters, now);
    return data;
}

// The keys must agree with reportNames(). Subreports are in the table too, so that addSubreports()
// can run them through fill() and a caller can ask for one alone.
const QHash<QString, Filler>& fillers()
{
    static const QHash<QString, Filler> table = {
        {QStringLiteral("Patients"), patients},
        {QStringLiteral("PatientVisit"), patientVisit},
        {QStringLiteral("PatientProfile"), patientProfile},
        {QStringLiteral("Complaints"), complaints},
        {QStringLiteral("Diagnoses"), diagnoses},
        {QStringLiteral("Investigations"), investigations},
        {QStringLiteral("Treatments"), treatments},
        {QStringLiteral("Prescriptions"), prescriptions},
        {QStringLiteral("MedicalProblems"), medicalProblems},
        {QStringLiteral("Medications"), medications},
        {QStringLiteral("Allergies"), allergies},
    };
    return table;
}

} // namespace

namespace ReportData {

QStringList reportNames()
{
    // The order matters: the three main reports come first, and isSubreport() counts on it.
    return {QStringLiteral("Patients"),       QStringLiteral("PatientVisit"),    QStringLiteral("PatientProfile"),
            QStringLiteral("Complaints"),     QStringLiteral("Diagnoses"),       QStringLiteral("Investigations"),
            QStringLiteral("Treatments"),     QStringLiteral("Prescriptions"),   QStringLiteral("MedicalProblems"),
            QStringLiteral("Medications"),    QStringLiteral("Allergies")};
}

bool isSubreport(const QString& reportName)
{
    // An unknown name has index -1 and so counts as no subreport; Complaints, at index 3, is the
    // first that does count.
    return reportNames().indexOf(reportName) >= 3;
}

QStringList subreportNames(const QString& reportName)
{
    if (reportName == QLatin1String("PatientVisit"))
        return {QStringLiteral("Complaints"), QStringLiteral("Diagnoses"), QStringLiteral("Investigations"),
                QStringLiteral("Treatments"), QStringLiteral("Prescriptions")};
    if (reportName == QLatin1String("PatientProfile"))
        return {QStringLiteral("MedicalProblems"), QStringLiteral("Medications"), QStringLiteral("Allergies")};
    // Other names, unknown ones included, give an empty list and no error.
    return {};
}

QVariantMap fill(const QString& reportName, DatabaseConnection& connection, const QVariantMap& parameters,
                 const QDateTime& now)
{
    // The table is a shared static, so the iterator stays valid during the call. An unknown name
    // fails here, before a query runs.
    const auto filler = fillers().constFind(reportName);
    if (filler == fillers().constEnd())
        throw ReportException(QStringLiteral("There is no report template named %1").arg(reportName));
    const QVariant localeValue = parameters.value(QStringLiteral("REPORT_LOCALE"));
    // An absent locale, or a value that cannot be turned into one, means English.
    const QLocale locale = localeValue.canConvert<QLocale>() ? localeValue.value<QLocale>() : QLocale(QLocale::English);
    QVariantMap data = (*filler)(connection, parameters, locale, now);
    // Added last, under a name the fillers must not use themselves, since the map's insert() would
    // replace their value.
    data.insert(QStringLiteral("text"), labels(locale));
    return data;
}

std::optional<int> ageInYears(const std::optional<QDateTime>& birthDate, const QDateTime& now)
{
    // A missing or invalid date, or a birth date after now, gives no age; a birth at exactly this
    // moment is accepted.
    if (!birthDate || !birthDate->isValid() || !now.isValid() || *birthDate > now)
        return std::nullopt;
    return Utilities::yearsBetween(*birthDate, now);
}

// The pattern is fixed, day before month: 5 March 2024 is 5/3/2024, and the locale affects how the
// digits are written. The day is that of the computer's time zone: 23:30 UTC on 5 March is already
// 6/3/2024 two hours further east.
QString formatDate(const QDateTime& date, const QLocale& locale)
{
    return locale.toString(date.toLocalTime(), QStringLiteral("d/M/yyyy"));
}

// The AP in the pattern makes the hours run from 1 to 12: in English 14:05 gives 2:05 PM and five
// past midnight 12:05 AM. The locale supplies the words for the two halves of the day.
QString formatDateTime(const QDateTime& date, const QLocale& locale)
{
    return locale.toString(date.toLocalTime(), QStringLiteral("d/M/yyyy h:mm AP"));
}

} // namespace ReportData
