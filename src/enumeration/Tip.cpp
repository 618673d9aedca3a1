/*
 * Serves the fixed facts of each tip from a constant table generated from CLINIVERON_TIPS, and
 * keeps the changing shown marks in a separate array; both are indexed by the constant's value.
 */
#include "enumeration/Tip.h"

#include <atomic>
#include <iterator>

namespace {

struct TipEntry {
    std::string_view preferenceKey;
    std::optional<TextKey> textKey;
};

constexpr TipEntry entries[] = {
#define CLINIVERON_TIP_ENTRY(constant, preference, key) TipEntry{preference, key},
    CLINIVERON_TIPS(CLINIVERON_TIP_ENTRY)
#undef CLINIVERON_TIP_ENTRY
};
static_assert(std::size(entries) == Enums::count<Tip>());

// Atomic so that threads can read and set marks without a lock; a test followed by a set is still
// two separate steps.
std::atomic<bool> displayedMarks[std::size(entries)] = {};

const TipEntry& entry(Tip tip)
{
    return entries[static_cast<std::size_t>(tip)];
}

} // namespace

QString preferenceKey(Tip tip)
{
    const std::string_view key = entry(tip).preferenceKey;
    return QString::fromLatin1(key.data(), static_cast<qsizetype>(key.size()));
}

std::optional<TextKey> textKey(Tip tip)
{
    return entry(tip).textKey;
}

bool tipDisplayed(Tip tip)
{
    return displayedMarks[static_cast<std::size_t>(tip)].load();
}

void tipDisplayed(Tip tip, bool displayed)
{
    displayedMarks[static_cast<std::size_t>(tip)].store(displayed);
}
