// What the readers return: the wave names of a setup file and the voice
// names and splits of a voice file, as plain records. The dialogue keeps them
// between passes and voices; the group builder takes them.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "tx16w/voice_layout.h"

inline constexpr int waveCount = 64;

// Wave names by the sampler's wave number 0..63: the 8 name bytes exactly as
// stored, or the empty text for an empty slot.
struct WaveNameTable {
    std::array<std::string, waveCount> names;
};

// Voice names 1..32 (index 0 unused): the 10 stored bytes, blanks included.
struct VoiceNameTable {
    std::array<std::string, voiceCount + 1> names;
};

struct VoiceSplit {
    int timbre = 0;        // timbre number from the split entry, 0..255
    std::int16_t key = 0;  // converted split key (convertKey)
    int wave = 0;          // wave number from the timbre record, 0..255
};

// Split rows 1..32 (index 0 unused). Reading a voice overwrites only the rows
// it reaches, so a row beyond its splits keeps what an earlier voice left.
struct VoiceSplits {
    std::array<VoiceSplit, splitEntryCount + 1> rows{};
    int splitCount = 0;  // 0..32
};
