/*
 * Builds the patient_file query type and lists its paths, aliases included.
 */
#include "database/metamodel/QPatientFile.h"

namespace Metamodel {

const QPatientFile QPatientFile::patientFile1(QStringLiteral("patientFile1"));

QPatientFile::QPatientFile(const QString& variable)
    : QPatientFile(Query::PathMetadata::forVariable(variable))
{
}

QPatientFile::QPatientFile(const Query::PathMetadata& metadata)
    : QAbstractModel(PatientFile::staticDescriptor(), metadata)
{
}

QList<const Query::PathBase*> QPatientFile::paths() const
{
    // The last four are aliases of file, fileName, notes and fileTitle, so a caller walking the
    // list meets those properties twice.
    return {&patientFileId, &patientId, &fileTitle, &file, &fileName, &notes, &lastUpdateDate, &patientFile,
            &patientFileName, &patientFileNote, &patientFileTitle};
}

} // namespace Metamodel
