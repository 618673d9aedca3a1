/*
 * Binds PatientFile records to the generic owned-record access, keyed by patientFileId; turning
 * blank texts into none is all that validate() does.
 */
#include "database/dao/PatientFileDAO.h"

PatientFileDAO::PatientFileDAO(SpringConfiguration& configuration)
    : OwnedRecordDAO(configuration, QStringLiteral("PatientFile"), QStringLiteral("patientFileId"),
                     QStringLiteral("patientFile"))
{
}

std::shared_ptr<PatientFileDAO> PatientFileDAO::instance()
{
    return instanceOf<PatientFileDAO>();
}

void PatientFileDAO::validate(PatientFile& patientFile)
{
    nullEmptyStrings(&patientFile);
}
