// The directory listing shown before each file prompt.
#pragma once

#include <string_view>

struct Files;

// Writes the directory line, one 18-character cell per matching entry (four
// to a line), and the free-space line. Raises FileNotFound when nothing matches, after
// the directory line.
void listDirectory(Files& files, std::string_view pattern);
