// The seam between the file services and the operating system: one table of
// operations that every platform fills in (POSIX, a web page's in-memory
// folder, a floppy image, Windows). The layers above see only these records
// and the platform-neutral SystemError codes, never errno or a platform type.
// Tests put a table of their own in place (see FileSystemGuard) to inject
// faults.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "files/system_error.h"

enum class OpenAccess { ReadOnly, WriteOnly, ReadWrite };

using FileHandle = int;  // >= 0 when open

// The kind of a directory entry as stored: a link is reported as a link, not
// as what it points to.
enum class FileKind { Missing, Regular, Folder, Link, Other };

// The attribute bits of a folder entry, as the disk format has them. A
// platform without attributes reports `attributeDirectory` for a folder (a
// link to a folder included) and nothing else.
constexpr unsigned attributeReadOnly = 0x01;
constexpr unsigned attributeHidden = 0x02;
constexpr unsigned attributeSystem = 0x04;
constexpr unsigned attributeVolumeLabel = 0x08;
constexpr unsigned attributeDirectory = 0x10;
constexpr unsigned attributeArchive = 0x20;

// An open handle's status.
struct FileStatus {
    FileKind kind = FileKind::Missing;  // of the opened file itself (links followed)
    std::int64_t size = 0;
};

// One name in a folder, as `lookup` finds it.
struct FoundEntry {
    std::string name;                   // the spelling stored in the folder
    FileKind kind = FileKind::Missing;  // links not followed
    std::uint32_t linkCount = 1;        // names of the same file (hard links); 1 where unknown
};

// One entry of a folder, as `readFolder` yields it. The name is valid only
// during the callback.
struct FolderEntry {
    std::string_view name;
    unsigned attributes = 0;
};

struct FileSystem {
    // Opens an existing file: never blocks (a FIFO or device must not hang the
    // program), never creates, never truncates. Links are followed.
    std::function<SystemError(const std::string& path, OpenAccess access, FileHandle& handle)> open;
    // Creates a new empty file opened for reading and writing; Exists when
    // the name is taken (a dangling link included).
    std::function<SystemError(const std::string& path, FileHandle& handle)> createExclusive;
    // Creates a new file for the safe replace in `folder` under a name the
    // folder listing never shows on this platform (a dot-name on POSIX, a
    // hidden file elsewhere), exclusively; returns its full path.
    std::function<SystemError(const std::string& folder, FileHandle& handle, std::string& path)> createTemporary;
    // Reads up to `count` bytes at byte `offset`; `got` is 0 at the end.
    std::function<SystemError(FileHandle handle, char* buffer, std::size_t count, std::int64_t offset,
                              std::size_t& got)>
        readAt;
    // Writes all `count` bytes at the handle's position (a short write that
    // cannot go on is an error, NoSpace when the medium is full).
    std::function<SystemError(FileHandle handle, const char* bytes, std::size_t count)> write;
    std::function<SystemError(FileHandle handle, std::int64_t length)> truncate;
    // Flushes the file's contents to the medium.
    std::function<SystemError(FileHandle handle)> flush;
    std::function<SystemError(FileHandle handle)> close;
    std::function<SystemError(FileHandle handle, FileStatus& status)> status;
    // Removes a name (a file, or a link itself).
    std::function<SystemError(const std::string& path)> remove;
    // Looks up one name in `folder` (exact spelling first; a case-blind file
    // system finds any spelling and returns the stored one). NotFound when
    // there is no such entry.
    std::function<SystemError(const std::string& folder, std::string_view name, FoundEntry& found)> lookup;
    // Calls `each` for every entry of `folder` in the folder's own order
    // ("." and ".." included where the platform has them) until it returns
    // false.
    std::function<SystemError(const std::string& folder, const std::function<bool(const FolderEntry&)>& each)>
        readFolder;
    // Moves the finished temporary file `from` over `to` in the same folder,
    // atomically where the platform can. Whatever `to` was (a file, a link, a
    // second name of another file) is replaced as a directory entry; when it
    // was a regular file with one name, the new file takes its permission
    // bits (or attributes), otherwise a new file's.
    std::function<SystemError(const std::string& from, const std::string& to)> replace;
    // Flushes the folder's entries to the medium (after a replace).
    std::function<SystemError(const std::string& folder)> flushFolder;
    // The current directory of `drive` ('A'..'Z', or 0 for the current
    // drive) as a full path in the platform's form ("/home/u/disk1",
    // "A:\", "C:\Users\u"). NoDrive for a drive the platform does not have:
    // POSIX has only the current one.
    std::function<SystemError(char drive, std::string& path)> currentDirectory;
    // Bytes free to the user on the medium holding `path`.
    std::function<SystemError(const std::string& path, std::int64_t& bytes)> freeSpace;
    // The platform's folder separator in full paths ('/' or '\\'); both
    // separators are accepted in typed names everywhere.
    char separator = '/';
};

// The operating system's own table for this build.
FileSystem systemFileSystem();

// The table in use (the system's own unless replaced).
FileSystem& fileSystem();

// Puts the table in use back as it was when the guard was made, however the
// scope ends. Tests change members of `fileSystem()` under a guard.
struct FileSystemGuard {
    FileSystem saved = fileSystem();
    FileSystemGuard() = default;
    FileSystemGuard(const FileSystemGuard&) = delete;
    FileSystemGuard& operator=(const FileSystemGuard&) = delete;
    ~FileSystemGuard() { fileSystem() = saved; }
};
