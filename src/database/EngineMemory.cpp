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
// Each extent holds blocks of one size only, so that a block's size follows
// from its address.
constexpr std::size_t extentBytes = 16 * 1024;
// Reserved once, locked an extent at a time as blocks are asked for.
constexpr std::size_t reservedBytes = 8 * 1024 * 1024;
constexpr std::size_t extents = reservedBytes / extentBytes;

struct FreeBlock {
    FreeBlock* next;
};

struct LockedArena {
    std::mutex mutex;
    unsigned char* base = nullptr;
    std::size_t extentsTaken = 0;
    bool exhausted = false;
    std::array<unsigned char, extents> classOfExtent{};
    std::array<FreeBlock*, classes> freeBlocks{};
    std::size_t pageSize = 4096;

    bool holds(const void* block) const
    {
        const auto* bytes = static_cast<const unsigned char*>(block);
        return base != nullptr && bytes >= base && bytes < base + reservedBytes;
    }

    std::size_t blockSize(const void* block) const
    {
        const auto extent = static_cast<std::size_t>(static_cast<const unsigned char*>(block) - base) / extentBytes;
        return (std::size_t(classOfExtent[extent]) + 1) * granule;
    }

    // Under the mutex.
    bool addExtent(std::size_t sizeClass)
    {
        if (exhausted || extentsTaken == extents)
            return false;
        unsigned char* extent = base + extentsTaken * extentBytes;
        if (mlock(extent, extentBytes) != 0) {
            exhausted = true;
            logger()->warn("The engine's small blocks are no longer kept in locked memory: the system allows no "
                           "more than {} kB of it",
                           extentsTaken * extentBytes / 1024);
            return false;
        }
        classOfExtent[extentsTaken++] = static_cast<unsigned char>(sizeClass);
        const std::size_t size = (sizeClass + 1) * granule;
        for (std::size_t offset = extentBytes - extentBytes % size; offset >= size;) {
            offset -= size;
            auto* block = reinterpret_cast<FreeBlock*>(extent + offset);
            block->next = freeBlocks[sizeClass];
            freeBlocks[sizeClass] = block;
        }
        return true;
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

void* lockedMalloc(int size)
{
    if (size > 0 && std::size_t(size) <= EngineMemory::largestLockedBlock) {
        LockedArena& locked = arena();
        const std::size_t sizeClass = (std::size_t(size) - 1) / granule;
        std::lock_guard<std::mutex> guard(locked.mutex);
        if (locked.freeBlocks[sizeClass] != nullptr || locked.addExtent(sizeClass)) {
            FreeBlock* block = locked.freeBlocks[sizeClass];
            locked.freeBlocks[sizeClass] = block->next;
            block->next = nullptr;
            return block;
        }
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
    auto* freed = static_cast<FreeBlock*>(block);
    freed->next = locked.freeBlocks[(size / granule) - 1];
    locked.freeBlocks[(size / granule) - 1] = freed;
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
    return locked.extentsTaken * extentBytes;
}
