#pragma once

#include "database/model/AbstractModel.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

// A file kept for a patient. Only the data access and the synchronisation
// handle it; no window shows it.
struct PatientFile : public AbstractModel {
    std::optional<qint64> patientFileId;
    std::optional<qint64> patientId;
    std::optional<QString> fileTitle;
    std::optional<QByteArray> file;
    std::optional<QString> fileName;
    std::optional<QString> notes;
    std::optional<QDateTime> lastUpdateDate;

    // The descriptor lists the seven fields, then the JSON-only properties
    // "patientFile", "patientFileName", "patientFileNote" and
    // "patientFileTitle", which carry file, fileName, notes and fileTitle a
    // second time under the names the main computer also knows.
    static const RecordDescriptor& staticDescriptor();
    const RecordDescriptor& descriptor() const override { return staticDescriptor(); }

    CLINIVERON_RECORD_ID(patientFileId)
    std::optional<QString> displayName() const override { return fileTitle; }
    // Every state is accepted; blank texts are kept as they are.
    void validate() override {}

    std::optional<QByteArray> getPatientFile() const { return file; }
    std::optional<qint64> getPatientFileId() const { return patientFileId; }
    std::optional<QString> getPatientFileName() const { return fileName; }
    std::optional<QString> getPatientFileNote() const { return notes; }
    std::optional<QString> getPatientFileTitle() const { return fileTitle; }
    std::optional<qint64> getPatientId() const { return patientId; }
    void setPatientFile(const std::optional<QByteArray>& value) { file = value; }
    void setPatientFileId(const std::optional<qint64>& value) { patientFileId = value; }
    void setPatientFileName(const std::optional<QString>& value) { fileName = value; }
    void setPatientFileNote(const std::optional<QString>& value) { notes = value; }
    void setPatientFileTitle(const std::optional<QString>& value) { fileTitle = value; }
    void setPatientId(const std::optional<qint64>& value) { patientId = value; }
};
