#include "app/large_blocks.h"

#include <cstdlib>  // tells which C library this is

#if defined(__GLIBC__)
#include <malloc.h>

void keepLargeBlocksInHeap() {
    constexpr int largestImage = 32 * 1024 * 1024;
    mallopt(M_MMAP_THRESHOLD, largestImage);
    mallopt(M_TRIM_THRESHOLD, 2 * largestImage);
}
#else
// Other C libraries keep such blocks in the heap by themselves.
void keepLargeBlocksInHeap() {}
#endif
