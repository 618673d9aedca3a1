/*
 * Maps one investigation file to its table and JSON form and checks that it can be stored.
 * Investigation::validate() calls the check here for each of its files.
 */
#include "database/model/InvestigationFile.h"

#include "exception/ValidationException.h"

const RecordDescriptor& InvestigationFile::staticDescriptor()
{
    static const RecordDescriptor descriptor{
        QStringLiteral("InvestigationFile"),
        QStringLiteral("investigation_file"),
        [] { return std::make_shared<InvestigationFile>(); },
        {
            makeField("investigationFileId", "investigation_file_id", &InvestigationFile::investigationFileId,
                      InJson | IsKey),
            makeField("investigationId", "investigation_id", &InvestigationFile::investigationId),
            makeField("file", "file", &InvestigationFile::file),
            makeField("fileName", "file_name", &InvestigationFile::fileName),
            makeField("lastUpdateDate", "last_update_date", &InvestigationFile::lastUpdateDate),
        },
    };
    return descriptor;
}

void InvestigationFile::validate()
{
    // Must come before the name test: a blank file name becomes none here and is then refused
    // below.
    nullEmptyStrings(*this);
    // Tests that content is present, not how long it is.
    if (!file)
        throw ValidationException(TextKey::fileNotSpecified);
    if (!fileName)
        throw ValidationException(TextKey::fileNameNotSpecified);
}
