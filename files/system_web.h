// The web page's file system: the POSIX calls over emscripten's in-memory
// file system, with a size cap on the folder the program runs in.
#pragma once

#include "files/system_posix.h"

class WebFileSystem : public PosixFileSystem {
public:
    // Emscripten's umask starts at 0777, which its file system never applies
    // but a new file's bits are computed from: the page's gets a shell's 022,
    // so that its files can be read back.
    WebFileSystem();
    SystemError write(FileHandle handle, const char* bytes, std::size_t count) override;
    SystemError truncate(FileHandle handle, std::int64_t length) override;
    SystemError freeSpace(const std::string& path, std::int64_t& bytes) override;
    // None to give: the page's file system keeps times to the millisecond
    // only, so a floppy image's bytes are compared instead.
    SystemError identify(const std::string& path, FileIdentity& identity) override;
    // No lock: the page runs the program once at a time.
    SystemError lockFile(const std::string& path, std::chrono::milliseconds wait, FileHandle& handle) override;
};
