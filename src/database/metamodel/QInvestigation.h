/*
 * Describes investigations to the query builder, with their columns and the join to their files.
 */
#pragma once

#include "database/metamodel/QAbstractModel.h"
#include "database/metamodel/QInvestigationFile.h"
#include "database/model/Investigation.h"
#include "database/query/Paths.h"

#include <QList>
#include <QString>

namespace Metamodel {

// The query type of Investigation (table investigation); see QAbstractModel.h.
class QInvestigation : public QAbstractModel {
public:
    using Record = Investigation;

    explicit QInvestigation(const QString& variable);
    explicit QInvestigation(const Query::PathMetadata& metadata);

    QList<const Query::PathBase*> paths() const override;

    // Declared while the class is still incomplete, which a static member allows; the definition
    // in the source file builds it.
    static const QInvestigation investigation; // variable "investigation"

    CLINIVERON_QUERY_PATH(Query::NumberPath<qint64>, investigationId);
    CLINIVERON_QUERY_PATH(Query::NumberPath<qint64>, patientId);
    CLINIVERON_QUERY_PATH(Query::NumberPath<qint64>, patientVisitId);
    CLINIVERON_QUERY_PATH(Query::StringPath, investigationType);
    CLINIVERON_QUERY_PATH(Query::StringPath, name);
    CLINIVERON_QUERY_PATH(Query::StringPath, notes);
    CLINIVERON_QUERY_PATH(Query::DateTimePath, creationDate);
    CLINIVERON_QUERY_PATH(Query::DateTimePath, lastUpdateDate);
    // The text names a field of InvestigationFile, not of this record, although investigationId
    // exists on both sides. The investigation whose id is 7 is joined to the files whose
    // investigationId is 7.
    CLINIVERON_QUERY_SET(QInvestigationFile, investigationFiles, "investigationId");
};

} // namespace Metamodel
