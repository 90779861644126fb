/*
 * Counts a voice's leading splits that have a named wave, treating a wave number outside the table
 * like an empty slot.
 */
#include "tx16w/listed_waves.h"

std::string_view waveName(const WaveNameTable& waves, int wave) {
    if (wave < 0 || wave >= waveCount) return {};
    return waves.names[static_cast<std::size_t>(wave)];
}

int listedWaveCount(const VoiceSplits& splits, const WaveNameTable& waves) {
    int listed = 0;
    while (listed < splits.splitCount && !waveName(waves, splits.rows[listed + 1].wave).empty()) ++listed;
    return listed;
}
