#pragma once

// The labelled value form: each constant stores a value text (what records
// hold) and the text key of its label (what users see). The label is looked
// up anew on every call, so it follows the current language.

#include "enumeration/ApplicationUtilities.h"
#include "enumeration/TextKey.h"
#include "utility/EnumSupport.h"

#include <type_traits>

struct LabelledEntry {
    std::string_view value;
    TextKey textKey;
};

template <typename E>
struct LabelledValues;
// A specialisation provides: static constexpr std::array<LabelledEntry, N> entries;

template <typename E, typename = void>
struct IsLabelled : std::false_type {};
template <typename E>
struct IsLabelled<E, std::void_t<decltype(LabelledValues<E>::entries)>> : std::true_type {};

// The value text that records store for the constant.
template <typename E, std::enable_if_t<IsLabelled<E>::value, int> = 0>
QString value(E constant)
{
    const std::string_view text = LabelledValues<E>::entries[static_cast<std::size_t>(constant)].value;
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

template <typename E, std::enable_if_t<IsLabelled<E>::value, int> = 0>
TextKey textKey(E constant)
{
    return LabelledValues<E>::entries[static_cast<std::size_t>(constant)].textKey;
}

// The constant's label in the current language (its text form); "!?key!?"
// when missing. Named label() because a global toString() would collide with
// the toString() overloads Qt's own headers declare.
template <typename E, std::enable_if_t<IsLabelled<E>::value, int> = 0>
QString label(E constant)
{
    return ApplicationUtilities::text(textKey(constant));
}

// Declares a labelled value enumeration from an X-list of
// X(CONSTANT, "Value text", textKeyIdentifier).
#define CLINIVERON_LABELLED_ENUM(EnumName, LIST)                                                     \
    enum class EnumName : int {                                                                     \
        LIST(CLINIVERON_LABELLED_ENUM_CONSTANT)                                                     \
    };                                                                                              \
    template <>                                                                                     \
    struct EnumTraits<EnumName> {                                                                   \
        static constexpr std::string_view qualifiedName = "enumeration." #EnumName;                 \
        static constexpr std::array names = {LIST(CLINIVERON_LABELLED_ENUM_NAME)};                 \
    };                                                                                              \
    template <>                                                                                     \
    struct LabelledValues<EnumName> {                                                               \
        static constexpr std::array entries = {LIST(CLINIVERON_LABELLED_ENUM_ENTRY)};              \
    };

#define CLINIVERON_LABELLED_ENUM_CONSTANT(constant, valueText, key) constant,
#define CLINIVERON_LABELLED_ENUM_NAME(constant, valueText, key) std::string_view(#constant),
#define CLINIVERON_LABELLED_ENUM_ENTRY(constant, valueText, key) LabelledEntry{valueText, TextKey::key},
