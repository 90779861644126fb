// The group image as bytes: the template header followed by one wave block
// for split 1 and one split block per further listed split, with the header's
// two length fields and the four key-range bytes patched.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "tx16w/tables.h"

inline constexpr int templateHeaderLength = 240;

// A wave's 8-byte name field: its table entry without trailing blanks, filled
// up with zero bytes. An empty slot, or a wave number outside the table, gives
// eight zero bytes.
std::string waveNameField(const WaveNameTable& waves, int wave);

// Builds the image from `header` (taken as its first 240 bytes, filled up
// with zero bytes) and the splits' listed count and rows. A voice without
// splits is written as if its split 1 were wave 0. `showNameField`, when
// given, receives each name field at the moment it is added. A byte value
// outside 0..255 (a wave number of 255) raises 5.
std::string composeGroupImage(const std::string& header, const VoiceSplits& splits, const WaveNameTable& waves,
                              const std::function<void(std::string_view)>& showNameField = {});
