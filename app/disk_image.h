// `--disk IMAGE`: the floppy image becomes the session's disk before the
// terminal is touched.
#pragma once

#include <memory>
#include <string>

#include "fat/system_disk_image.h"

// How the image was named. After --disk an image whose contents are not
// recognised still starts the session (the first listing fails as an
// unreadable floppy would); as the path argument, which could have named a
// folder too, it is refused at once.
enum class ImageNamed { ByOption, ByPath };

// The floppy image a session works in, and where the host has drive letters
// the drives around it (A: the image, the other letters the host's).
struct AttachedImage {
    std::unique_ptr<DiskImage> disk;
    std::unique_ptr<FileSystem> drives;  // null where the host has no drive letters

    // What the session's files go through.
    FileSystem& system() { return drives ? *drives : *disk; }
};

// `image` with the drives around it where `host` has drive letters.
AttachedImage attachOpened(std::unique_ptr<DiskImage> image, FileSystem& host);

// Makes `attached` the image at `imagePath`, with `host` serving the image
// file. When the image file cannot serve (missing, unreadable, not a regular
// file, too large, and as the path argument no floppy's contents), writes one
// line on standard error and returns false.
bool attachDiskImage(FileSystem& host, const std::string& imagePath, AttachedImage& attached,
                     ImageNamed named = ImageNamed::ByOption);
