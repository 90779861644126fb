// `--disk IMAGE`: the floppy image becomes drive A: of the file services
// before the terminal is touched.
#pragma once

#include <memory>
#include <string>

#include "files/system.h"

// Makes `image` the image's file system, beside `host`'s other drives, with
// `host` serving the image file. When the image file cannot serve (missing,
// unreadable, not a regular file, too large), writes one line on standard
// error and returns false.
bool attachDiskImage(FileSystem& host, const std::string& imagePath, std::unique_ptr<FileSystem>& image);
