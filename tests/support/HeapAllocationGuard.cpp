/*
 * Counts the heap allocations each thread makes by replacing every global operator new and delete,
 * and on glibc builds without sanitizers also malloc and its relatives, which forward to glibc's
 * own __libc_ entry points. A guard's constructor makes its own count the thread's active counter
 * and keeps the guard it displaced; the destructor restores that guard. Guards therefore nest like
 * a stack, must end in reverse order of creation, and only the innermost one counts.
 */
#include "HeapAllocationGuard.h"

#include <cstdlib>
#include <new>

namespace
{
thread_local HeapAllocationGuard* activeGuard = nullptr;
// Points at the innermost guard's count; while it is null, allocations on this thread go
// uncounted.
thread_local int* activeCount = nullptr;

void noteAllocation() noexcept
{
    if (activeCount != nullptr)
        ++*activeCount;
}
} // namespace

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
// With a sanitizer the malloc wrappers are left out, so operator new counts for itself.
#define WENDROSIL_UNDER_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define WENDROSIL_UNDER_SANITIZER 1
#endif

#if defined(__GLIBC__) && !defined(WENDROSIL_UNDER_SANITIZER)
#define WENDROSIL_COUNT_MALLOC 1

// glibc's own entry points, under the names it exports for programs that
// replace the allocator.
extern "C"
{
    void* __libc_malloc(size_t);
    void* __libc_calloc(size_t, size_t);
    void* __libc_realloc(void*, size_t);
    void* __libc_memalign(size_t, size_t);
    void __libc_free(void*);

    void* malloc(size_t size)
    {
        noteAllocation();
        return __libc_malloc(size);
    }

    void* calloc(size_t count, size_t size)
    {
        noteAllocation();
        return __libc_calloc(count, size);
    }

    // Each call counts as one allocation, whether the block grows, shrinks or moves.
    void* realloc(void* pointer, size_t size)
    {
        noteAllocation();
        return __libc_realloc(pointer, size);
    }

    void* aligned_alloc(size_t alignment, size_t size)
    {
        noteAllocation();
        return __libc_memalign(alignment, size);
    }

    void* memalign(size_t alignment, size_t size)
    {
        noteAllocation();
        return __libc_memalign(alignment, size);
    }

    int posix_memalign(void** result, size_t alignment, size_t size)
    {
        noteAllocation();
        *result = __libc_memalign(alignment, size);
        return *result != nullptr ? 0 : 12; // ENOMEM
    }

    // Releases are not counted, so a guard's count only grows.
    void free(void* pointer)
    {
        __libc_free(pointer);
    }
}
#endif

namespace
{
// Counts once: through the malloc wrappers when they are there, here otherwise.
void noteAllocationUnlessMallocCounts() noexcept
{
#if !defined(WENDROSIL_COUNT_MALLOC)
    noteAllocation();
#endif
}

void* allocate(std::size_t size)
{
    noteAllocationUnlessMallocCounts();
    // A size of 0 asks for 1 byte, because malloc(0) may return null, which would wrongly throw.
    if (void* pointer = std::malloc(size == 0 ? 1 : size))
        return pointer;
    throw std::bad_alloc();
}

void* allocateAligned(std::size_t size, std::align_val_t alignment)
{
    noteAllocationUnlessMallocCounts();
    const auto a = static_cast<std::size_t>(alignment);
    void* pointer = nullptr;
    // posix_memalign refuses alignments below pointer size, so, for example, an alignment of 4
    // becomes 8 on a 64-bit build. On glibc this call goes through the counting wrapper above.
    if (posix_memalign(&pointer, a < sizeof(void*) ? sizeof(void*) : a, size == 0 ? 1 : size) != 0)
        throw std::bad_alloc();
    return pointer;
}
} // namespace

void* operator new(std::size_t size)
{
    return allocate(size);
}
void* operator new[](std::size_t size)
{
    return allocate(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    // The nothrow forms report failure as null instead of bad_alloc.
    try
    {
        return allocate(size);
    }
    catch (...)
    {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    try
    {
        return allocate(size);
    }
    catch (...)
    {
        return nullptr;
    }
}
void* operator new(std::size_t size, std::align_val_t alignment)
{
    return allocateAligned(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment)
{
    return allocateAligned(size, alignment);
}
// Every form can release through free, because every new form allocates with malloc or
// posix_memalign.
void operator delete(void* pointer) noexcept
{
    std::free(pointer);
}
void operator delete[](void* pointer) noexcept
{
    std::free(pointer);
}
void operator delete(void* pointer, std::size_t) noexcept
{
    std::free(pointer);
}
void operator delete[](void* pointer, std::size_t) noexcept
{
    std::free(pointer);
}
void operator delete(void* pointer, std::align_val_t) noexcept
{
    std::free(pointer);
}
void operator delete[](void* pointer, std::align_val_t) noexcept
{
    std::free(pointer);
}
void operator delete(void* pointer, std::size_t, std::align_val_t) noexcept
{
    std::free(pointer);
}
void operator delete[](void* pointer, std::size_t, std::align_val_t) noexcept
{
    std::free(pointer);
}

HeapAllocationGuard::HeapAllocationGuard() : previous(activeGuard)
{
    activeGuard = this;
    activeCount = &count;
}

HeapAllocationGuard::~HeapAllocationGuard()
{
    activeGuard = previous;
    // Hands counting back to the outer guard's count, or stops counting when there is none.
    activeCount = previous != nullptr ? &previous->count : nullptr;
}

bool HeapAllocationGuard::countsMalloc()
{
#if defined(WENDROSIL_COUNT_MALLOC)
    return true;
#else
    return false;
#endif
}
