// The group image as bytes: the template header followed by one wave block
// for split 1 and one split block per further listed split, with the header's
// two length fields and the four key-range bytes patched.
#pragma once

#include <string>
#include <vector>

#include "tx16w/tables.h"

inline constexpr int templateHeaderLength = 240;

// A wave's 8-byte name field: its table entry without trailing blanks, filled
// up with zero bytes. An empty slot, or a wave number outside the table, gives
// eight zero bytes.
std::string waveNameField(const WaveNameTable& waves, int wave);

// The splits the group file gets, in order: split 1 always, then each further
// split whose wave is listed by name (listedWaveCount). A voice without
// splits has nothing in row 1 of its own, so it gets the row a run starts
// with (wave 0) rather than whatever an earlier voice left there.
std::vector<VoiceSplit> writtenSplits(const VoiceSplits& splits, const WaveNameTable& waves);

// Builds the image from `header` (taken as its first 240 bytes, filled up
// with zero bytes) and the written splits. A byte value outside 0..255 (a
// wave number of 255) raises IllegalFunctionCall.
std::string composeGroupImage(const std::string& header, const VoiceSplits& splits, const WaveNameTable& waves);
