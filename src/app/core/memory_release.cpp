#include "core/memory_release.h"

#include <cstdlib> // defines __GLIBC__ where the C library is glibc

#if defined(__GLIBC__)
#include <malloc.h>
#endif

void releaseFreedMemory()
{
#if defined(__GLIBC__)
    // Every arena, the worker threads' too (the document is read on one of them).
    malloc_trim(0);
#endif
}
