#pragma once

// The query types of the records (QPatient, QPatientVisit ...) for the query
// builder of database/query: one class per record, named Q and the record's
// name, with one typed path member per stored field, named exactly like the
// field; the path's column comes from the record's descriptor. A query type
// is made for a variable name, the alias under which a query names the
// record; each has a default instance named like the record in lower camel
// case, for the variable of the same name (QPreset::preset is "preset").
//
// Every query type derives from QAbstractModel, the query type of the
// records' common base, which has no stored field and so offers no path.
// A copy of a query type names the same occurrence. path(name) finds the
// column paths and set paths; the joined records (QPatientVisit::patient,
// QSystemUser::systemGroup) are members only, built on roots alone.
//
// Query types are immutable values, made for one query and dropped with it;
// the default instances live for the whole program. Safe to read from any
// thread.

#include "database/query/EntityPathBase.h"
#include "database/query/Paths.h"

#include <QList>
#include <QString>

// One path member, named like its field: the name is written once, so the
// member and the field cannot drift apart (a missing field or one of another
// kind fails when the query type is made).
#define CLINIVERON_QUERY_PATH(PathType, field) const PathType field{*this, #field}
// A second name of a stored field (the patient file's accessor properties),
// reading storedField's column.
#define CLINIVERON_QUERY_ALIAS_PATH(PathType, field, storedField) const PathType field{*this, #field, #storedField}
// A set of child records, joined on the child's field (or unmapped column)
// that holds this record's id.
#define CLINIVERON_QUERY_SET(ChildQueryType, field, childReference) \
    const Query::SetPath<ChildQueryType> field{*this, #field, childReference}

namespace Metamodel {

class QAbstractModel : public Query::EntityPathBase {
public:
    explicit QAbstractModel(const QString& variable);
    explicit QAbstractModel(const Query::PathMetadata& metadata);

    QList<const Query::PathBase*> paths() const override { return {}; }

    // The base has no table: a query cannot select from it.
    static const RecordDescriptor& baseDescriptor();

    static const QAbstractModel abstractModel;

protected:
    QAbstractModel(const RecordDescriptor& descriptor, const Query::PathMetadata& metadata);
};

} // namespace Metamodel
