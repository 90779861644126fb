// The group file of one converted voice: its name and its writing.
#pragma once

#include <string>
#include <string_view>

#include "files/names.h"

struct Files;

// The output file name for a voice name: trailing blanks removed, at most 8
// bytes, blanks to "_", then ".o01".
std::string groupFileName(std::string_view voiceName);

// Writes `image` to `name` through channel 2, replacing an existing file.
void writeGroupFile(Files& files, std::string_view name, const std::string& image);

// The same for `name` resolved already as `resolved`.
void writeGroupFile(Files& files, const ResolvedName& resolved, std::string_view name, const std::string& image);
