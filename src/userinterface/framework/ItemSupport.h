#pragma once

#include "database/model/AbstractModel.h"
#include "utility/EnumSupport.h"

#include <QMetaType>
#include <QString>
#include <QVariant>

#include <memory>
#include <type_traits>
#include <utility>

// What the widget helpers and the models show and carry of an item: a
// record (held through a shared pointer, so that a record an edit dialog
// changes in place is the one the widget shows) or an enumeration constant.
//
// An item's text form is a record's display name, or a constant's label
// where its enumeration has one (label(E), in the current language) and
// else its name. As widget data a record travels as a ReflectablePointer
// and a constant as itself. Records are equal by AbstractModel::equals
// (class and id; a record without an id only to itself), constants by value.
namespace ItemSupport {

template <typename E, typename = void>
struct HasLabel : std::false_type {};
template <typename E>
struct HasLabel<E, std::void_t<decltype(label(std::declval<E>()))>> : std::true_type {};

// The type a widget holds for T: the constant itself, or a shared record.
template <typename T>
using Item = std::conditional_t<std::is_enum_v<T>, T, std::shared_ptr<T>>;

template <typename T>
QString textForm(const std::shared_ptr<T>& record)
{
    return record ? record->displayName().value_or(QString()) : QString();
}

template <typename E, std::enable_if_t<std::is_enum_v<E>, int> = 0>
QString textForm(E constant)
{
    if constexpr (HasLabel<E>::value)
        return label(constant);
    else
        return Enums::name(constant);
}

template <typename T>
QVariant toVariant(const std::shared_ptr<T>& record)
{
    if (!record)
        return QVariant();
    return QVariant::fromValue(ReflectablePointer(std::static_pointer_cast<Reflectable>(record)));
}

template <typename E, std::enable_if_t<std::is_enum_v<E>, int> = 0>
QVariant toVariant(E constant)
{
    return QVariant::fromValue(constant);
}

// The item a variant carries, when it carries one of type T: a record of
// class T (or derived from it), or a constant of enumeration T. None (a null
// pointer or an empty optional) otherwise.
template <typename T>
std::conditional_t<std::is_enum_v<T>, std::optional<T>, std::shared_ptr<T>> fromVariant(const QVariant& data)
{
    if constexpr (std::is_enum_v<T>) {
        if (data.metaType() == QMetaType::fromType<T>())
            return data.value<T>();
        return std::nullopt;
    } else {
        if (data.metaType() != QMetaType::fromType<ReflectablePointer>())
            return nullptr;
        return std::dynamic_pointer_cast<T>(data.value<ReflectablePointer>());
    }
}

template <typename T>
bool equal(const std::shared_ptr<T>& left, const std::shared_ptr<T>& right)
{
    if (!left || !right)
        return left == right;
    return left->equals(*right);
}

template <typename E, std::enable_if_t<std::is_enum_v<E>, int> = 0>
bool equal(E left, E right)
{
    return left == right;
}

} // namespace ItemSupport
