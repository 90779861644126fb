// Where the session works, settled before the terminal is touched: the
// current folder, the folder or floppy image of the path argument, or the
// image of --disk.
#pragma once

#include "app/command_line.h"
#include "app/disk_image.h"
#include "files/system.h"

// Enters the folder the command line names in `host`, or makes `image` the
// image it names. When it cannot be used, writes one line on standard error
// ("tx2velkara: PATH: REASON") and returns false.
bool enterSessionPlace(FileSystem& host, const CommandLine& commandLine, AttachedImage& image);
