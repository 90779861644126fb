// A batch run opens image after image, each a few blocks of the image's size
// that live for one disk. Where the C library gives such blocks straight from
// the system and back (glibc, for blocks of 128 KiB or more of one size), every
// disk pays for fresh pages again; kept in the heap, they are reused.
#pragma once

// Keeps blocks up to 32 MiB (the largest image) in the heap from now on.
void keepLargeBlocksInHeap();
