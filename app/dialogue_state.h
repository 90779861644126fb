// Everything the dialogue keeps from one question to the next: the answers,
// and what the readers returned. It lives for the whole run and is never
// cleared: a pass overwrites the wave and voice names, a voice the split rows
// it reaches.
#pragma once

#include <cstdint>
#include <string>

#include "tx16w/tables.h"
#include "tx16w/voice_file.h"

struct DialogueState {
    std::string setupName;          // as typed, or the default
    std::int16_t voiceNumber = 0;   // as typed at the voice prompt
    std::string answer;             // reply to the leave question
    bool restart = false;           // user declined to leave: back to the setup prompt
    WaveNameTable waves;            // of the setup file of this pass
    VoiceFile voiceFile;            // open on channel 1 from the voice names to the answer 0
    VoiceNameTable voiceNames;
    VoiceSplits splits;             // of the voice converted last
};
