#pragma once

#include "database/metamodel/QAbstractModel.h"
#include "database/model/PatientFile.h"
#include "database/query/Paths.h"

#include <QList>
#include <QString>

namespace Metamodel {

// The query type of PatientFile (table patient_file); see QAbstractModel.h.
// The default instance is patientFile1: the name patientFile is taken by a path.
class QPatientFile : public QAbstractModel {
public:
    using Record = PatientFile;

    explicit QPatientFile(const QString& variable);
    explicit QPatientFile(const Query::PathMetadata& metadata);

    QList<const Query::PathBase*> paths() const override;

    static const QPatientFile patientFile1; // variable "patientFile1"

    CLINIVERON_QUERY_PATH(Query::NumberPath<qint64>, patientFileId);
    CLINIVERON_QUERY_PATH(Query::NumberPath<qint64>, patientId);
    CLINIVERON_QUERY_PATH(Query::StringPath, fileTitle);
    CLINIVERON_QUERY_PATH(Query::ArrayPath, file);
    CLINIVERON_QUERY_PATH(Query::StringPath, fileName);
    CLINIVERON_QUERY_PATH(Query::StringPath, notes);
    CLINIVERON_QUERY_PATH(Query::DateTimePath, lastUpdateDate);
    CLINIVERON_QUERY_ALIAS_PATH(Query::ArrayPath, patientFile, file);
    CLINIVERON_QUERY_ALIAS_PATH(Query::StringPath, patientFileName, fileName);
    CLINIVERON_QUERY_ALIAS_PATH(Query::StringPath, patientFileNote, notes);
    CLINIVERON_QUERY_ALIAS_PATH(Query::StringPath, patientFileTitle, fileTitle);
};

} // namespace Metamodel
