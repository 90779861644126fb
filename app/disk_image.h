// `--disk IMAGE`: the floppy image becomes drive A: of the file services
// before the terminal is touched.
#pragma once

#include <string>

#include "files/system.h"

// Puts the image's file system in place of the platform's. When the image
// file cannot serve (missing, unreadable, not a regular file, too large),
// writes one line on standard error and returns false.
bool attachDiskImage(const std::string& imagePath);

// Why an image file cannot serve, as the line on standard error says it
// ("no such file", "a folder, not a disk image file"...).
std::string diskImageReason(SystemError error);
