// The sampler's split keys in the Velkara key numbering.
#pragma once

#include <cstdint>

// Sampler key byte (0..254) to Velkara key number: (3k + 5) / 4 rounded to
// the nearest integer, a tie going to the even neighbour.
std::int16_t convertKey(int k);
