#include "tx16w/tables.h"

// The run's three tables; they start empty (wave 0 in every split row) and
// are only ever overwritten, never cleared.
WaveNameTable waveNameTable;
VoiceNameTable voiceNameTable;
VoiceSplits voiceSplits;
