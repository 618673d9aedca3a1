#pragma once

#include <cstddef>

// The engine locks every block it keeps a key in (its cipher and MAC keys,
// their hexadecimal form, its salts) and, when it frees a block, wipes it
// and unlocks every memory page the block touches. The system heap puts
// unrelated blocks on one page, so freeing any of them unlocked the pages of
// the keys still in use beside it, and they could be swapped out.
//
// install() gives the engine an allocator whose small blocks, the sizes the
// engine keeps keys in, come from memory of their own that stays locked:
// when the engine hands back a block it has wiped (and unlocked), its pages
// are locked again before anything else can run on them. Every small block
// is wiped when freed, and memory whose blocks all came back serves blocks
// of any size again, so that what ran before (a statement of thousands of
// small values) leaves the next connection's keys room. Larger blocks
// (pages, caches) come from the engine's own allocator as before. Should the
// locked memory be in use or locking fail (the system's limit), small blocks
// come from the engine's own allocator too, and a warning is logged the
// first time.
class EngineMemory {
public:
    EngineMemory() = delete;

    // Once per process, before anything else uses the engine (later calls
    // return the first one's answer); whether the allocator is in place.
    static bool install();

    // The largest block kept in locked memory.
    static constexpr std::size_t largestLockedBlock = 256;
    // How much memory the small blocks may take, in bytes; past it they come
    // from the engine's own allocator.
    static constexpr std::size_t reservedBytes = 8 * 1024 * 1024;

    // How much locked memory the small blocks hold, in bytes: for tests and
    // benchmarks.
    static std::size_t lockedBytes();
};
