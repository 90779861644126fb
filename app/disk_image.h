// `--disk IMAGE`: the floppy image becomes drive A: of the file services
// before the terminal is touched.
#pragma once

#include <memory>
#include <string>

#include "files/system.h"

// How the image was named. After --disk an image whose contents are not
// recognised still starts the session (the first listing fails as an
// unreadable floppy would); as the path argument, which could have named a
// folder too, it is refused at once.
enum class ImageNamed { byOption, byPath };

// Makes `image` the image's file system, beside `host`'s other drives, with
// `host` serving the image file. When the image file cannot serve (missing,
// unreadable, not a regular file, too large, and as the path argument no
// floppy's contents), writes one line on standard error and returns false.
bool attachDiskImage(FileSystem& host, const std::string& imagePath, std::unique_ptr<FileSystem>& image,
                     ImageNamed named = ImageNamed::byOption);
