// The conversion dialogue: introduction, the setup-file pass, the voice loop,
// the leave question, and the error screen that every failure ends in.
#pragma once

#include <optional>
#include <string>

#include "files/errors.h"

struct Files;
class DiskImage;

// The help block, after the introduction when asked, then the key wait.
void showHelp(bool withIntroduction);

// Where every trapped error goes: bell, heading, help block, key wait.
void errorScreen();

// The whole dialogue from the first screen clearing. Returns when the program
// is to end (error screen done); ProgramEnd (the leave question answered
// among others) and an error raised during the error screen pass through to
// the caller. `shownError` is set to the error before its screen is shown.
// On a floppy image, `image` is saved after each step that may change it (a
// setup or voice file opened, which makes a missing one, and a voice
// converted), also when the step fails; a save that fails is the error shown.
void runDialogue(Files& files, std::optional<NumberedError>& shownError, DiskImage* image = nullptr);

// The line for standard error after a run that ended on the error screen:
// "tx2velkara: ", the error's text, and for a file error the file's name in
// parentheses with every byte outside printable ASCII shown as "?".
std::string errorSummary(const NumberedError& error);
