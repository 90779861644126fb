// The seam between the file services and the operating system: one interface
// that every platform implements (POSIX, a web page's in-memory folder, a
// floppy image, Windows), handed to the layers above, which see only it, these
// records and the platform-neutral SystemError codes, never errno or a
// platform type. Tests hand in one of their own (tests/support) to inject
// faults.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "files/seam_errors.h"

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

// Which file a name stands for, and in which state: a file another program
// replaced or wrote since has another identity. Where the file system cannot
// tell (the page's), `known` is false and only the bytes can be compared.
struct FileIdentity {
    bool known = false;
    std::uint64_t device = 0;  // the device (on Windows the volume serial)
    std::uint64_t number = 0;  // the file on it (the inode; on Windows the file index)
    std::int64_t size = 0;
    std::int64_t modifiedSeconds = 0;      // the last write, to the platform's full precision
    std::int64_t modifiedNanoseconds = 0;
    bool operator==(const FileIdentity&) const = default;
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

// Calls `each` for a folder's entries until it returns false.
using FolderVisitor = std::function<bool(const FolderEntry&)>;

class FileSystem {
public:
    virtual ~FileSystem() = default;

    // Opens an existing file: never blocks (a FIFO or device must not hang the
    // program), never creates, never truncates. Links are followed.
    virtual SystemError open(const std::string& path, OpenAccess access, FileHandle& handle) = 0;
    // Opens the existing entry `path` write-only as `open` does, but never
    // through a link: a link under the name is LinkLoop. What a lookup saw
    // there may have been swapped for a link since, and what the link points
    // to is never opened for writing.
    virtual SystemError openEntryWriteOnly(const std::string& path, FileHandle& handle) = 0;
    // Creates a new empty file opened for reading and writing; Exists when
    // the name is taken (a dangling link included).
    virtual SystemError createExclusive(const std::string& path, FileHandle& handle) = 0;
    // Creates a new file for the safe replace in `folder`, open for reading
    // and writing, that only its owner may read while it is filled. Where
    // the platform can, the file has no name until `finishTemporary` (Linux'
    // unnamed files: a run killed before leaves nothing), and `path` comes
    // back empty; otherwise it is made exclusively under a name the folder
    // listing never shows (a dot-name on POSIX, a hidden file elsewhere), and
    // `path` is its full path.
    virtual SystemError createTemporary(const std::string& folder, FileHandle& handle, std::string& path) = 0;
    // Readies the temporary file open as `handle`, written in full and
    // flushed, to replace `finalPath`: where `finalPath` is a regular file,
    // whatever its number of names, the new file takes its permission bits
    // (& 0777) and, where allowed, its owner, and on POSIX its extended
    // attributes of the `user.` namespace and its access ACL; otherwise (a
    // link there, or nothing), a new file's bits. A floppy image's files keep
    // nothing. An attribute
    // or ACL that cannot be given is AttributesRefused; on any failure the
    // replace is to be abandoned. Last, a file without a name gets one beside
    // `finalPath`, in `path`. The handle stays open. A platform that can set
    // what is kept only after the move (Windows' attributes) leaves it to
    // `replace`.
    virtual SystemError finishTemporary(FileHandle handle, const std::string& finalPath, std::string& path) = 0;
    // Reads up to `count` bytes at byte `offset`; `got` is 0 at the end.
    virtual SystemError readAt(FileHandle handle, char* buffer, std::size_t count, std::int64_t offset,
                               std::size_t& got) = 0;
    // Writes all `count` bytes at the handle's position (a short write that
    // cannot go on is an error, NoSpace when the medium is full).
    virtual SystemError write(FileHandle handle, const char* bytes, std::size_t count) = 0;
    virtual SystemError truncate(FileHandle handle, std::int64_t length) = 0;
    // Flushes the file's contents to the medium.
    virtual SystemError flush(FileHandle handle) = 0;
    virtual SystemError close(FileHandle handle) = 0;
    virtual SystemError status(FileHandle handle, FileStatus& status) = 0;
    // Removes a name (a file, or a link itself).
    virtual SystemError remove(const std::string& path) = 0;
    // Looks up one name in `folder` (exact spelling first; a case-blind file
    // system finds any spelling and returns the stored one). NotFound when
    // there is no such entry.
    virtual SystemError lookup(const std::string& folder, std::string_view name, FoundEntry& found) = 0;
    // Calls `each` for every entry of `folder` in the folder's own order
    // ("." and ".." included where the platform has them) until it returns
    // false.
    virtual SystemError readFolder(const std::string& folder, const FolderVisitor& each) = 0;
    // Moves the finished (`finishTemporary`) and closed temporary file `from`
    // over `to` in the same folder, atomically where the platform can.
    // Whatever `to` was (a file, a link, a second name of another file) is
    // replaced as a directory entry; the other names keep the old file. On
    // Windows the new file takes the attributes of a regular file it
    // replaces, else a new file's, right after the move: a failed move
    // leaves the temporary file as it was, which can still be removed.
    virtual SystemError replace(const std::string& from, const std::string& to) = 0;
    // Flushes the folder's entries to the medium (after a replace).
    virtual SystemError flushFolder(const std::string& folder) = 0;
    // The current directory of `drive` ('A'..'Z', or 0 for the current
    // drive) as a full path in the platform's form ("/home/u/disk1",
    // "A:\", "C:\Users\u"). NoDrive for a drive the platform does not have:
    // POSIX has only the current one.
    virtual SystemError currentDirectory(char drive, std::string& path) = 0;
    // The path of the file that `path` finally names, as a full path with
    // every link on the way followed (where the platform has no links, the
    // full path itself). The disk image is replaced there, not at its link.
    virtual SystemError resolveLinks(const std::string& path, std::string& target) = 0;
    // The identity of the file at `path` (links followed); `identity.known`
    // false where the file system has none to give.
    virtual SystemError identify(const std::string& path, FileIdentity& identity) = 0;
    // Holds the file at `path` (links followed) against every other run of
    // this program for the length of one save: an advisory lock, which
    // programs that take none do not see. A lock another run holds is waited
    // for up to `wait`, then Locked. The handle reads the file held (as
    // `readAt` and `status` do) and its close lets the lock go. The file
    // under the name is the one held when the call returns (a run that moved
    // a new file in before is waited out and the new one taken), and the
    // handle keeps no file open at a replace where the platform forbids it.
    // Where the file system has no such locks (the page's), the handle reads
    // the file and excludes nothing.
    virtual SystemError lockFile(const std::string& path, std::chrono::milliseconds wait, FileHandle& handle) = 0;
    // Bytes free to the user on the medium holding `path`.
    virtual SystemError freeSpace(const std::string& path, std::int64_t& bytes) = 0;
    // The kind of the file `path` names, links followed; NotFound when
    // nothing is there.
    virtual SystemError kindAt(const std::string& path, FileKind& kind) = 0;
    // The full path that the folder `folder` has as a current directory (what
    // currentDirectory gives once it is entered: on POSIX with every link
    // followed), without entering it: a batch reads many folders, each as
    // if it were the current one. NotAFolder when `folder` names something
    // else, AccessDenied when it may not be entered.
    virtual SystemError folderPath(const std::string& folder, std::string& path) = 0;
    // Makes the folder `folder` and every folder missing on the way to it;
    // None when it is a folder already.
    virtual SystemError makeFolders(const std::string& folder) = 0;
    // Makes `folder` the current directory, once before the session (the
    // path argument), as if the program had been started there; on a platform
    // with drive letters its drive becomes the current drive, and the drive
    // left keeps its directory for names such as "C:NAME". NotAFolder when
    // `folder` names something else than a folder, NotFound when nothing is
    // there.
    virtual SystemError enterWorkingFolder(const std::string& folder) = 0;
    // The name of the medium, for the failures that are its own rather than a
    // file's (seam_errors.h: isMediumFailure): a floppy image's file as it was
    // given. Empty for the platform's file systems, whose failures are said of
    // the file named.
    virtual std::string mediumName() const { return {}; }
    // The platform's folder separator in full paths ('/' or '\\'); both
    // separators are accepted in typed names everywhere.
    virtual char separator() const = 0;
};
