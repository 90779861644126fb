// The program's arguments as the rest of it takes every name: UTF-8 bytes,
// the same on every platform, so that a folder or image named on the command
// line reaches the file system as the dialogue's typed names do.
#pragma once

#include <string>
#include <vector>

// The arguments after the program's name. On Windows they are taken from the
// system's UTF-16 command line, not from the ANSI code page's `argv`.
std::vector<std::string> programArguments(int argc, char** argv);
