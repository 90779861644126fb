# Cross-compiling the Windows build on Debian with mingw-w64 (the POSIX
# threads flavour, whose C++ runtime has std::thread):
#   cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(TX2VELKARA_PLATFORM win32 CACHE STRING "Platform files to build")
# Fully static: without it the program needs the compiler's runtime DLLs
# beside it, and ends without a word where one is missing.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
# Tests run under wine from the build folder.
find_program(TX2VELKARA_WINE NAMES wine64 wine PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
if(TX2VELKARA_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${TX2VELKARA_WINE})
endif()
