// Where the session works, settled before the terminal is touched: the
// current folder, the folder or floppy image of the path argument, or the
// image of --disk.
#pragma once

#include "app/command_line.h"

// Enters the folder or attaches the image the command line names. When it
// cannot be used, writes one line on standard error ("tx2velkara: PATH:
// REASON") and returns false.
bool enterSessionPlace(const CommandLine& commandLine);
