// The template of a batch run, read once per disk before anything is
// written: the name resolved in the disk as the dialogue's template answer,
// or for a name of the user's own, a file of that name on the computer.
#pragma once

#include <string>

#include "files/file_key.h"

struct Files;
class FileSystem;

struct BatchTemplate {
    std::string header;  // its first 240 bytes, with the signature
    FileKey file;        // which file it is, in the disk or on the computer
};

// Why there is no template for a disk: the line's message.
struct TemplateProblem {
    std::string message;  // "File not found (NAME)", "not a Velkara voice file (NAME)"
};

// Reads the template `name` (empty: the dialogue's default, which has no
// fallback on the computer) in the disk of `files`, else from the computer's
// file system `platform`, where a relative name starts at `startFolder`.
// Returns false with `problem` set when there is no usable template; a
// numbered error of the reader passes through.
bool readBatchTemplate(Files& files, FileSystem& platform, const std::string& name, const std::string& startFolder,
                       BatchTemplate& found, TemplateProblem& problem);
