#pragma once

// Counts heap allocations, and mutex locks, made by the current thread while a
// check is armed, so a test can prove that a real-time path allocates nothing
// and takes no lock; and keeps the largest single allocation asked for, so a
// test can bound what a few bytes of input make the code allocate.
//
// Every allocation reaches the C allocator in the end (operator new, JUCE's
// HeapBlock and containers alike), so the counter sits there: exactly one
// source file of a test program defines WENDROSIL_ALLOCATION_COUNTER_DEFINE_HOOKS
// before including this header, which replaces malloc, calloc, realloc and the
// aligned variants with counting wrappers around glibc's own. Locks are counted
// the same way, at pthread_mutex_lock (which std::mutex and JUCE's
// CriticalSection end in). Sanitizer builds bring their own allocator and
// lock interceptors; there the counter is unavailable and checks skip.

#include <cerrno>
#include <cstddef>

#include <pthread.h>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define WENDROSIL_ALLOCATION_COUNTER_AVAILABLE 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define WENDROSIL_ALLOCATION_COUNTER_AVAILABLE 0
#endif
#endif
#if !defined(WENDROSIL_ALLOCATION_COUNTER_AVAILABLE) && defined(__GLIBC__)
#define WENDROSIL_ALLOCATION_COUNTER_AVAILABLE 1
#endif
#ifndef WENDROSIL_ALLOCATION_COUNTER_AVAILABLE
#define WENDROSIL_ALLOCATION_COUNTER_AVAILABLE 0
#endif

namespace allocation_counter
{
constexpr bool isAvailable = WENDROSIL_ALLOCATION_COUNTER_AVAILABLE != 0;

// Plain data with constant initialisation: reading it from inside malloc must
// not itself allocate.
struct ThreadState
{
    bool armed;
    long count;
    long locks;
    std::size_t largest;
};

inline thread_local ThreadState t_state{false, 0, 0, 0};

inline void noteAllocation(std::size_t bytes) noexcept
{
    if (!t_state.armed)
        return;
    ++t_state.count;
    if (bytes > t_state.largest)
        t_state.largest = bytes;
}

inline void noteLock() noexcept
{
    if (t_state.armed)
        ++t_state.locks;
}

// Arms the counter for this thread while it lives.
class ScopedCheck
{
public:
    ScopedCheck() noexcept
        : wasArmed(t_state.armed), countBefore(t_state.count), locksBefore(t_state.locks),
          largestBefore(t_state.largest)
    {
        t_state.armed = true;
        t_state.largest = 0;
    }
    ~ScopedCheck()
    {
        t_state.armed = wasArmed;
        if (largestBefore > t_state.largest)
            t_state.largest = largestBefore;
    }
    ScopedCheck(const ScopedCheck&) = delete;
    ScopedCheck& operator=(const ScopedCheck&) = delete;

    // Allocations made by this thread since the check was armed.
    long allocations() const noexcept { return t_state.count - countBefore; }

    // Mutex locks taken by this thread since the check was armed.
    long locks() const noexcept { return t_state.locks - locksBefore; }

    // The largest single allocation, in bytes, this thread asked for since
    // the check was armed.
    std::size_t largestAllocation() const noexcept { return t_state.largest; }

private:
    bool wasArmed;
    long countBefore;
    long locksBefore;
    std::size_t largestBefore;
};
} // namespace allocation_counter

#if defined(WENDROSIL_ALLOCATION_COUNTER_DEFINE_HOOKS) && WENDROSIL_ALLOCATION_COUNTER_AVAILABLE
extern "C"
{
    void* __libc_malloc(std::size_t size) noexcept;
    void* __libc_calloc(std::size_t count, std::size_t size) noexcept;
    void* __libc_realloc(void* pointer, std::size_t size) noexcept;
    void* __libc_memalign(std::size_t alignment, std::size_t size) noexcept;

    // glibc's own lock, reached by its versioned name under this program's
    // pthread_mutex_lock.
    int wendrosil_glibc_pthread_mutex_lock(pthread_mutex_t* mutex) noexcept;
    __asm__(".symver wendrosil_glibc_pthread_mutex_lock, __pthread_mutex_lock@GLIBC_2.2.5");

    int pthread_mutex_lock(pthread_mutex_t* mutex) noexcept
    {
        allocation_counter::noteLock();
        return wendrosil_glibc_pthread_mutex_lock(mutex);
    }

    void* malloc(std::size_t size) noexcept
    {
        allocation_counter::noteAllocation(size);
        return __libc_malloc(size);
    }

    void* calloc(std::size_t count, std::size_t size) noexcept
    {
        allocation_counter::noteAllocation(count * size);
        return __libc_calloc(count, size);
    }

    void* realloc(void* pointer, std::size_t size) noexcept
    {
        allocation_counter::noteAllocation(size);
        return __libc_realloc(pointer, size);
    }

    void* memalign(std::size_t alignment, std::size_t size) noexcept
    {
        allocation_counter::noteAllocation(size);
        return __libc_memalign(alignment, size);
    }

    void* aligned_alloc(std::size_t alignment, std::size_t size) noexcept
    {
        allocation_counter::noteAllocation(size);
        return __libc_memalign(alignment, size);
    }

    int posix_memalign(void** result, std::size_t alignment, std::size_t size) noexcept
    {
        if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0)
            return EINVAL;
        allocation_counter::noteAllocation(size);
        *result = __libc_memalign(alignment, size);
        return *result != nullptr ? 0 : ENOMEM;
    }
}
#endif
