#include "database/EngineMemory.h"

#include "utility/Logging.h"

#include <openssl/crypto.h>

#include <sqlite3.h>

#include <sys/mman.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {

const Logging::Logger& logger()
{
    static const Logging::Logger log = Logging::logger("EngineMemory");
    return log;
}

constexpr std::size_t granule = 16;
constexpr std::size_t classes = EngineMemory::largestLockedBlock / granule;
// Each extent holds blocks of one size only while any of them is handed out,
// so that a block's size follows from its address.
constexpr std::size_t extentBytes = 16 * 1024;
// Reserved once, locked an extent at a time as blocks are asked for.
constexpr std::size_t reservedBytes = EngineMemory::reservedBytes;
constexpr std::size_t extents = reservedBytes / extentBytes;
constexpr std::uint16_t noExtent = 0xffff;
static_assert(extents < noExtent);

struct FreeBlock {
    FreeBlock* next;
};

struct Extent {
    // Blocks handed back, wiped but for this link.
    FreeBlock* freeBlocks = nullptr;
    // The blocks from the extent's start that were handed out since it took
    // its size, in bytes: those past it were never handed out.
    std::size_t carved = 0;
    std::size_t used = 0;
    std::uint16_t sizeClass = 0;
    // In the list of its size's extents that have room.
    std::uint16_t previous = noExtent;
    std::uint16_t next = noExtent;
};

// An extent whose last block comes back goes back to the extents of no size,
// still locked, for a block of any size: one statement of many small values
// (an IN list of thousands) takes every extent for its sizes while it runs,
// and afterwards they serve the key blocks of the next connections again. A
// size keeps its last extent with room even when it is empty, so that a
// block taken and handed back again and again does not move it in and out.
struct LockedArena {
    std::mutex mutex;
    unsigned char* base = nullptr;
    // Locked in the order of their addresses; none is unlocked again.
    std::size_t extentsLocked = 0;
    bool lockRefused = false;
    bool shortageLogged = false;
    std::array<Extent, extents> extent{};
    std::array<std::uint16_t, classes> withRoom{};
    std::array<std::uint16_t, extents> empty{};
    std::size_t emptyCount = 0;
    std::size_t pageSize = 4096;

    LockedArena() { withRoom.fill(noExtent); }

    bool holds(const void* block) const
    {
        const auto* bytes = static_cast<const unsigned char*>(block);
        return base != nullptr && bytes >= base && bytes < base + reservedBytes;
    }

    std::size_t extentOf(const void* block) const
    {
        return static_cast<std::size_t>(static_cast<const unsigned char*>(block) - base) / extentBytes;
    }

    std::size_t blockSize(const void* block) const
    {
        return (std::size_t(extent[extentOf(block)].sizeClass) + 1) * granule;
    }

    // The rest, under the mutex.
    bool hasRoom(const Extent& candidate) const
    {
        const std::size_t size = (std::size_t(candidate.sizeClass) + 1) * granule;
        return candidate.freeBlocks != nullptr || candidate.carved + size <= extentBytes;
    }

    void linkWithRoom(std::uint16_t index)
    {
        Extent& linked = extent[index];
        linked.previous = noExtent;
        linked.next = withRoom[linked.sizeClass];
        if (linked.next != noExtent)
            extent[linked.next].previous = index;
        withRoom[linked.sizeClass] = index;
    }

    void unlinkWithRoom(std::uint16_t index)
    {
        Extent& unlinked = extent[index];
        if (unlinked.previous != noExtent)
            extent[unlinked.previous].next = unlinked.next;
        else
            withRoom[unlinked.sizeClass] = unlinked.next;
        if (unlinked.next != noExtent)
            extent[unlinked.next].previous = unlinked.previous;
        unlinked.previous = noExtent;
        unlinked.next = noExtent;
    }

    // An empty extent for blocks of the size, or none when the reserve is
    // taken or the system locks no more.
    std::uint16_t takeExtent(std::size_t sizeClass)
    {
        std::uint16_t index = noExtent;
        if (emptyCount > 0) {
            index = empty[--emptyCount];
        } else {
            if (lockRefused || extentsLocked == extents)
                return noExtent;
            if (mlock(base + extentsLocked * extentBytes, extentBytes) != 0) {
                lockRefused = true;
                return noExtent;
            }
            index = static_cast<std::uint16_t>(extentsLocked++);
        }
        Extent& taken = extent[index];
        taken = Extent{};
        taken.sizeClass = static_cast<std::uint16_t>(sizeClass);
        linkWithRoom(index);
        return index;
    }

    void* allocate(std::size_t sizeClass)
    {
        std::uint16_t index = withRoom[sizeClass];
        if (index == noExtent && (index = takeExtent(sizeClass)) == noExtent)
            return nullptr;
        Extent& serving = extent[index];
        void* block = nullptr;
        if (serving.freeBlocks != nullptr) {
            FreeBlock* taken = serving.freeBlocks;
            serving.freeBlocks = taken->next;
            taken->next = nullptr;
            block = taken;
        } else {
            block = base + std::size_t(index) * extentBytes + serving.carved;
            serving.carved += (sizeClass + 1) * granule;
        }
        ++serving.used;
        if (!hasRoom(serving))
            unlinkWithRoom(index);
        return block;
    }

    // A block that was wiped.
    void release(void* block)
    {
        const auto index = static_cast<std::uint16_t>(extentOf(block));
        Extent& owner = extent[index];
        const bool hadRoom = hasRoom(owner);
        auto* freed = static_cast<FreeBlock*>(block);
        freed->next = owner.freeBlocks;
        owner.freeBlocks = freed;
        --owner.used;
        if (!hadRoom)
            linkWithRoom(index);
        if (owner.used == 0 && (withRoom[owner.sizeClass] != index || owner.next != noExtent)) {
            unlinkWithRoom(index);
            empty[emptyCount++] = index;
        }
    }
};

LockedArena& arena()
{
    static LockedArena instance;
    return instance;
}

// The engine sets its own allocator only as it starts, which is too late to
// wrap it: the system heap, each block led by its size, as the engine's own.
constexpr std::size_t sizeHeader = 8;

void* heapMalloc(int size)
{
    auto* block = static_cast<std::int64_t*>(std::malloc(std::size_t(size) + sizeHeader));
    if (block == nullptr)
        return nullptr;
    block[0] = size;
    return block + 1;
}

void heapFree(void* block)
{
    if (block != nullptr)
        std::free(static_cast<std::int64_t*>(block) - 1);
}

int heapSize(void* block)
{
    return block == nullptr ? 0 : int(static_cast<std::int64_t*>(block)[-1]);
}

void* heapRealloc(void* block, int size)
{
    auto* moved = static_cast<std::int64_t*>(
        std::realloc(static_cast<std::int64_t*>(block) - 1, std::size_t(size) + sizeHeader));
    if (moved == nullptr)
        return nullptr;
    moved[0] = size;
    return moved + 1;
}

int heapRoundup(int size)
{
    return (size + 7) & ~7;
}

int heapInit(void*)
{
    return SQLITE_OK;
}

void heapShutdown(void*) {}

sqlite3_mem_methods engineMethods{&heapMalloc, &heapFree, &heapRealloc, &heapSize, &heapRoundup, &heapInit,
                                  &heapShutdown, nullptr};

// Says once, the first time, that a block could not be kept in locked
// memory: from then on some key blocks may stand where they can be swapped
// out. Outside the mutex: the logging may allocate.
void tellOfShortage(bool lockRefused, std::size_t lockedBytes)
{
    if (lockRefused)
        logger()->warn("Some of the engine's small blocks are no longer kept in locked memory: the system allows "
                       "no more than {} kB of it, and the blocks past it come from the ordinary heap",
                       lockedBytes / 1024);
    else
        logger()->warn("Some of the engine's small blocks are no longer kept in locked memory: all {} kB kept for "
                       "them are in use, and the blocks past them come from the ordinary heap",
                       lockedBytes / 1024);
}

void* lockedMalloc(int size)
{
    if (size > 0 && std::size_t(size) <= EngineMemory::largestLockedBlock) {
        LockedArena& locked = arena();
        bool shortageNews = false;
        bool lockRefused = false;
        std::size_t lockedBytes = 0;
        {
            std::lock_guard<std::mutex> guard(locked.mutex);
            if (void* block = locked.allocate((std::size_t(size) - 1) / granule))
                return block;
            shortageNews = !locked.shortageLogged;
            locked.shortageLogged = true;
            lockRefused = locked.lockRefused;
            lockedBytes = locked.extentsLocked * extentBytes;
        }
        if (shortageNews)
            tellOfShortage(lockRefused, lockedBytes);
    }
    return engineMethods.xMalloc(size);
}

bool wiped(const unsigned char* bytes, std::size_t size)
{
    for (std::size_t index = 0; index < size; ++index) {
        if (bytes[index] != 0)
            return false;
    }
    return true;
}

void lockedFree(void* block)
{
    if (block == nullptr)
        return;
    LockedArena& locked = arena();
    if (!locked.holds(block)) {
        engineMethods.xFree(block);
        return;
    }
    const std::size_t size = locked.blockSize(block);
    auto* bytes = static_cast<unsigned char*>(block);
    // The engine wipes a block it kept a key in, then unlocks its pages,
    // which other blocks share.
    const bool unlocked = wiped(bytes, size);
    if (!unlocked)
        OPENSSL_cleanse(bytes, size);
    if (unlocked) {
        const auto first = reinterpret_cast<std::uintptr_t>(bytes) & ~(std::uintptr_t(locked.pageSize) - 1);
        mlock(reinterpret_cast<void*>(first), reinterpret_cast<std::uintptr_t>(bytes) + size - first);
    }
    std::lock_guard<std::mutex> guard(locked.mutex);
    locked.release(block);
}

int lockedSize(void* block)
{
    const LockedArena& locked = arena();
    return locked.holds(block) ? int(locked.blockSize(block)) : engineMethods.xSize(block);
}

void* lockedRealloc(void* block, int size)
{
    const LockedArena& locked = arena();
    if (block == nullptr)
        return lockedMalloc(size);
    if (!locked.holds(block) && std::size_t(size) > EngineMemory::largestLockedBlock)
        return engineMethods.xRealloc(block, size);
    void* moved = lockedMalloc(size);
    if (moved == nullptr)
        return nullptr;
    const int kept = lockedSize(block);
    std::memcpy(moved, block, std::size_t(kept < size ? kept : size));
    lockedFree(block);
    return moved;
}

int lockedRoundup(int size)
{
    if (size > 0 && std::size_t(size) <= EngineMemory::largestLockedBlock)
        return int((std::size_t(size) + granule - 1) / granule * granule);
    return engineMethods.xRoundup(size);
}

int lockedInit(void* data)
{
    return engineMethods.xInit(data);
}

void lockedShutdown(void* data)
{
    engineMethods.xShutdown(data);
}

} // namespace

bool EngineMemory::install()
{
    static const bool installed = [] {
        LockedArena& locked = arena();
        locked.pageSize = std::size_t(sysconf(_SC_PAGESIZE));
        sqlite3_mem_methods configured{};
        if (sqlite3_config(SQLITE_CONFIG_GETMALLOC, &configured) != SQLITE_OK) {
            logger()->warn("The engine was started before its allocator could be given; its key blocks stay "
                           "where it puts them");
            return false;
        }
        if (configured.xMalloc != nullptr)
            engineMethods = configured;
        void* reserved =
            mmap(nullptr, reservedBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (reserved == MAP_FAILED) {
            logger()->warn("No memory to keep the engine's key blocks in");
            return false;
        }
        locked.base = static_cast<unsigned char*>(reserved);
        static const sqlite3_mem_methods methods{&lockedMalloc, &lockedFree, &lockedRealloc, &lockedSize,
                                                 &lockedRoundup, &lockedInit, &lockedShutdown, nullptr};
        if (sqlite3_config(SQLITE_CONFIG_MALLOC, &methods) != SQLITE_OK) {
            munmap(reserved, reservedBytes);
            locked.base = nullptr;
            logger()->warn("The engine was started before its allocator could be given; its key blocks stay "
                           "where it puts them");
            return false;
        }
        return true;
    }();
    return installed;
}

std::size_t EngineMemory::lockedBytes()
{
    LockedArena& locked = arena();
    std::lock_guard<std::mutex> guard(locked.mutex);
    return locked.extentsLocked * extentBytes;
}
