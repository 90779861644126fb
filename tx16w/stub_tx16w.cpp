// Placeholder until the sampler file readers land; removed by that work.
#include "tx16w/setup_file.h"
#include "tx16w/tables.h"
#include "tx16w/voice_file.h"

WaveNameTable waveNameTable;
VoiceNameTable voiceNameTable;
VoiceSplits voiceSplits;

void readWaveNames(std::string_view) {}
std::string voiceFileName(std::string_view setupName) { return std::string(setupName); }
void readVoiceNames(std::string_view) {}
void listVoices() {}
void readVoiceSplits(int) {}
void listVoiceWaves(int) {}
void closeVoiceFile() {}
std::int16_t convertKey(int k) { return static_cast<std::int16_t>(k); }
