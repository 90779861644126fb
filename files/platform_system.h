// The file system of the platform this build is for, made once by the
// program's entry and handed down from there.
#pragma once

#if defined(_WIN32)
#include "files/system_win32.h"
using PlatformFileSystem = WindowsFileSystem;
#elif defined(__EMSCRIPTEN__)
#include "files/system_web.h"
using PlatformFileSystem = WebFileSystem;
#else
#include "files/system_posix.h"
using PlatformFileSystem = PosixFileSystem;
#endif
