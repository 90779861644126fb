// The one path of one voice, from its setup file to its group file, which the
// dialogue and the batch both take: the setup file's wave names, the voice
// file's names, and the group file of one voice composed and named. The
// dialogue shows what each step returns (and each part as it is read); the
// batch only takes it.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "tx16w/tables.h"
#include "tx16w/voice_file.h"

struct Files;

// Told each part of a file as soon as it is read, so that a read that fails
// later leaves shown what came before it. Either may be left empty.
struct ReadingSeen {
    std::function<void(char versionMark)> opened;                     // once the file is open
    std::function<void(int wave, const std::string& name)> waveName;  // each wave slot that has a name
};

// The wave names of the setup file `setupName` (opened on channel 1 and
// closed again; a missing file is created empty, as the readers do).
WaveNameTable readSetupWaves(Files& files, const std::string& setupName, const ReadingSeen& seen = {});

// Opens the voice file `name` on channel 1 into `voiceFile`, where it stays
// open for the splits, and returns its voice names.
VoiceNameTable readVoiceFileNames(Files& files, const std::string& name, VoiceFile& voiceFile,
                                  const ReadingSeen& seen = {});

// One voice's group file, before it is written.
struct GroupFile {
    std::string name;     // as the voice names it (group/group_file.h), the refusals' subject
    std::string created;  // as it is created in the folder: letters in upper case
    std::string image;    // its bytes
};

// Composes the group file of the voice `voiceName` with `splits` over the
// template `header`: the image first (a wave number it refuses raises IllegalFunctionCall),
// then the name (its refusals raise BadFileName or DeviceUnavailable).
GroupFile composeGroupFile(const std::string& header, const VoiceSplits& splits, const WaveNameTable& waves,
                           std::string_view voiceName);

// The path that writing it replaces or creates, as the output resolves it.
std::string groupFilePath(Files& files, const GroupFile& file);

// Writes it through channel 2, replacing an existing file of its name.
void writeGroupFile(Files& files, const GroupFile& file);
