#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

// A made-up practice of a given size, written straight into an encrypted
// database file for benchmarks and trials: patients with their profiles,
// visits with complaints, diagnoses, treatments, prescriptions and a few
// small investigation files, and the presets they name. The same size gives
// the same practice (every value follows from the seed), so a benchmark can
// ask for a patient's key, name or number without reading the file.
//
// Keys are spread over the whole 64-bit range as the program's drawn keys
// are, but rise with the order of writing, and a patient's visits lie all
// over the visit table, as they would after years of use. Names, mobile
// numbers and identification numbers are unique, as the patient checks
// require.
//
// Everything here runs on the calling thread.
namespace Practice {

struct Size {
    qint64 patients = 200;
    // Visits of the practice: patients times this, on average per patient.
    int visitsPerPatient = 5;
    // The one patient with a long history has this many of the visits (at
    // most half of all visits).
    int busyPatientVisits = 500;
    quint64 seed = 20160501;

    qint64 visits() const { return patients * visitsPerPatient; }
    int busyVisits() const;
};

struct Counts {
    qint64 presets = 0;
    qint64 patients = 0;
    qint64 profileItems = 0;
    qint64 visits = 0;
    qint64 visitItems = 0;
    qint64 investigations = 0;
    qint64 investigationFiles = 0;
};

// The facts of a practice that follow from its size.
class Facts {
public:
    explicit Facts(const Size& size);

    const Size& size() const { return m_size; }
    qint64 patientKey(qint64 index) const;
    QString patientName(qint64 index) const;
    QString patientMobile(qint64 index) const;
    // The index of the patient with the long history.
    qint64 busyPatient() const { return m_size.patients / 2; }
    // A family name that about one patient in 128 bears.
    QString familyName(int index) const;
    // The first two parts of the patient's name ("Ahmed Kamal"), as typed
    // into a chooser.
    QString givenNames(qint64 index) const;

private:
    Size m_size;
};

// Creates the database file at path (which must not exist) with the
// program's schema and fills it: one transaction per batch, prepared
// statements, indexes built once at the end. progress receives a line per
// step. Throws DatabaseException or std::runtime_error.
Counts generate(const QString& path, const QByteArray& key, const Size& size,
                const std::function<void(const QString&)>& progress = {});

// The size a practice was made with, kept beside its file ("<path>.practice").
void writeSize(const QString& databasePath, const Size& size);
std::optional<Size> readSize(const QString& databasePath);

} // namespace Practice
