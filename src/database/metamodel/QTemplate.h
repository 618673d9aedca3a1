#pragma once

#include "database/metamodel/QAbstractModel.h"
#include "database/model/Template.h"
#include "database/query/Paths.h"

#include <QList>
#include <QString>

namespace Metamodel {

// The query type of Template (table template); see QAbstractModel.h.
// The default instance is template_ (template is a C++ keyword), for the variable "template".
class QTemplate : public QAbstractModel {
public:
    using Record = Template;

    explicit QTemplate(const QString& variable);
    explicit QTemplate(const Query::PathMetadata& metadata);

    QList<const Query::PathBase*> paths() const override;

    static const QTemplate template_; // variable "template"

    CLINIVERON_QUERY_PATH(Query::NumberPath<qint64>, templateId);
    CLINIVERON_QUERY_PATH(Query::StringPath, templateType);
    CLINIVERON_QUERY_PATH(Query::StringPath, text);
    CLINIVERON_QUERY_PATH(Query::DateTimePath, lastUpdateDate);
};

} // namespace Metamodel
