// Drive A: from one file system, every other drive letter from another: with
// a disk image, A: is the image while the other letters stay the platform's
// own drives where the platform has drive letters (and "Device unavailable"
// where it has none).
#pragma once

#include <map>

#include "files/system.h"

// A file system whose drive A: (and every path without a drive letter, and
// the current drive) is `driveA`'s, and whose other drives are `host`'s, each
// one only when `host` tells its current directory (NoDrive otherwise).
// Handles from either come out as handles of the joined one. Both must
// outlive it.
class OtherDrives : public FileSystem {
public:
    OtherDrives(FileSystem& driveA, FileSystem& host);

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
    std::string mediumName() const override;
    char separator() const override;

private:
    struct OpenHandle {
        bool onHost = false;
        FileHandle inner = -1;
    };

    FileSystem& driveA;
    FileSystem& host;
    std::map<FileHandle, OpenHandle> handles;
    FileHandle nextHandle = 0;

    SystemError route(const std::string& path, FileSystem*& serving);
    SystemError keep(bool onHost, FileHandle inner, FileHandle& handle);
    SystemError inner(FileHandle handle, FileSystem*& serving, FileHandle& innerHandle);
};
