/*
 * Maps an investigation to its table and JSON form, checks it together with its files, and gives
 * its date, type and content size for display. The files are a nested list that may be none, and
 * validate() and investigationFilesSize() both accept that state. Validation stops at the first
 * failure, so the user gets one message at a time.
 */
#include "database/model/Investigation.h"

#include "database/model/ApplicationUtilitiesDate.h"
#include "enumeration/InvestigationType.h"
#include "exception/ValidationException.h"

const RecordDescriptor& Investigation::staticDescriptor()
{
    // investigationFiles has a null column because the files are records with a table of their
    // own; each points back through its investigationId.
    static const RecordDescriptor descriptor{
        QStringLiteral("Investigation"),
        QStringLiteral("investigation"),
        [] { return std::make_shared<Investigation>(); },
        {
            makeField("investigationId", "investigation_id", &Investigation::investigationId, InJson | IsKey),
            makeField("patientId", "patient_id", &Investigation::patientId),
            makeField("patientVisitId", "patient_visit_id", &Investigation::patientVisitId),
            makeField("investigationType", "investigation_type", &Investigation::investigationType),
            makeField("name", "name", &Investigation::name),
            makeField("notes", "notes", &Investigation::notes),
            makeField("creationDate", "creation_date", &Investigation::creationDate),
            makeField("lastUpdateDate", "last_update_date", &Investigation::lastUpdateDate),
            makeField("investigationFiles", nullptr, &Investigation::investigationFiles),
        },
        true, // leaves out its members that are none
    };
    return descriptor;
}

void Investigation::validate()
{
    nullEmptyStrings(*this);
    if (!name || isBlank(*name))
        throw ValidationException(TextKey::nameRequired);
    if (!investigationType)
        throw ValidationException(TextKey::investigationTypeRequired);
    if (!creationDate)
        throw ValidationException(TextKey::dateNotSpecified);
    // None means the files were not loaded or not given, which is valid; an empty list passes as
    // well.
    if (!investigationFiles)
        return;
    for (const std::shared_ptr<InvestigationFile>& investigationFile : *investigationFiles) {
        // A missing element would be stored as a file without content.
        if (!investigationFile)
            throw ValidationException(TextKey::fileNotSpecified);
        // A file's own exception ends the loop, so the files after it are neither tested nor
        // cleared of blank texts.
        investigationFile->validate();
    }
}

std::optional<QString> Investigation::displayInvestigationDate() const
{
    return ApplicationUtilities::displayDateFormat(creationDate);
}

std::optional<QString> Investigation::displayInvestigationType() const
{
    if (!investigationType)
        return std::nullopt;
    // Matches the stored value, not the label, so the record stays the same when the language
    // changes.
    const std::optional<InvestigationType> type = Enums::fromValue<InvestigationType>(*investigationType);
    // A text that is the value of no type (never written by this program) is shown as is.
    return type ? label(*type) : *investigationType;
}

qint64 Investigation::investigationFilesSize() const
{
    qint64 total = 0;
    if (!investigationFiles)
        return total;
    for (const std::shared_ptr<InvestigationFile>& investigationFile : *investigationFiles) {
        // Null elements are skipped here although validate() rejects them, since the size may be
        // asked before validation. Files of 100 and 50 bytes with a null between them give 150.
        if (investigationFile)
            total += investigationFile->size();
    }
    return total;
}
