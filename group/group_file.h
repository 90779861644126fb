// Writing a Velkara voice/group file for one converted voice.
#pragma once

#include <string>
#include <string_view>

struct Files;

// The group image from the template header and the tables; prints each wave
// name field as it is added.
std::string buildGroupImage(const std::string& header);

// The output file name for a voice name: trailing blanks removed, at most 8
// bytes, blanks to "_", then ".o01".
std::string groupFileName(std::string_view voiceName);

// Writes `image` to `name` through channel 2, replacing an existing file.
void writeGroupFile(Files& files, std::string_view name, const std::string& image);

// The whole conversion of voice v: template, image, name, file.
void convertVoice(Files& files, int v);
