// Reading the wave names of a sampler setup file (NAME.Sxx), one step at a
// time, so that the dialogue can show each part as soon as it is read.
#pragma once

#include <string>
#include <string_view>

#include "files/channels.h"

// A setup file open on channel 1.
struct SetupFile {
    Files* files = nullptr;    // where it was opened; every later read goes there
    FieldRef byte;             // the channel's one-byte field
    char versionMark = '\0';   // the byte at offset 8; 0 in a file without a version
};

// Opens `setupName` on channel 1 (a missing file is created empty) and reads
// its version mark.
SetupFile openSetupFile(Files& files, std::string_view setupName);

// The name in slot `wave`: its 8 bytes as stored, or the empty text when they
// are all blanks. The slots are read in order, 0 to 63, each name followed by
// skipWaveData.
std::string readWaveName(const SetupFile& setup, int wave);

// Reads past the 8 bytes of wave data after the name just read.
void skipWaveData(const SetupFile& setup);

// Closes channel 1.
void closeSetupFile(const SetupFile& setup);
