// Reading a sampler voice file (NAME.Vxx): voice names, split lists, timbres.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct Files;

// The voice file's name: the character after the first "." of the last
// component replaced by "v" (SETUP.s01 -> SETUP.v01). Raises 5 when the "."
// is the last character.
std::string voiceFileName(std::string_view setupName);

// Derives and prints the voice file name, opens it on channel 1 (left open)
// and fills voiceNameTable.
void readVoiceNames(Files& files, std::string_view setupName);

// Prints " Voices available:" and every voice whose name lacks "init".
void listVoices();

// Reads the split list of voice v (1..32) from channel 1 into voiceSplits.
void readVoiceSplits(Files& files, int v);

// Prints "Waves in " and the voice's wave names; sets listedWaveCount.
void listVoiceWaves(int v);

// Closes channel 1.
void closeVoiceFile(Files& files);
