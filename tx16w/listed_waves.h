// Which splits of a voice have a named wave: what the wave list of a voice
// shows and how many splits its group file gets.
#pragma once

#include <string_view>

#include "tx16w/tables.h"

// The name of `wave`, or the empty text for an empty slot or a number outside
// the table.
std::string_view waveName(const WaveNameTable& waves, int wave);

// How many splits, from split 1 on, have a named wave: the first split whose
// wave has no name ends the count, and the splits after it do not count.
int listedWaveCount(const VoiceSplits& splits, const WaveNameTable& waves);
