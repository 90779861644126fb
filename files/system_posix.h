// The file seam over POSIX calls (system_posix.cpp), for the platforms that
// reach their files through them: a POSIX system itself and, derived from
// it, a web page's in-memory folder (system_web.h).
#pragma once

#include <map>

#include "files/system.h"

class PosixFileSystem : public FileSystem {
public:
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
    // Opens with `flags` besides the ones every opening takes.
    SystemError openWith(const std::string& path, int flags, FileHandle& handle);
    // The status each opening took, until the handle is used otherwise.
    std::map<FileHandle, FileStatus> openedStatus;
};
