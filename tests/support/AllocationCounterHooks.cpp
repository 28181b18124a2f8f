// Replaces the C allocator's entry points with the counting ones of
// AllocationCounter.h in the program that compiles this file. A plug-in bundle
// the program loads binds its allocations (operator new included, which ends in
// malloc) to these, so the program's counter sees them too.
#define WENDROSIL_ALLOCATION_COUNTER_DEFINE_HOOKS
#include "AllocationCounter.h"
