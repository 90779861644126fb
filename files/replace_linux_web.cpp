// The web page's in-memory file system has no unnamed files and no extended
// attributes: its temporary files are named, and nothing more is handed on.
#include "files/replace_linux.h"

#include <cerrno>

// That file system applies no umask: a file gets the bits it is created
// with. Its umask() is only a stored value, which starts as 0777 and would
// leave a new file's bits at 0, a file the page could no longer read.
mode_t newFileBits() { return 0666; }

bool createUnnamedFile(const std::string&, int&) { return false; }

int nameUnnamedFile(int, const std::string&) { return ENOSYS; }

bool copyKeptAttributes(const std::string&, int) { return true; }
