// The three tables that live for the whole run. The readers fill them, the
// group builder reads them; nothing clears them between conversions.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "tx16w/voice_layout.h"

// Wave names by the sampler's wave number 0..63: the 8 name bytes exactly as
// stored, or the empty text for an empty slot.
struct WaveNameTable {
    std::array<std::string, 64> names;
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

// Split rows 1..32 (index 0 unused). A row a later voice does not reach keeps
// its earlier values.
struct VoiceSplits {
    std::array<VoiceSplit, splitEntryCount + 1> rows{};
    int splitCount = 0;       // 0..32
    int listedWaveCount = 0;  // 0..splitCount: splits whose waves were listed by name
};

extern WaveNameTable waveNameTable;
extern VoiceNameTable voiceNameTable;
extern VoiceSplits voiceSplits;
