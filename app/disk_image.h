// `--disk IMAGE`: the floppy image becomes drive A: of the file services
// before the terminal is touched.
#pragma once

#include <string>

// How the image was named. After --disk an image whose contents are not
// recognised still starts the session (the first listing fails as an
// unreadable floppy would); as the path argument, which could have named a
// folder too, it is refused at once.
enum class ImageNamed { byOption, byPath };

// Puts the image's file system in place of the platform's. When the image
// file cannot serve (missing, unreadable, not a regular file, too large, and
// as the path argument no floppy's contents), writes one line on standard
// error and returns false.
bool attachDiskImage(const std::string& imagePath, ImageNamed named = ImageNamed::byOption);
