// A file system in memory for the tests and the fuzz targets: entries by full
// path, each with its kind, attributes and bytes, in the order they were
// made; the current directory of each drive; the free space to report. Every
// call is recorded (support/file_calls.h).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "files/system.h"
#include "support/file_calls.h"

struct MemoryEntry {
    std::string path;  // full, in the file system's own form
    FileKind kind = FileKind::Regular;
    unsigned attributes = 0;  // attributeDirectory is added for a folder
    std::string bytes;
    std::uint64_t number = 0;  // which file it is: kept by a replace, new for every file made
    std::int64_t changes = 0;  // bumped by every write, cut and addFile over it
};

class MemoryFileSystem : public FileSystem {
public:
    // `separator` is '/' (POSIX-like: only the current drive) or '\\' (drive
    // letters, a case-blind lookup). `current` is the current drive's
    // current directory, made as a folder with its parents.
    explicit MemoryFileSystem(std::string current = "/work", char separator = '/');

    std::vector<MemoryEntry> entries;
    std::map<char, std::string> directories;  // drive letter ('A'..'Z', 0 for the current one) -> path
    std::int64_t freeBytes = 1 << 20;
    // False: `identify` gives no identity, as the page's file system.
    bool identities = true;
    // True: times kept to the second, as many file systems keep them, with
    // every change of a test in the same second: a write in place leaves
    // the identity as it was.
    bool wholeSeconds = false;
    // Files whose lock another run holds for longer than any wait.
    std::set<std::string> lockedElsewhere;
    std::vector<std::chrono::milliseconds> lockWaits;  // the wait of each lockFile asked
    // Called at the start of every call with its operation (not
    // again for the calls it makes itself): what another run or program
    // does at that moment of a save.
    std::function<void(FileOperation operation)> beforeCall;
    std::vector<FileCall> calls;     // in order, each by its operation and name
    // False: no call is recorded, for a fuzz target that reads a file a byte at a time.
    bool recordsCalls = true;

    // Adds a file (its folders too); returns its full path.
    std::string addFile(const std::string& path, std::string bytes = {}, unsigned attributes = 0);
    // Adds a folder (its parents too).
    void addFolder(const std::string& path);
    // The entry at `path`, or null.
    MemoryEntry* find(const std::string& path);
    // Changes the separator (before any entry of the other form is added).
    void useSeparator(char separator) { folderSeparator = separator; }
    // How many calls of `operation` were made.
    int callCount(FileOperation operation) const;
    // `path` as a full path: a relative one from the current directory,
    // "." and ".." taken apart.
    std::string fullPath(const std::string& path) const;

    SystemError open(const std::string& path, OpenAccess access, FileHandle& handle) override;
    SystemError openEntryWriteOnly(const std::string& path, FileHandle& handle) override;
    SystemError createExclusive(const std::string& path, FileHandle& handle) override;
    SystemError createTemporary(const std::string& folder, FileHandle& handle, std::string& path) override;
    SystemError finishTemporary(FileHandle handle, const std::string& finalPath, std::string& path) override;
    SystemError readAt(FileHandle handle, char* buffer, std::size_t count, std::int64_t offset,
                       std::size_t& got) override;
    SystemError write(FileHandle handle, const char* bytes, std::size_t count) override;
    SystemError truncate(FileHandle handle, std::int64_t length) override;
    SystemError flush(FileHandle handle) override;
    SystemError close(FileHandle handle) override;
    SystemError status(FileHandle handle, FileStatus& status) override;
    SystemError remove(const std::string& path) override;
    SystemError lookup(const std::string& folder, std::string_view name, FoundEntry& found) override;
    SystemError readFolder(const std::string& folder, const FolderVisitor& each) override;
    SystemError replace(const std::string& from, const std::string& to) override;
    SystemError flushFolder(const std::string& folder) override;
    SystemError currentDirectory(char drive, std::string& path) override;
    SystemError resolveLinks(const std::string& path, std::string& target) override;
    SystemError identify(const std::string& path, FileIdentity& identity) override;
    SystemError lockFile(const std::string& path, std::chrono::milliseconds wait, FileHandle& handle) override;
    SystemError freeSpace(const std::string& path, std::int64_t& bytes) override;
    SystemError kindAt(const std::string& path, FileKind& kind) override;
    SystemError folderPath(const std::string& folder, std::string& path) override;
    SystemError makeFolders(const std::string& folder) override;
    SystemError enterWorkingFolder(const std::string& folder) override;
    char separator() const override;

private:
    struct OpenFile {
        std::string path;
        std::size_t position = 0;
    };

    char folderSeparator;
    std::map<FileHandle, OpenFile> handles;
    std::map<FileHandle, std::string> locks;  // the file each lock's handle holds, by its path
    FileHandle nextHandle = 0;
    int temporaries = 0;
    std::uint64_t filesMade = 0;
    bool inBeforeCall = false;

    std::string join(const std::string& folder, std::string_view name) const;
    // Records a call of `operation`, after what beforeCall does then.
    void record(FileOperation operation, std::string name);
    std::string nameOf(FileHandle handle) const;
    std::string parentOf(const std::string& path) const;
    bool sameName(std::string_view a, std::string_view b) const;
    MemoryEntry* findEntry(const std::string& path);
    // Adds `entry` as a file of its own.
    void make(MemoryEntry entry);
    SystemError openAs(const std::string& path, FileHandle& handle);
    // Opens the existing entry `path` as `open` does, unrecorded.
    SystemError openExisting(const std::string& path, OpenAccess access, FileHandle& handle);
    MemoryEntry* fileOf(FileHandle handle, OpenFile*& open);
};
