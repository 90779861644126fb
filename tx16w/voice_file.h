// Reading a sampler voice file (NAME.Vxx): voice names, split lists, timbres.
// The file stays open on channel 1 while the user converts its voices.
#pragma once

#include <string>
#include <string_view>

#include "files/channels.h"
#include "tx16w/tables.h"

// A voice file open on channel 1.
struct VoiceFile {
    Files* files = nullptr;    // where it was opened; every later read goes there
    FieldRef byte;             // the channel's one-byte field
    char versionMark = '\0';   // the byte at offset 8; 0 in a file without a version
};

// The voice file's name: the character after the first "." of the last
// component replaced by "v" (SETUP.s01 -> SETUP.v01). Raises IllegalFunctionCall when the "."
// is the last character.
std::string voiceFileName(std::string_view setupName);

// Opens the voice file `name` on channel 1 (a missing file is created empty),
// leaves it open, and reads its version mark.
VoiceFile openVoiceFile(Files& files, std::string_view name);

// The 32 voice names.
VoiceNameTable readVoiceNames(const VoiceFile& file);

// The splits of voice v (1..32, else IllegalFunctionCall before any read): the rows it reaches
// are overwritten (the entry that ends the list leaves its first byte as the
// next row's timbre), every other row of `splits` is kept.
VoiceSplits readVoiceSplits(const VoiceFile& file, int v, VoiceSplits splits);

// Closes channel 1.
void closeVoiceFile(const VoiceFile& file);
