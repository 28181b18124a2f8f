#pragma once

// Counts the heap allocations that the current thread makes while a guard is
// alive: every form of operator new, and on glibc without sanitizers also
// malloc, calloc, realloc and the aligned allocators (JUCE's HeapBlock uses them).
class HeapAllocationGuard
{
public:
    HeapAllocationGuard();
    ~HeapAllocationGuard();

    HeapAllocationGuard(const HeapAllocationGuard&) = delete;
    HeapAllocationGuard& operator=(const HeapAllocationGuard&) = delete;

    int allocations() const { return count; }

    // Whether malloc and its relatives are counted too, not only operator new.
    static bool countsMalloc();

private:
    int count = 0;
    HeapAllocationGuard* previous = nullptr;
};
