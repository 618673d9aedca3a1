/*
 * Fills a new database with invented patients, visits and the rows that belong to them. Values
 * derive from the seed, a kind of row and an index: Facts calculates names, mobiles and patient
 * keys without reading the database, Dice draws the other attributes, and KeySequence spreads
 * primary keys over the 64-bit range. generate() checks the size, opens the database and runs a
 * Writer, which loads presets, then patients, then visits, because later stages use the keys of
 * earlier ones, and builds the indexes last. The size is stored beside the database, so that a
 * reader can construct matching Facts.
 */
#include "PracticeGenerator.h"

#include "database/DatabaseConnection.h"
#include "database/DatabaseStatement.h"
#include "database/DatabaseTransaction.h"
#include "database/SearchIndex.h"
#include "database/SpringConfiguration.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QSet>
#include <QStringList>
#include <QTimeZone>

#include <algorithm>
#include <array>
#include <limits>
#include <stdexcept>

namespace Practice {

namespace {

// Supplies three of the four words of a name. The entries are distinct and contain no space, which
// the uniqueness of names and the word split in givenNames() depend on. The length is a factor of
// nameCombinations.
const std::array<const char*, 64> firstNames = {
    "Ahmed",   "Mohamed", "Mahmoud", "Omar",    "Ali",     "Hassan",  "Hussein", "Khaled",  "Mostafa", "Youssef",
    "Ibrahim", "Tarek",   "Amr",     "Karim",   "Hany",    "Sherif",  "Walid",   "Adel",    "Samir",   "Nabil",
    "Fathy",   "Gamal",   "Kamal",   "Magdy",   "Ramy",    "Sameh",   "Tamer",   "Wael",    "Yasser",  "Ziad",
    "Bassem",  "Emad",    "Fady",    "Hatem",   "Islam",   "Medhat",  "Nader",   "Osama",   "Raouf",   "Saad",
    "Fatma",   "Mona",    "Huda",    "Sara",    "Nour",    "Mariam",  "Aya",     "Dina",    "Eman",    "Ghada",
    "Hala",    "Iman",    "Laila",   "Mai",     "Nadia",   "Omnia",   "Rania",   "Salma",   "Samia",   "Yasmin",
    "Zeinab",  "Amal",    "Basma",   "Doaa",
};

// familyName() uses each root twice, plain and with a prefix, so 64 entries give 128 family names.
// Another length would need matching changes there, in patientName() and in nameCombinations.
const std::array<const char*, 64> familyRoots = {
    "Hassan",  "Said",    "Mansour", "Nasser",  "Farouk",  "Sabry",   "Shawky",  "Ragab",   "Zaki",    "Fouad",
    "Helmy",   "Lotfy",   "Mekky",   "Naguib",  "Radwan",  "Salem",   "Taha",    "Wahba",   "Yousry",  "Zaher",
    "Abbas",   "Badawi",  "Darwish", "Eid",     "Fahmy",   "Ghoneim", "Hamdy",   "Imam",    "Kassem",  "Labib",
    "Mahfouz", "Nassar",  "Osman",   "Qasim",   "Rashed",  "Shafik",  "Tawfik",  "Wasfy",   "Yassin",  "Zidan",
    "Amer",    "Bakr",    "Dawood",  "Ezzat",   "Fawzy",   "Gaber",   "Hafez",   "Ismail",  "Khalil",  "Maher",
    "Nour",    "Omran",   "Ramzy",   "Sakr",    "Tolba",   "Wafik",   "Younis",  "Zayed",   "Aziz",    "Bishara",
    "Dessouky", "Elwan",  "Fikry",   "Gomaa",
};

// Three given names with 64 choices each and 128 family names make 33,554,432 combinations, which
// is also the largest number of patients Facts accepts. As a power of two it lets patientName()
// reduce with a bit mask.
constexpr qint64 nameCombinations = 64LL * 64 * 64 * 128; // 2^25
// Multiplying the index by a number that shares no factor with the space reaches each value once
// before any repeats, so neighbouring patients get unlike names and no two get the same. The
// largest product, about 8.9 * 10^16, fits into qint64.
constexpr qint64 nameStride = 2654435761LL;                // odd: a bijection modulo 2^25
constexpr qint64 mobileSpace = 1000000000LL;
// A power of 3 shares no factor with a power of 10, so the mobiles stay distinct for up to 10^9
// indexes, far more than the allowed number of patients.
constexpr qint64 mobileStride = 387420489LL;             // 3^18: coprime with 10^9
constexpr qint64 identificationSpace = 10000000000000LL;
constexpr qint64 identificationStride = 129140163LL; // 3^17: coprime with 10^13

// The day of the practice's "now", so that the same size gives the same file.
const QDate today(2016, 5, 1);
// Serves as the bound for a random time within a day. Steps from one day to another go through
// Midnights instead.
constexpr qint64 dayMilliseconds = 86400000LL;
// Rows of all tables per transaction. The limit is tested between patients or visits, not within
// one, so a batch can run over a little: a visit writes at most 10 rows, which makes 40,009 the
// most.
constexpr qint64 batchRows = 40000;

// The SplitMix64 step. Each operation can be reversed, so different inputs give different outputs,
// and inputs that differ by 1, as indexes do, come out looking unrelated. The unsigned arithmetic
// is meant to wrap.
quint64 mix(quint64 value)
{
    value += 0x9e3779b97f4a7c15ULL;
    value = (value ^ (value >> 30)) * 0xbf58476d1ce4e5b9ULL;
    value = (value ^ (value >> 27)) * 0x94d049bb133111ebULL;
    return value ^ (value >> 31);
}

// The attributes of entity index of a kind, each its own stream of values.
class Dice {
public:
    // Kind and index are mixed before the seed joins them, so patient 7 and visit 7 start from
    // unrelated states, and an entity can be drawn without drawing those before it.
    Dice(quint64 seed, quint64 kind, quint64 index)
        : m_state(mix(seed ^ mix(kind * 0x100000001b3ULL ^ index)))
    {
    }
    // Each call moves the stream on by one. Adding, removing or reordering a draw therefore
    // changes the later draws of the same entity, while the streams of other entities stay as they
    // are.
    quint64 next()
    {
        m_state = mix(m_state);
        return m_state;
    }
    // 0 .. bound - 1
    qint64 below(qint64 bound) { return static_cast<qint64>(next() % static_cast<quint64>(bound)); }
    // below(100) gives 0 to 99, so a percent of 30 succeeds for 0 to 29.
    bool chance(int percent) { return below(100) < percent; }

private:
    quint64 m_state;
};

// Rising keys over the whole range: the capacity-th part of the range for
// each index, somewhere inside it. Never 0 or -1.
class KeySequence {
public:
    // The capacity must be at least the number of keys taken: beyond it index * m_step wraps
    // around and parts of the range are used again. A capacity of 0 is raised to 1 to avoid a
    // division by zero.
    KeySequence(quint64 seed, quint64 kind, qint64 capacity)
        : m_seed(seed)
        , m_kind(kind)
        , m_step(std::numeric_limits<quint64>::max() / static_cast<quint64>(std::max<qint64>(capacity, 1)))
    {
    }
    // The offset stays below m_step, so each index keeps to its own part and the order of the
    // indexes is kept. Flipping the top bit turns unsigned order into signed order: raw 0 becomes
    // the smallest qint64 and raw 2^63 becomes 0. With a capacity of 4, index 0 falls into the
    // lowest quarter of the signed range and index 3 into the highest.
    qint64 at(qint64 index) const
    {
        const quint64 offset = mix(m_seed ^ (m_kind << 56) ^ static_cast<quint64>(index)) % m_step;
        const quint64 raw = static_cast<quint64>(index) * m_step + offset;
        qint64 key = static_cast<qint64>(raw ^ 0x8000000000000000ULL);
        // Subtracting 2 moves both values past the excluded pair: 0 becomes -2 and -1 becomes -3.
        // Subtracting 1 would turn 0 into -1.
        if (key == 0 || key == -1)
            key -= 2;
        return key;
    }
    qint64 next() { return at(m_used++); }
    qint64 used() const { return m_used; }

private:
    quint64 m_seed;
    quint64 m_kind;
    quint64 m_step;
    qint64 m_used = 0;
};

// The numbers go into the hashes of Dice and KeySequence, so a kind inserted in the middle would
// renumber the later ones and change their values and keys. KeySequence shifts the kind into the
// top byte, so it has to stay below 256.
enum Kind : quint64 {
    PatientKind = 1,
    MedicalProblemKind,
    MedicationKind,
    AllergyKind,
    VisitKind,
    ComplaintKind,
    DiagnosisKind,
    TreatmentKind,
    PrescriptionKind,
    InvestigationKind,
    InvestigationFileKind,
    PresetKind,
    BusyKind,
};

// The local midnights of the days a practice uses, worked out once.
class Midnights {
public:
    // The 95 years exceed the longest span asked for, the 90 * 365 days of birth dates. Where
    // clocks change a local day can last 23 or 25 hours, so subtracting a fixed number of
    // milliseconds per day would miss midnight.
    Midnights()
        : m_first(today.addYears(-95))
    {
        for (QDate day = m_first; day <= today; day = day.addDays(1))
            m_milliseconds.append(QDateTime(day, QTime(0, 0)).toMSecsSinceEpoch());
    }
    // The midnight of daysAgo days before today.
    qint64 daysAgo(qint64 days) const
    {
        // The last entry is today, so 0 days ago is the last index and 1 the entry before it. The
        // clamp gives the oldest midnight for a day before the table and today for a negative
        // number of days.
        const qint64 index = std::clamp<qint64>(m_milliseconds.size() - 1 - days, 0, m_milliseconds.size() - 1);
        return m_milliseconds.at(index);
    }

private:
    QDate m_first;
    QList<qint64> m_milliseconds;
};

// Keys of the preset rows by type, filled by writePresets() and drawn from by the later stages. No
// list may be empty by then, because a draw takes the remainder by the list's size.
struct Presets {
    QList<qint64> cities;
    QList<qint64> medicalProblems;
    QList<qint64> allergies;
    QList<qint64> complaints;
    QList<qint64> medicines;
};

// Loads the tables through a connection it only refers to, which must outlive it. An object serves
// one run(): a second would produce the same preset and patient keys again.
class Writer {
public:
    // Each capacity covers the most rows its table can get: two medical problems, two medications
    // and one allergy per patient, and per visit two complaints or prescriptions, one diagnosis,
    // treatment or investigation, and two files. A loop changed to write more needs a larger
    // capacity here. m_facts checks the size before the sequences are built, since members are
    // initialized in the order of their declaration.
    Writer(DatabaseConnection& connection, const Size& size, const std::function<void(const QString&)>& progress)
        : m_connection(connection)
        , m_size(size)
        , m_facts(size)
        , m_progress(progress)
        , m_profileKeys{KeySequence(size.seed, MedicalProblemKind, size.patients * 2),
                        KeySequence(size.seed, MedicationKind, size.patients * 2),
                        KeySequence(size.seed, AllergyKind, size.patients)}
        , m_visitKeys(size.seed, VisitKind, size.visits())
        , m_complaintKeys(size.seed, ComplaintKind, size.visits() * 2)
        , m_diagnosisKeys(size.seed, DiagnosisKind, size.visits())
        , m_treatmentKeys(size.seed, TreatmentKind, size.visits())
        , m_prescriptionKeys(size.seed, PrescriptionKind, size.visits() * 2)
        , m_investigationKeys(size.seed, InvestigationKind, size.visits())
        , m_fileKeys(size.seed, InvestigationFileKind, size.visits() * 2)
    {
    }

    Counts run()
    {
        // Holds the definitions of the dropped indexes, which the loop after the loading executes
        // again.
        const QStringList indexes = dropIndexes();
        writePresets();
        writePatients();
        writeVisits();
        say(QStringLiteral("Building %1 indexes").arg(indexes.size()));
        for (const QString& index : indexes)
            m_connection.execute(index);
        // These come last, when the rows they have to cover are written.
        for (const SearchIndex* index : SearchIndex::all()) {
            say(QStringLiteral("Building the search index %1").arg(index->name()));
            index->rebuild(m_connection);
        }
        return m_counts;
    }

private:
    void say(const QString& line)
    {
        // Calling an empty std::function throws, so this test lets a caller pass none.
        if (m_progress)
            m_progress(line);
    }

    // The indexes are built once, over the loaded tables, instead of row by row.
    QStringList dropIndexes()
    {
        // The list is read to its end before the first drop, because SQLite refuses to drop an
        // index while a query on the same connection is still running. The inner block ends the
        // life of the query's statement.
        QList<QPair<QString, QString>> indexes;
        {
            // The indexes SQLite makes itself for PRIMARY KEY and UNIQUE constraints have NULL in
            // the sql column. They cannot be dropped, so they are left out and stay in place
            // during the load.
            DatabaseStatement statement(m_connection, QStringLiteral("SELECT name, sql FROM sqlite_master "
                                                                     "WHERE type = 'index' AND sql IS NOT NULL"));
            while (statement.step())
                indexes.append({statement.columnText(0), statement.columnText(1)});
        }
        QStringList creations;
        for (const auto& [name, sql] : indexes) {
            m_connection.execute(QStringLiteral("DROP INDEX \"%1\"").arg(name));
            creations.append(sql);
        }
        return creations;
    }

    void writePresets()
    {
        DatabaseTransaction transaction(m_connection);
        DatabaseStatement insert(m_connection, QStringLiteral("INSERT INTO preset (preset_id, preset_type, name, "
                                                              "last_update_date) VALUES (?, ?, ?, ?)"));
        // One sequence serves all five types, so a key is unique among all presets. The calls
        // below take 60 + 200 + 80 + 300 + 500 = 1140 keys, within the capacity of 1200.
        KeySequence keys(m_size.seed, PresetKind, 1200);
        // Numbers the names from 1, such as City 1 to City 60, and collects the keys in the given
        // list. As the sequence is shared, the order and the counts of the calls decide which keys
        // a type gets.
        const auto write = [&](const QString& type, const QString& stem, int count, QList<qint64>& into) {
            for (int index = 1; index <= count; ++index) {
                const qint64 key = keys.next();
                insert.reset();
                insert.bindInt64(1, key);
                insert.bindText(2, type);
                insert.bindText(3, QStringLiteral("%1 %2").arg(stem).arg(index));
                insert.bindInt64(4, m_midnights.daysAgo(900));
                insert.execute();
                into.append(key);
            }
        };
        write(QStringLiteral("City"), QStringLiteral("City"), 60, m_presets.cities);
        write(QStringLiteral("Medical Problem"), QStringLiteral("Medical problem"), 200, m_presets.medicalProblems);
        write(QStringLiteral("Allergy"), QStringLiteral("Allergy"), 80, m_presets.allergies);
        write(QStringLiteral("Complaint"), QStringLiteral("Complaint"), 300, m_presets.complaints);
        write(QStringLiteral("Medicine"), QStringLiteral("Medicine"), 500, m_presets.medicines);
        m_counts.presets = keys.used();
        transaction.commit();
    }

    void writePatients()
    {
        DatabaseStatement patient(m_connection, QStringLiteral(
            "INSERT INTO patient (patient_id, name, telephone, mobile, gender, identification_card, email, "
            "city_preset_id, address, birth_date, marital_status, notes, creation_date, last_update_date) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
        DatabaseStatement medicalProblem(m_connection, QStringLiteral(
            "INSERT INTO medical_problem (medical_problem_id, patient_id, medical_problem_preset_id, start_date, "
            "end_date, notes, last_update_date) VALUES (?, ?, ?, ?, ?, ?, ?)"));
        DatabaseStatement medication(m_connection, QStringLiteral(
            "INSERT INTO medication (medication_id, patient_id, medication_preset_id, start_date, end_date, notes, "
            "last_update_date) VALUES (?, ?, ?, ?, ?, ?, ?)"));
        DatabaseStatement allergy(m_connection, QStringLiteral(
            "INSERT INTO allergy (allergy_id, patient_id, allergy_type, allergy_preset_id, start_date, end_date, "
            "notes, last_update_date) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"));
        const QStringList allergyTypes{QStringLiteral("Medication"), QStringLiteral("Food"),
                                       QStringLiteral("Environment")};
        const QStringList maritalStatuses{QStringLiteral("Single"), QStringLiteral("Married"),
                                          QStringLiteral("Divorced"), QStringLiteral("Widowed")};

        qint64 index = 0;
        while (index < m_size.patients) {
            // Batches avoid a commit for each row and still bound the size of a transaction. A
            // patient and its profile items share one, because the row limit is tested only before
            // the next patient.
            DatabaseTransaction transaction(m_connection);
            for (qint64 rows = 0; index < m_size.patients && rows < batchRows; ++index) {
                Dice dice(m_size.seed, PatientKind, static_cast<quint64>(index));
                // Calculated instead of counted, so that writeVisits() and other users of Facts
                // can refer to this patient without a lookup.
                const qint64 key = m_facts.patientKey(index);
                const bool female = dice.chance(50);
                patient.reset();
                patient.bindInt64(1, key);
                patient.bindText(2, m_facts.patientName(index));
                // An optional column is bound only if its chance succeeds, and otherwise stays as
                // reset() left it. The chance itself is drawn in both cases, the value only on
                // success.
                if (dice.chance(50))
                    patient.bindText(3, QStringLiteral("02%1").arg(dice.below(100000000), 8, 10, QLatin1Char('0')));
                patient.bindText(4, m_facts.patientMobile(index));
                patient.bindText(5, female ? QStringLiteral("Female") : QStringLiteral("Male"));
                if (dice.chance(70)) {
                    // Index 0 gives 12345, written as 20000000012345: a 2 and 13 digits padded
                    // with zeros. The stride shares no factor with the space, so no two patients
                    // get the same number.
                    const qint64 number = (index * identificationStride + 12345) % identificationSpace;
                    patient.bindText(6, QStringLiteral("2%1").arg(number, 13, 10, QLatin1Char('0')));
                }
                if (dice.chance(20))
                    patient.bindText(7, QStringLiteral("patient%1@example.com").arg(index));
                patient.bindInt64(8, m_presets.cities.at(static_cast<int>(dice.below(m_presets.cities.size()))));
                if (dice.chance(40))
                    patient.bindText(9, QStringLiteral("%1 Street %2").arg(dice.below(300)).arg(dice.below(40)));
                patient.bindInt64(10, m_midnights.daysAgo(dice.below(90 * 365)));
                patient.bindText(11, maritalStatuses.at(static_cast<int>(dice.below(maritalStatuses.size()))));
                if (dice.chance(10))
                    patient.bindText(12, QStringLiteral("Prefers morning appointments"));
                // A time within one of the last 3650 days. It serves as the patient's creation and
                // last update, and as the last update of the profile items.
                const qint64 created = m_midnights.daysAgo(dice.below(10 * 365)) + dice.below(dayMilliseconds);
                patient.bindInt64(13, created);
                patient.bindInt64(14, created);
                patient.execute();
                ++m_counts.patients;
                ++rows;

                // The three tables share one order of columns, except that allergy has its type in
                // third place. The parameters are therefore counted, and column moves on past the
                // end date and the notes even when they are not bound.
                const auto writeItem = [&](DatabaseStatement& statement, KeySequence& keys, const QList<qint64>& presets,
                                           bool isAllergy) {
                    statement.reset();
                    int column = 1;
                    statement.bindInt64(column++, keys.next());
                    statement.bindInt64(column++, key);
                    if (isAllergy)
                        statement.bindText(column++, allergyTypes.at(static_cast<int>(dice.below(3))));
                    statement.bindInt64(column++, presets.at(static_cast<int>(dice.below(presets.size()))));
                    const qint64 started = dice.below(3000);
                    statement.bindInt64(column++, m_midnights.daysAgo(started));
                    // The end is drawn from the days after the start: an item begun 400 days ago
                    // ends 0 to 399 days ago. An item begun today would give a bound of 0 and a
                    // division by zero, so the bound is raised to 1 and the item ends the same
                    // day.
                    if (dice.chance(30))
                        statement.bindInt64(column, m_midnights.daysAgo(dice.below(std::max<qint64>(started, 1))));
                    ++column;
                    if (dice.chance(25))
                        statement.bindText(column, QStringLiteral("Since childhood"));
                    ++column;
                    statement.bindInt64(column, created);
                    statement.execute();
                    ++m_counts.profileItems;
                    ++rows;
                };
                // Gives 0 to 2 rows, within the two per patient that the key sequence is sized
                // for.
                for (qint64 count = dice.below(3); count > 0; --count)
                    writeItem(medicalProblem, m_profileKeys[0], m_presets.medicalProblems, false);
                for (qint64 count = dice.below(3); count > 0; --count)
                    writeItem(medication, m_profileKeys[1], m_presets.medicines, false);
                if (dice.chance(30))
                    writeItem(allergy, m_profileKeys[2], m_presets.allergies, true);
            }
            transaction.commit();
            say(QStringLiteral("Patients: %1 of %2").arg(index).arg(m_size.patients));
        }
    }

    // The visits of the busy patient, scattered over the visit table.
    QSet<qint64> busyVisits() const
    {
        // In a set a repeated draw adds nothing, so the loop runs until it has enough different
        // indexes. Size::busyVisits() allows at most half of all visits, so at least half of the
        // indexes are free at each draw and the loop ends quickly.
        QSet<qint64> chosen;
        Dice dice(m_size.seed, BusyKind, 0);
        const int wanted = m_size.busyVisits();
        while (chosen.size() < wanted)
            chosen.insert(dice.below(m_size.visits()));
        return chosen;
    }

    void writeVisits()
    {
        DatabaseStatement visit(m_connection, QStringLiteral(
            "INSERT INTO patient_visit (patient_visit_id, patient_id, visit_date, notes, visit_creation_date, "
            "temperature, temperature_unit, systolic_blood_pressure, diastolic_blood_pressure, pulse_rate, "
            "pulse_rate_type, respiratory_rate, pain_level, oxygen_saturation, blood_glucose_level, "
            "blood_glucose_level_unit, height, height_unit, weight, weight_unit, last_update_date, system_user_id) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
        DatabaseStatement complaint(m_connection, QStringLiteral(
            "INSERT INTO complaint (complaint_id, patient_id, complaint_preset_id, patient_visit_id, notes, "
            "last_update_date) VALUES (?, ?, ?, ?, ?, ?)"));
        DatabaseStatement diagnosis(m_connection, QStringLiteral(
            "INSERT INTO diagnosis (diagnosis_id, patient_id, patient_visit_id, diagnosis_preset_id, notes, "
            "last_update_date) VALUES (?, ?, ?, ?, ?, ?)"));
        DatabaseStatement treatment(m_connection, QStringLiteral(
            "INSERT INTO treatment (treatment_id, patient_visit_id, patient_id, treatment_description, "
            "last_update_date) VALUES (?, ?, ?, ?, ?)"));
        DatabaseStatement prescription(m_connection, QStringLiteral(
            "INSERT INTO prescription (prescription_id, patient_id, patient_visit_id, medicine_concentration, "
            "medicine_concentration_unit, medicine_preset_id, medicine_form, instruction, dispense, refills, notes, "
            "last_update_date) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
        DatabaseStatement investigation(m_connection, QStringLiteral(
            "INSERT INTO investigation (investigation_id, patient_id, patient_visit_id, investigation_type, name, "
            "notes, creation_date, last_update_date) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"));
        DatabaseStatement file(m_connection, QStringLiteral(
            "INSERT INTO investigation_file (investigation_file_id, investigation_id, file, file_name, "
            "last_update_date) VALUES (?, ?, ?, ?, ?)"));

        std::optional<qint64> user;
        {
            // MIN over an empty table still returns one row, which holds NULL, so a successful
            // step does not prove that there is a user. Without one, the visits' system_user_id is
            // not bound.
            DatabaseStatement users(m_connection, QStringLiteral("SELECT MIN(system_user_id) FROM system_user"));
            if (users.step() && !users.isNull(0))
                user = users.columnInt64(0);
        }
        const QSet<qint64> busy = busyVisits();
        const qint64 busyPatient = m_facts.busyPatient();
        const QStringList treatments{QStringLiteral("Rest and plenty of fluids"),
                                     QStringLiteral("Physiotherapy twice a week"),
                                     QStringLiteral("Low-salt diet"), QStringLiteral("Follow up in two weeks")};
        const QStringList instructions{QStringLiteral("One tablet after breakfast"),
                                       QStringLiteral("Twice a day for five days"),
                                       QStringLiteral("Before sleep"), QStringLiteral("When needed, at most 3 a day")};
        const QStringList forms{QStringLiteral("Tablet"), QStringLiteral("Capsule"), QStringLiteral("Drink"),
                                QStringLiteral("Cream")};

        const qint64 total = m_size.visits();
        qint64 index = 0;
        while (index < total) {
            DatabaseTransaction transaction(m_connection);
            for (qint64 rows = 0; index < total && rows < batchRows; ++index) {
                Dice dice(m_size.seed, VisitKind, static_cast<quint64>(index));
                qint64 owner = busyPatient;
                // A draw that hits the busy patient passes to the next index, and from the last to
                // 0, so that the busy patient owns exactly the chosen visits. With a single
                // patient there is nobody to pass to, and all visits stay with that one.
                if (!busy.contains(index)) {
                    owner = dice.below(m_size.patients);
                    if (owner == busyPatient && m_size.patients > 1)
                        owner = (owner + 1) % m_size.patients;
                }
                const qint64 patientKey = m_facts.patientKey(owner);
                const qint64 key = m_visitKeys.next();
                // Midnight plus 8 hours plus less than 10 more: from 08:00 to just before 18:00 on
                // a day without a clock change. Keys rise with the index but dates are drawn, so
                // key order is not date order. The creation and last update below are 600,000 ms,
                // ten minutes, later.
                const qint64 date = m_midnights.daysAgo(dice.below(10 * 365)) + 8 * 3600000LL
                    + dice.below(10 * 3600000LL);
                visit.reset();
                visit.bindInt64(1, key);
                visit.bindInt64(2, patientKey);
                visit.bindInt64(3, date);
                if (dice.chance(30))
                    visit.bindText(4, QStringLiteral("Patient came with a relative"));
                visit.bindInt64(5, date + 600000);
                // These measurements are recorded together or not at all. The ranges keep the
                // systolic pressure, 100 to 159, above the diastolic, 60 to 99.
                if (dice.chance(70)) {
                    visit.bindInt64(6, 36 + dice.below(4));
                    visit.bindText(7, QStringLiteral("Celsius"));
                    visit.bindInt64(8, 100 + dice.below(60));
                    visit.bindInt64(9, 60 + dice.below(40));
                    visit.bindInt64(10, 60 + dice.below(50));
                    visit.bindText(11, QStringLiteral("Regular"));
                    visit.bindInt64(12, 12 + dice.below(10));
                }
                // The bound of 11 includes both ends: pain runs from 0 to 10, and the oxygen
                // saturation below from 90 to 100.
                if (dice.chance(20))
                    visit.bindInt64(13, dice.below(11));
                if (dice.chance(30))
                    visit.bindInt64(14, 90 + dice.below(11));
                if (dice.chance(15)) {
                    visit.bindDouble(15, 70.0 + dice.below(150));
                    visit.bindText(16, QStringLiteral("Milligrams Per Decilitre"));
                }
                if (dice.chance(40)) {
                    visit.bindDouble(17, 150.0 + dice.below(45));
                    visit.bindText(18, QStringLiteral("Centimeter"));
                    visit.bindInt64(19, 50 + dice.below(70));
                    visit.bindText(20, QStringLiteral("Kilogram"));
                }
                visit.bindInt64(21, date + 600000);
                if (user)
                    visit.bindInt64(22, *user);
                visit.execute();
                ++m_counts.visits;
                ++rows;

                // Only the row's own key has the same position in all these tables. Patient and
                // visit change places, for example parameters 2 and 3 in diagnosis and treatment,
                // so each block binds its own.
                const auto common = [&](DatabaseStatement& statement, qint64 itemKey) {
                    statement.reset();
                    statement.bindInt64(1, itemKey);
                };
                // One row, and a second in about 30 of 100 visits, which keeps to the two per
                // visit that m_complaintKeys is sized for.
                for (qint64 count = 1 + (dice.chance(30) ? 1 : 0); count > 0; --count) {
                    common(complaint, m_complaintKeys.next());
                    complaint.bindInt64(2, patientKey);
                    complaint.bindInt64(3, pick(dice, m_presets.complaints));
                    complaint.bindInt64(4, key);
                    if (dice.chance(20))
                        complaint.bindText(5, QStringLiteral("For three days"));
                    complaint.bindInt64(6, date);
                    complaint.execute();
                    ++m_counts.visitItems;
                    ++rows;
                }
                if (dice.chance(70)) {
                    common(diagnosis, m_diagnosisKeys.next());
                    diagnosis.bindInt64(2, patientKey);
                    diagnosis.bindInt64(3, key);
                    // Diagnoses draw from the same presets as the medical problems of the profile.
                    // Parameter 5, the notes, is not bound.
                    diagnosis.bindInt64(4, pick(dice, m_presets.medicalProblems));
                    diagnosis.bindInt64(6, date);
                    diagnosis.execute();
                    ++m_counts.visitItems;
                    ++rows;
                }
                if (dice.chance(50)) {
                    common(treatment, m_treatmentKeys.next());
                    treatment.bindInt64(2, key);
                    treatment.bindInt64(3, patientKey);
                    treatment.bindText(4, treatments.at(static_cast<int>(dice.below(treatments.size()))));
                    treatment.bindInt64(5, date);
                    treatment.execute();
                    ++m_counts.visitItems;
                    ++rows;
                }
                for (qint64 count = 1 + (dice.chance(30) ? 1 : 0); count > 0; --count) {
                    common(prescription, m_prescriptionKeys.next());
                    prescription.bindInt64(2, patientKey);
                    prescription.bindInt64(3, key);
                    // Gives 250, 500, 750 or 1000.
                    prescription.bindDouble(4, 250.0 * static_cast<double>(1 + dice.below(4)));
                    prescription.bindText(5, QStringLiteral("Milligram"));
                    prescription.bindInt64(6, pick(dice, m_presets.medicines));
                    prescription.bindText(7, forms.at(static_cast<int>(dice.below(forms.size()))));
                    prescription.bindText(8, instructions.at(static_cast<int>(dice.below(instructions.size()))));
                    prescription.bindInt64(9, 1 + dice.below(3));
                    prescription.bindInt64(10, dice.below(3));
                    prescription.bindInt64(12, date);
                    prescription.execute();
                    ++m_counts.visitItems;
                    ++rows;
                }
                // About one visit in 50 gets an investigation. Its key is kept in a variable
                // because the files below refer to it.
                if (dice.chance(2)) {
                    const qint64 investigationKey = m_investigationKeys.next();
                    common(investigation, investigationKey);
                    investigation.bindInt64(2, patientKey);
                    investigation.bindInt64(3, key);
                    const bool laboratory = dice.chance(60);
                    investigation.bindText(4, laboratory ? QStringLiteral("Laboratory") : QStringLiteral("Radiology"));
                    investigation.bindText(5, laboratory ? QStringLiteral("Complete blood count")
                                                         : QStringLiteral("Chest X-ray"));
                    investigation.bindInt64(7, date);
                    investigation.bindInt64(8, date);
                    investigation.execute();
                    ++m_counts.investigations;
                    ++rows;
                    for (qint64 count = 1 + (dice.chance(30) ? 1 : 0); count > 0; --count) {
                        common(file, m_fileKeys.next());
                        file.bindInt64(2, investigationKey);
                        // Between 200 and 1499 bytes. The array may start uninitialized because
                        // the loop sets each byte, from the low 8 bits of one draw. The content is
                        // noise, not an image, despite the file name.
                        QByteArray content(static_cast<qsizetype>(200 + dice.below(1300)), Qt::Uninitialized);
                        for (qsizetype byte = 0; byte < content.size(); ++byte)
                            content[byte] = static_cast<char>(dice.next() & 0xff);
                        file.bindBlob(3, content);
                        // count runs down, so of two files result-2.png is written first, and a
                        // single file is result-1.png.
                        file.bindText(4, QStringLiteral("result-%1.png").arg(count));
                        file.bindInt64(5, date);
                        file.execute();
                        ++m_counts.investigationFiles;
                        ++rows;
                    }
                }
            }
            transaction.commit();
            say(QStringLiteral("Visits: %1 of %2").arg(index).arg(total));
        }
    }

    // The list must not be empty, as below() would then divide by zero.
    static qint64 pick(Dice& dice, const QList<qint64>& keys)
    {
        return keys.at(static_cast<int>(dice.below(keys.size())));
    }

    DatabaseConnection& m_connection;
    Size m_size;
    Facts m_facts;
    std::function<void(const QString&)> m_progress;
    Midnights m_midnights;
    Presets m_presets;
    Counts m_counts;
    // Medical problems, medications and allergies in this order; writePatients() selects them by
    // position.
    std::array<KeySequence, 3> m_profileKeys;
    KeySequence m_visitKeys;
    KeySequence m_complaintKeys;
    KeySequence m_diagnosisKeys;
    KeySequence m_treatmentKeys;
    KeySequence m_prescriptionKeys;
    KeySequence m_investigationKeys;
    KeySequence m_fileKeys;
};

// For /tmp/practice/data this is /tmp/practice/data.practice. Writing and reading both use it, so
// they agree on the name.
QString sizeFile(const QString& databasePath)
{
    return databasePath + QStringLiteral(".practice");
}

} // namespace

// With 600 visits and 500 wanted the result is 300. The limit leaves visits for the other patients
// and keeps the search for unused indexes in Writer::busyVisits() short.
int Size::busyVisits() const
{
    return static_cast<int>(std::min<qint64>(busyPatientVisits, visits() / 2));
}

// Refuses sizes the formulas cannot serve: above nameCombinations names would repeat, and without
// patients or visits there is nothing to draw from. The other methods do not check their index,
// which has to lie between 0 and patients - 1.
Facts::Facts(const Size& size)
    : m_size(size)
{
    if (size.patients < 1 || size.patients > nameCombinations || size.visitsPerPatient < 1)
        throw std::invalid_argument("A practice has 1 to 33,554,432 patients and at least one visit each");
}

// The width of a key's part depends on the number of patients, so the same index has a different
// key in a practice of another size.
qint64 Facts::patientKey(qint64 index) const
{
    return KeySequence(m_size.seed, PatientKind, m_size.patients).at(index);
}

// Splits one number into four positions: the family lowest with 128 values, then the third, second
// and first name with 64 each. For index 0 and seed 20160501 the number is 501: 501 % 128 = 117 is
// El-Sakr, 501 / 128 = 3 is Omar, and the other two are 0, which gives Ahmed Ahmed Omar El-Sakr.
// The mask takes the remainder by 2^25.
QString Facts::patientName(qint64 index) const
{
    const qint64 combination = (index * nameStride + static_cast<qint64>(m_size.seed % 1000)) & (nameCombinations - 1);
    const qint64 family = combination % 128;
    const qint64 third = (combination / 128) % 64;
    const qint64 second = (combination / (128 * 64)) % 64;
    const qint64 first = combination / (128 * 64 * 64);
    return QStringLiteral("%1 %2 %3 %4")
        .arg(QLatin1String(firstNames[first]), QLatin1String(firstNames[second]), QLatin1String(firstNames[third]),
             familyName(static_cast<int>(family)));
}

// The first two words, Ahmed Ahmed for the name Ahmed Ahmed Omar El-Sakr. Many patients can share
// them, unlike the full name.
QString Facts::givenNames(qint64 index) const
{
    return patientName(index).section(QLatin1Char(' '), 0, 1);
}

// Takes 0 to 127: 53 gives Sakr and 117, the same root in the upper half, gives El-Sakr.
QString Facts::familyName(int index) const
{
    const QString root = QLatin1String(familyRoots[static_cast<size_t>(index % 64)]);
    return index < 64 ? root : QStringLiteral("El-") + root;
}

// Index 0 gives 4242, written as 01000004242, and index 1 gives 387424731, written as 01387424731.
// The padding keeps the length at 11 digits.
QString Facts::patientMobile(qint64 index) const
{
    const qint64 number = (index * mobileStride + 4242) % mobileSpace;
    return QStringLiteral("01%1").arg(number, 9, 10, QLatin1Char('0'));
}

Counts generate(const QString& path, const QByteArray& key, const Size& size,
                const std::function<void(const QString&)>& progress)
{
    // The load expects to start with a new file. Nothing here removes a partly loaded one, so
    // another attempt at the same path needs it deleted first.
    if (QFileInfo::exists(path))
        throw std::runtime_error("The practice's database file exists already");
    // Built only for the check in its constructor, which thus runs before the database is opened.
    const Facts facts(size);
    SpringConfiguration container(path, key);
    container.initialize();
    DatabaseConnection& connection = container.connection();
    // A file made by a tool in one go: a failure means starting again, so
    // durability and the links' checks are not needed while loading (every
    // link is made consistent by construction).
    connection.execute(QStringLiteral("PRAGMA foreign_keys = OFF"));
    connection.execute(QStringLiteral("PRAGMA synchronous = OFF"));
    // A negative cache_size counts KiB, so this allows 256 MiB of pages in memory.
    connection.execute(QStringLiteral("PRAGMA cache_size = -262144"));
    Writer writer(connection, size, progress);
    const Counts counts = writer.run();
    // With a write-ahead log, this moves its content into the database file and cuts the log to
    // zero length, so that the file alone holds the practice.
    connection.execute(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    // SQLite does not check existing rows when enforcement is turned on; it applies to later
    // changes.
    connection.execute(QStringLiteral("PRAGMA foreign_keys = ON"));
    // Comes last, so the size is recorded only after a load that ran to its end.
    writeSize(path, size);
    return counts;
}

void writeSize(const QString& databasePath, const Size& size)
{
    QJsonObject object;
    object.insert(QStringLiteral("patients"), size.patients);
    object.insert(QStringLiteral("visitsPerPatient"), size.visitsPerPatient);
    object.insert(QStringLiteral("busyPatientVisits"), size.busyPatientVisits);
    // Stored as text because a JSON number in Qt holds a double or a signed 64-bit integer, and a
    // seed above 2^63 - 1 would not survive.
    object.insert(QStringLiteral("seed"), QString::number(size.seed));
    QFile file(sizeFile(databasePath));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(QJsonDocument(object).toJson()) < 0)
        throw std::runtime_error("The practice's size could not be written");
}

// Gives nothing if the file cannot be opened or holds no JSON object with content, which includes
// malformed text. A missing count is read as 0, which the constructor of Facts refuses for
// patients and visits per patient.
std::optional<Size> readSize(const QString& databasePath)
{
    QFile file(sizeFile(databasePath));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QJsonObject object = QJsonDocument::fromJson(file.readAll()).object();
    if (object.isEmpty())
        return std::nullopt;
    Size size;
    size.patients = object.value(QStringLiteral("patients")).toInteger();
    size.visitsPerPatient = object.value(QStringLiteral("visitsPerPatient")).toInt();
    size.busyPatientVisits = object.value(QStringLiteral("busyPatientVisits")).toInt();
    size.seed = object.value(QStringLiteral("seed")).toString().toULongLong();
    return size;
}

} // namespace Practice
