// The conversion of one voice: the template dialogue, the wave name fields
// shown as the group image receives them, and the group file written.
#pragma once

#include "app/dialogue_state.h"

struct Files;

// Converts voice v (1..32, else IllegalFunctionCall) of the state's voice file with the splits
// read last.
void convertVoice(Files& files, const DialogueState& state, int v);
