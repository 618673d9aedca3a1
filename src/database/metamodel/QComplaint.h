/*
 * Describes the complaint table to the query builder, one typed member per stored column.
 */
#pragma once

#include "database/metamodel/QAbstractModel.h"
#include "database/model/Complaint.h"
#include "database/query/Paths.h"

#include <QList>
#include <QString>

namespace Metamodel {

// The query type of Complaint (table complaint); see QAbstractModel.h.
class QComplaint : public QAbstractModel {
public:
    using Record = Complaint;

    // Explicit, so a plain string is not taken for a query type by accident.
    explicit QComplaint(const QString& variable);
    explicit QComplaint(const Query::PathMetadata& metadata);

    QList<const Query::PathBase*> paths() const override;

    static const QComplaint complaint; // variable "complaint"

    CLINIVERON_QUERY_PATH(Query::NumberPath<qint64>, complaintId);
    CLINIVERON_QUERY_PATH(Query::NumberPath<qint64>, patientId);
    // This and the other three keys share one path type; comparing a value with the wrong key
    // still compiles.
    CLINIVERON_QUERY_PATH(Query::NumberPath<qint64>, complaintPresetId);
    CLINIVERON_QUERY_PATH(Query::NumberPath<qint64>, patientVisitId);
    CLINIVERON_QUERY_PATH(Query::StringPath, notes);
    CLINIVERON_QUERY_PATH(Query::DateTimePath, lastUpdateDate);
};

} // namespace Metamodel
