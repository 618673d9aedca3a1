/*
 * Builds the table occurrences from which a query takes its aliases and joins. A root starts from
 * forVariable(), a property from its parent's propertyMetadata(), which looks up both join columns
 * in the descriptors. Either result goes to the EntityPathBase constructor, which turns it into a
 * shared source. Wrong names or record types throw on the way.
 */
#include "database/query/EntityPathBase.h"

#include "database/model/RecordDescriptor.h"
#include "database/query/Paths.h"

#include <QRegularExpression>

#include <stdexcept>

namespace Query {

namespace {

bool isIdentifier(const QString& text)
{
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return identifier.match(text).hasMatch();
}

} // namespace

const FieldDescriptor& requireField(const RecordDescriptor& descriptor, const QString& name)
{
    const FieldDescriptor* field = descriptor.field(name);
    if (field == nullptr) {
        throw std::logic_error(
            QStringLiteral("%1 has no field %2").arg(descriptor.typeName, name).toStdString());
    }
    return *field;
}

PathMetadata PathMetadata::forVariable(const QString& variable)
{
    if (!isIdentifier(variable))
        throw std::invalid_argument("A query variable must be a plain identifier");
    PathMetadata metadata;
    metadata.m_name = variable;
    return metadata;
}

EntityPathBase::EntityPathBase(const RecordDescriptor& descriptor, const PathMetadata& metadata)
{
    // A root carries no descriptor and skips this test. A property must be built as the record
    // type its field holds; addresses suffice for the comparison because each record type returns
    // one static descriptor.
    if (metadata.m_descriptor != nullptr && metadata.m_descriptor != &descriptor) {
        throw std::logic_error(QStringLiteral("The property %1 does not hold a %2")
                                   .arg(metadata.m_name, descriptor.typeName)
                                   .toStdString());
    }
    auto source = std::make_shared<EntitySource>();
    source->descriptor = &descriptor;
    source->name = metadata.m_name;
    source->parent = metadata.m_parent;
    // The alias grows along the path: property patient of root visit becomes visit_patient, and a
    // property doctor of that becomes visit_patient_doctor. Two properties of the same record type
    // thus stay apart.
    source->alias = metadata.isRoot() ? metadata.m_name
                                      : metadata.m_parent->alias + QLatin1Char('_') + metadata.m_name;
    source->parentColumn = metadata.m_parentColumn;
    source->ownColumn = metadata.m_ownColumn;
    m_source = std::move(source);
}

QString EntityPathBase::keyColumn() const
{
    const FieldDescriptor* key = recordDescriptor().keyField();
    // Empty when the record has no key; SetPathBase tests for this.
    return key ? key->column : QString();
}

const PathBase* EntityPathBase::path(const QString& fieldName) const
{
    for (const PathBase* candidate : paths()) {
        if (candidate->name() == fieldName)
            return candidate;
    }
    return nullptr;
}

PathMetadata EntityPathBase::propertyMetadata(const char* property, const char* referenceField) const
{
    const RecordDescriptor& own = recordDescriptor();
    const FieldDescriptor& held = requireField(own, QString::fromLatin1(property));
    const FieldDescriptor& reference = requireField(own, QString::fromLatin1(referenceField));
    // The reference field must have a column, as it is this table's side of the join. held.child
    // is tested here because it is called below.
    if (held.kind != FieldKind::Record || held.child == nullptr || !reference.isColumn()) {
        throw std::logic_error(QStringLiteral("%1.%2 is not a record joined on %3")
                                   .arg(own.typeName, held.name, reference.name)
                                   .toStdString());
    }
    const RecordDescriptor* target = held.child();
    const FieldDescriptor* targetKey = target->keyField();
    if (targetKey == nullptr)
        throw std::logic_error(QStringLiteral("%1 has no id field").arg(target->typeName).toStdString());

    PathMetadata metadata;
    metadata.m_name = held.name;
    metadata.m_parent = m_source;
    // For systemGroup of SystemUser with systemGroupId as reference, both columns are named
    // system_group_id: this one in system_user, the next the key of system_group.
    metadata.m_parentColumn = reference.column;
    metadata.m_ownColumn = targetKey->column;
    // Kept so that the constructor can refuse a query type made for another record.
    metadata.m_descriptor = target;
    return metadata;
}

} // namespace Query
