// The program's entry on each platform (entry_posix.cpp, entry_win32.cpp)
// hands the arguments over as the rest of the program takes every name:
// UTF-8 bytes, the same on every platform, so that a folder or image named on
// the command line reaches the file system as the dialogue's typed names do.
#pragma once

#include <string>
#include <vector>

// The program itself (main.cpp), with the arguments after its name; returns
// the exit status.
int runProgram(const std::vector<std::string>& arguments);
