// The dialogue's side of the sampler files: each step reads through the
// readers into the dialogue's state and shows what it read, in the order in
// which the screen has always shown it (a part is shown as soon as it is
// read, so a read that fails leaves on the screen what came before it).
#pragma once

#include "app/dialogue_state.h"

struct Files;

// Reads the setup file `state.setupName` of `files` into `state.waves`: the version
// mark, "Waves Used:" and each used slot as it is read; closes channel 1.
void showSetupFile(Files& files, DialogueState& state);

// Shows the voice file's name, opens it on channel 1 (left open), shows its
// version mark and reads the voice names into `state.voiceNames`.
void showVoiceFile(Files& files, DialogueState& state);

// " Voices available:" and every voice whose name lacks "init".
void listVoices(const DialogueState& state);

// Reads the splits of voice v (1..32) into `state.splits` and shows "Waves in"
// with the names of its listed waves.
void showVoiceSplits(DialogueState& state, int v);
