// Reading the wave names of a sampler setup file (NAME.Sxx).
#pragma once

#include <string_view>

struct Files;

// Reads the 64 wave names of `setupName` into waveNameTable and lists the used
// slots under "Waves Used:". Opens and closes channel 1.
void readWaveNames(Files& files, std::string_view setupName);
