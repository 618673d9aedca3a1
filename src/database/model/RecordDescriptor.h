#pragma once

// One description per record type: its fields in declaration order, each with
// the name used in the JSON form and by tables, the database column (if any),
// its kind and a typed accessor. The JSON codec, the SQL column lists, the
// blank-text clean-up and the lookup of a column by name are all driven from
// these tables, so a field is declared exactly once.
//
// Descriptors are built once (function-local statics) and are read-only
// afterwards: safe to share between threads.

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

class Reflectable;
struct RecordDescriptor;

using ReflectablePointer = std::shared_ptr<Reflectable>;
using ReflectableList = QList<ReflectablePointer>;
Q_DECLARE_METATYPE(ReflectablePointer)
Q_DECLARE_METATYPE(ReflectableList)

// Anything with a field table: records, search criteria, request envelopes.
class Reflectable {
public:
    virtual ~Reflectable() = default;
    virtual const RecordDescriptor& descriptor() const = 0;
};

enum class FieldKind {
    Text,       // std::optional<QString>
    Long,       // std::optional<qint64>
    Integer,    // std::optional<int>
    Double,     // std::optional<double>
    Boolean,    // std::optional<bool> or bool
    DateTime,   // std::optional<QDateTime>, milliseconds since 1970 outside memory
    Bytes,      // std::optional<QByteArray>
    LongList,   // std::optional<QList<qint64>> (sets of ids)
    TextList,   // std::optional<QList<QString>>
    Record,     // std::shared_ptr<Child>
    RecordList, // std::optional<QList<std::shared_ptr<Child>>>
};

enum FieldFlag : unsigned {
    NoFlags = 0,
    InJson = 1u << 0,  // a member of the JSON form
    IsKey = 1u << 1,   // the record's id column
};

// Values cross the accessor as QVariant: an invalid (null) QVariant is none;
// otherwise QString, qint64, int, double, bool, QDateTime, QByteArray,
// QList<qint64>, QStringList, ReflectablePointer or ReflectableList.
struct FieldDescriptor {
    QString name;
    QString column; // empty: not stored in a column of the record's table
    FieldKind kind = FieldKind::Text;
    unsigned flags = InJson;
    const RecordDescriptor* (*child)() = nullptr; // for Record and RecordList
    std::function<QVariant(const Reflectable&)> get;
    std::function<void(Reflectable&, const QVariant&)> set;

    bool isColumn() const { return !column.isEmpty(); }
    bool inJson() const { return (flags & InJson) != 0; }
    bool isKey() const { return (flags & IsKey) != 0; }
};

struct RecordDescriptor {
    QString typeName;  // the record's class name, "Patient"
    QString table;     // empty for types that are not stored
    std::function<std::shared_ptr<Reflectable>()> create;
    QList<FieldDescriptor> fields;
    // Its JSON form leaves out the members that are none instead of writing null.
    bool leavesOutNone = false;

    const FieldDescriptor* field(const QString& name) const
    {
        for (const FieldDescriptor& candidate : fields) {
            if (candidate.name == name)
                return &candidate;
        }
        return nullptr;
    }

    const FieldDescriptor* keyField() const
    {
        for (const FieldDescriptor& candidate : fields) {
            if (candidate.isKey())
                return &candidate;
        }
        return nullptr;
    }

    // The database column of a field, empty when the field has none.
    QString columnOf(const QString& name) const
    {
        const FieldDescriptor* found = field(name);
        return found ? found->column : QString();
    }
};

namespace FieldSupport {

template <typename T>
struct IsSharedPointer : std::false_type {};
template <typename T>
struct IsSharedPointer<std::shared_ptr<T>> : std::true_type {};

template <typename T>
struct Traits;

template <typename Scalar, FieldKind Kind>
struct OptionalScalarTraits {
    static constexpr FieldKind kind = Kind;
    static QVariant get(const std::optional<Scalar>& value)
    {
        return value ? QVariant::fromValue(*value) : QVariant();
    }
    static void set(std::optional<Scalar>& target, const QVariant& value)
    {
        if (value.isValid() && !value.isNull())
            target = value.value<Scalar>();
        else
            target.reset();
    }
};

template <>
struct Traits<std::optional<QString>> : OptionalScalarTraits<QString, FieldKind::Text> {};
template <>
struct Traits<std::optional<qint64>> : OptionalScalarTraits<qint64, FieldKind::Long> {};
template <>
struct Traits<std::optional<int>> : OptionalScalarTraits<int, FieldKind::Integer> {};
template <>
struct Traits<std::optional<double>> : OptionalScalarTraits<double, FieldKind::Double> {};
template <>
struct Traits<std::optional<bool>> : OptionalScalarTraits<bool, FieldKind::Boolean> {};
template <>
struct Traits<std::optional<QDateTime>> : OptionalScalarTraits<QDateTime, FieldKind::DateTime> {};
template <>
struct Traits<std::optional<QByteArray>> : OptionalScalarTraits<QByteArray, FieldKind::Bytes> {};
template <>
struct Traits<std::optional<QList<qint64>>> : OptionalScalarTraits<QList<qint64>, FieldKind::LongList> {};
template <>
struct Traits<std::optional<QList<QString>>> : OptionalScalarTraits<QList<QString>, FieldKind::TextList> {};

template <>
struct Traits<bool> {
    static constexpr FieldKind kind = FieldKind::Boolean;
    static QVariant get(bool value) { return QVariant(value); }
    static void set(bool& target, const QVariant& value) { target = value.isValid() && value.toBool(); }
};

template <typename Child>
struct Traits<std::shared_ptr<Child>> {
    static constexpr FieldKind kind = FieldKind::Record;
    static QVariant get(const std::shared_ptr<Child>& value)
    {
        return value ? QVariant::fromValue(ReflectablePointer(value)) : QVariant();
    }
    static void set(std::shared_ptr<Child>& target, const QVariant& value)
    {
        target = value.isValid() ? std::dynamic_pointer_cast<Child>(value.value<ReflectablePointer>()) : nullptr;
    }
};

template <typename Child>
struct Traits<std::optional<QList<std::shared_ptr<Child>>>> {
    static constexpr FieldKind kind = FieldKind::RecordList;
    static QVariant get(const std::optional<QList<std::shared_ptr<Child>>>& value)
    {
        if (!value)
            return QVariant();
        ReflectableList list;
        list.reserve(value->size());
        for (const std::shared_ptr<Child>& item : *value)
            list.append(item);
        return QVariant::fromValue(list);
    }
    static void set(std::optional<QList<std::shared_ptr<Child>>>& target, const QVariant& value)
    {
        if (!value.isValid()) {
            target.reset();
            return;
        }
        QList<std::shared_ptr<Child>> list;
        for (const ReflectablePointer& item : value.value<ReflectableList>())
            list.append(std::dynamic_pointer_cast<Child>(item));
        target = std::move(list);
    }
};

template <typename Child>
const RecordDescriptor* childDescriptorOf()
{
    return &Child::staticDescriptor();
}

} // namespace FieldSupport

// Declares one field of record type R backed by a public member.
// column: empty when the field is not a column of R's table.
template <typename R, typename T>
FieldDescriptor makeField(const char* name, const char* column, T R::*member, unsigned flags = InJson)
{
    using Traits = FieldSupport::Traits<T>;
    FieldDescriptor field;
    field.name = QString::fromLatin1(name);
    field.column = column ? QString::fromLatin1(column) : QString();
    field.kind = Traits::kind;
    field.flags = flags;
    field.get = [member](const Reflectable& record) {
        return Traits::get(static_cast<const R&>(record).*member);
    };
    field.set = [member](Reflectable& record, const QVariant& value) {
        Traits::set(static_cast<R&>(record).*member, value);
    };
    if constexpr (FieldSupport::IsSharedPointer<T>::value) {
        field.child = &FieldSupport::childDescriptorOf<typename T::element_type>;
    } else if constexpr (Traits::kind == FieldKind::RecordList) {
        field.child = &FieldSupport::childDescriptorOf<typename T::value_type::value_type::element_type>;
    }
    return field;
}
