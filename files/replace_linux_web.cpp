// The web page's in-memory file system has no unnamed files and no extended
// attributes: its temporary files are named, and nothing more is handed on.
#include "files/replace_linux.h"

#include <cerrno>

bool createUnnamedFile(const std::string&, int&) { return false; }

int nameUnnamedFile(int, const std::string&) { return ENOSYS; }

bool copyKeptAttributes(const std::string&, int) { return true; }
