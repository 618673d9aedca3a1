/*
 * Gives queries typed access to the columns of investigation_file, through a shared default
 * instance or one built under another variable name.
 */
#pragma once

#include "database/metamodel/QAbstractModel.h"
#include "database/model/InvestigationFile.h"
#include "database/query/Paths.h"

#include <QList>
#include <QString>

namespace Metamodel {

// The query type of InvestigationFile (table investigation_file); see QAbstractModel.h.
class QInvestigationFile : public QAbstractModel {
public:
    using Record = InvestigationFile;

    // A name of the caller's choice lets two instances be told apart within one query.
    explicit QInvestigationFile(const QString& variable);
    explicit QInvestigationFile(const Query::PathMetadata& metadata);

    QList<const Query::PathBase*> paths() const override;

    static const QInvestigationFile investigationFile; // variable "investigationFile"

    CLINIVERON_QUERY_PATH(Query::NumberPath<qint64>, investigationFileId);
    // Holds only the key of the investigation; this type has no member that leads to the
    // investigation itself.
    CLINIVERON_QUERY_PATH(Query::NumberPath<qint64>, investigationId);
    CLINIVERON_QUERY_PATH(Query::ArrayPath, file);
    CLINIVERON_QUERY_PATH(Query::StringPath, fileName);
    CLINIVERON_QUERY_PATH(Query::DateTimePath, lastUpdateDate);
};

} // namespace Metamodel
