#pragma once

#include "database/model/RecordDescriptor.h"

#include <QString>
#include <QVariant>

#include <memory>
#include <optional>

// One named parameter of a report template. The name is fixed when the
// descriptor makes the parameter and is the key under which the value
// reaches the template; a parameter without a value is not passed at all,
// so the template's own default applies.
class ReportParameter : public Reflectable {
public:
    const QString& name() const { return m_name; }
    // The value as QString or qint64; an invalid QVariant when there is none.
    virtual QVariant variantValue() const = 0;

protected:
    explicit ReportParameter(QString name) : m_name(std::move(name)) {}

private:
    QString m_name;
};

// T is qint64 (ids) or QString (texts). In the JSON form a parameter is an
// object with the one member "value"; its name does not travel, since the
// member of the descriptor that holds it already names it.
template <typename T>
class Parameter final : public ReportParameter {
public:
    explicit Parameter(QString name) : ReportParameter(std::move(name)) {}

    std::optional<T> value;

    QVariant variantValue() const override { return value ? QVariant::fromValue(*value) : QVariant(); }

    static const RecordDescriptor& staticDescriptor()
    {
        static const RecordDescriptor descriptor{
            QStringLiteral("Parameter"),
            QString(),
            [] { return std::make_shared<Parameter<T>>(QString()); },
            {makeField("value", nullptr, &Parameter<T>::value)},
        };
        return descriptor;
    }
    const RecordDescriptor& descriptor() const override { return staticDescriptor(); }
};

namespace FieldSupport {

// A parameter member of a descriptor is a nested record of the field table.
// Reading it gives a copy (none when the parameter has no value, so that the
// member is left out of the JSON form); writing it takes over the value
// only, so that the member keeps the name its descriptor gave it.
template <typename T>
struct Traits<Parameter<T>> {
    static constexpr FieldKind kind = FieldKind::Record;
    static QVariant get(const Parameter<T>& parameter)
    {
        if (!parameter.value)
            return QVariant();
        return QVariant::fromValue(ReflectablePointer(std::make_shared<Parameter<T>>(parameter)));
    }
    static void set(Parameter<T>& target, const QVariant& value)
    {
        std::shared_ptr<Parameter<T>> source;
        if (value.isValid())
            source = std::dynamic_pointer_cast<Parameter<T>>(value.value<ReflectablePointer>());
        if (source)
            target.value = source->value;
        else
            target.value.reset();
    }
};

} // namespace FieldSupport

// The field of a parameter member: makeField does not know that a
// Parameter is a nested record, so the child table is named here.
template <typename R, typename T>
FieldDescriptor makeParameterField(const char* name, Parameter<T> R::*member)
{
    FieldDescriptor field = makeField(name, nullptr, member);
    field.child = [] { return &Parameter<T>::staticDescriptor(); };
    return field;
}
