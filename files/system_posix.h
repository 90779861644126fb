// The file seam's operations over POSIX calls (system_posix.cpp), for the
// platforms that reach their files through them: a POSIX system itself
// (system_table_posix.cpp) and a web page's in-memory folder (system_web.cpp).
#pragma once

#include "files/system.h"

FileSystem posixFileSystem();
