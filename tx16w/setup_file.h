// Reading the wave names of a sampler setup file (NAME.Sxx).
#pragma once

#include <string_view>

// Reads the 64 wave names of `setupName` into waveNameTable and lists the used
// slots under "Waves Used:". Opens and closes channel 1.
void readWaveNames(std::string_view setupName);
