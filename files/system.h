// The seam between the file services and the operating system: one table of
// operations, each returning a negative system error code (-errno) on failure.
// The POSIX version is in system_posix.cpp; tests put a table of their own in
// place to inject faults.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

enum class OpenAccess { ReadOnly, WriteOnly, ReadWrite };

struct FileStatus {
    bool isRegular = false;
    std::int64_t size = 0;
};

struct DirectoryEntry {
    std::string name;
    bool isDirectory = false;  // following a symbolic link
};

struct FileSystem {
    // Opens `path` without ever blocking (a FIFO or device must not hang the
    // program). `createNew` creates an empty file and fails when one exists.
    // Returns a handle (>= 0).
    std::function<int(const std::string& path, OpenAccess access, bool createNew)> open;
    // Reads up to `count` bytes at byte `offset`; returns the count, 0 at the end.
    std::function<long(int handle, char* buffer, std::size_t count, std::int64_t offset)> readAt;
    // Writes up to `count` bytes at the handle's position; returns the count.
    std::function<long(int handle, const char* bytes, std::size_t count)> write;
    std::function<int(int handle, std::int64_t length)> truncate;
    std::function<int(int handle)> close;
    std::function<int(int handle, FileStatus& status)> status;
    // Every entry of a directory, "." and ".." included, in the order it yields them.
    std::function<int(const std::string& path, std::vector<DirectoryEntry>& entries)> readDirectory;
    // Bytes free to the user on the file system holding `path`.
    std::function<int(const std::string& path, std::int64_t& bytes)> freeSpace;
    std::function<int(std::string& path)> currentDirectory;
    std::function<int(const std::string& path)> unlink;
};

// The system's own table.
FileSystem posixFileSystem();

// The table in use (the system's own unless replaced). Tests change members of
// it, or assign a whole table, and put `posixFileSystem()` back afterwards.
FileSystem& fileSystem();

// Which operation met a system error: decides the number of the few codes
// whose meaning depends on it, and of codes the table does not know.
enum class SystemStep { RecordOpening, OutputOpening, Reading, WritingOut, Closing, Listing };

// The numbered error for system error code `code` (positive errno or -errno).
int errorNumberFor(int code, SystemStep step);
