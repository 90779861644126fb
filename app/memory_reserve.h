// A reserve of memory held from the start and given back at the first
// allocation that fails, so that the failure can still unwind to the error
// screen and the screen can be shown.
#pragma once

// Sets the reserve aside (where there is memory for it). The first
// allocation that fails afterwards frees it and raises std::bad_alloc; later
// ones raise it as usual.
void holdMemoryReserve();
