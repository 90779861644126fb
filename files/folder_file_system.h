// A folder made into a file system of its own: another file system seen with
// `here` as the current directory of its current drive, so that a batch reads
// each disk and writes each output folder as if it had been started there,
// while the process's own working folder never changes. Every other call goes
// to the file system beneath unchanged.
#pragma once

#include <string>

#include "files/system.h"

class FolderFileSystem : public FileSystem {
public:
    // `folder` is a full path as `under.folderPath` gives it; empty: the
    // current directories of `under` itself, which must outlive it.
    FolderFileSystem(FileSystem& under, std::string folder) : here(std::move(folder)), beneath(under) {}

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
    // `here` for the current drive and for the drive `here` is on; any other
    // drive's from beneath.
    SystemError currentDirectory(char drive, std::string& path) override;
    SystemError resolveLinks(const std::string& path, std::string& target) override;
    SystemError identify(const std::string& path, FileIdentity& identity) override;
    SystemError lockFile(const std::string& path, std::chrono::milliseconds wait, FileHandle& handle) override;
    SystemError freeSpace(const std::string& path, std::int64_t& bytes) override;
    SystemError kindAt(const std::string& path, FileKind& kind) override;
    SystemError folderPath(const std::string& folder, std::string& path) override;
    SystemError makeFolders(const std::string& folder) override;
    // Refused while `here` is set: the folder stays the current one.
    SystemError enterWorkingFolder(const std::string& folder) override;
    std::string mediumName() const override;
    char separator() const override;

    std::string here;

private:
    FileSystem& beneath;
};
