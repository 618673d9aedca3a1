#pragma once

// The common form of every enumeration: a scoped C++ enum whose constants are
// numbered from 0 in declaration order, plus a specialisation of EnumTraits
// that names the enumeration and its constants. Fields of the constants live
// in per-enumeration functions beside the enum (value(), textKey() ...).
//
// Everything here is immutable after static initialisation and safe to read
// from any thread.

#include <QList>
#include <QString>

#include <array>
#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string_view>

template <typename E>
struct EnumTraits;
// A specialisation provides:
//   static constexpr std::string_view qualifiedName;   // "enumeration.Gender"
//   static constexpr std::array<std::string_view, N> names;  // in declaration order

namespace Enums {

template <typename E>
constexpr std::size_t count()
{
    return EnumTraits<E>::names.size();
}

template <typename E>
constexpr int ordinal(E constant)
{
    return static_cast<int>(constant);
}

template <typename E>
QString name(E constant)
{
    const std::string_view text = EnumTraits<E>::names[static_cast<std::size_t>(constant)];
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

// Every constant in declaration order; the caller owns the returned list.
template <typename E>
QList<E> values()
{
    QList<E> result;
    result.reserve(static_cast<qsizetype>(count<E>()));
    for (std::size_t i = 0; i < count<E>(); ++i)
        result.append(static_cast<E>(i));
    return result;
}

// The constant whose name equals the given name exactly; case counts.
template <typename E>
E valueOf(const QString& constantName)
{
    const QByteArray wanted = constantName.toUtf8();
    const std::string_view key(wanted.constData(), static_cast<std::size_t>(wanted.size()));
    for (std::size_t i = 0; i < count<E>(); ++i) {
        if (EnumTraits<E>::names[i] == key)
            return static_cast<E>(i);
    }
    throw std::invalid_argument("No enum constant " + std::string(EnumTraits<E>::qualifiedName)
                                + "." + std::string(key));
}

template <typename E>
E valueOf(const std::optional<QString>& constantName)
{
    if (!constantName)
        throw std::invalid_argument("Name is null");
    return valueOf<E>(*constantName);
}

// The lookup of a stored value: the first constant, in declaration order,
// whose value() equals the given one exactly. Works for every enumeration
// that has a value(E) function.
template <typename E, typename V>
std::optional<E> fromValue(const V& wanted)
{
    for (std::size_t i = 0; i < count<E>(); ++i) {
        const E constant = static_cast<E>(i);
        if (value(constant) == wanted)
            return constant;
    }
    return std::nullopt;
}

template <typename E, typename V>
std::optional<E> fromValue(const std::optional<V>& wanted)
{
    if (!wanted)
        return std::nullopt;
    return fromValue<E>(*wanted);
}

} // namespace Enums
