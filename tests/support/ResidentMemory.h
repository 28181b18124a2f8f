#pragma once

// How much of the process's memory is resident, for tests that check a long
// run or many opened windows do not keep growing.

#include <cstdio>
#include <unistd.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace resident_memory
{
// AddressSanitizer holds freed memory back in its quarantine, so there the
// resident memory grows with everything built and freed; it reports every use
// of freed memory instead.
#if defined(__SANITIZE_ADDRESS__)
#define WENDROSIL_RESIDENT_MEMORY_IS_MEANINGFUL 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define WENDROSIL_RESIDENT_MEMORY_IS_MEANINGFUL 0
#endif
#endif
#ifndef WENDROSIL_RESIDENT_MEMORY_IS_MEANINGFUL
#define WENDROSIL_RESIDENT_MEMORY_IS_MEANINGFUL 1
#endif
constexpr bool isMeaningful = WENDROSIL_RESIDENT_MEMORY_IS_MEANINGFUL != 0;

// The resident set in bytes, from /proc/self/statm; 0 when it cannot be read.
// Memory freed but still held by the allocator goes back to the system first,
// so that the reading does not depend on how the threads' frees happened to
// fall between two readings.
inline long residentBytes()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
    long pages = 0, resident = 0;
    if (FILE* file = std::fopen("/proc/self/statm", "r"))
    {
        if (std::fscanf(file, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(file);
    }
    return resident * sysconf(_SC_PAGESIZE);
}
} // namespace resident_memory
