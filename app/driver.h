// The conversion dialogue: introduction, the setup-file pass, the voice loop,
// the leave question, and the error screen that every failure ends in.
#pragma once

#include <cstdint>
#include <string>

struct DialogueState {
    std::string setupName;          // as typed, or the default
    std::int16_t voiceNumber = 0;   // as typed at the voice prompt
    std::string answer;             // reply to the leave question
    bool restart = false;           // user declined to leave: back to the setup prompt
};

// The help block, after the introduction when asked, then the key wait.
void showHelp(bool withIntroduction);

// Where every trapped error goes: bell, heading, help block, key wait.
void errorScreen();

// The whole dialogue from the first screen clearing. Returns when the program
// is to end (leave question answered, error screen done); ProgramEnd and an
// error raised during the error screen pass through to the caller.
void runDialogue();
