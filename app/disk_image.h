// `--disk IMAGE`: the floppy image becomes drive A: of the file services
// before the terminal is touched.
#pragma once

#include <string>

// Puts the image's file system in place of the platform's. When the image
// file cannot serve (missing, unreadable, not a regular file, too large),
// writes one line on standard error and returns false.
bool attachDiskImage(const std::string& imagePath);
