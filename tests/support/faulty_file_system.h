// A file system over any other that fails chosen calls with chosen errors,
// and records every call it is asked: the tests' way of injecting faults.
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "files/system.h"
#include "support/file_calls.h"

class FaultyFileSystem : public FileSystem {
public:
    explicit FaultyFileSystem(FileSystem& beneath) : inner(beneath) {}

    // Fails the `nth` call of `operation` from now on (1 the next one; 0
    // every one) with `error`. With `name`, only calls whose name holds it
    // count. A failed call does not reach the file system beneath, except a
    // close, which releases its handle all the same.
    void fail(FileOperation operation, SystemError error, int nth = 0, std::string name = {});
    // Fails every opening of an existing file (the entry itself or through a
    // link), creation and temporary file.
    void failOpenings(SystemError error);
    void clearFaults() { faults.clear(); }

    // Called with each call before it is looked at, to change the files
    // beneath between two calls as another program could.
    std::function<void(const FileCall&)> beforeCall;
    // Reads ask the file system beneath for at most this many bytes.
    std::size_t readLimit = std::numeric_limits<std::size_t>::max();
    std::vector<FileCall> calls;
    std::vector<FileCall> callsOf(FileOperation operation) const;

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
    char separator() const override { return inner.separator(); }

private:
    struct Fault {
        FileOperation operation;
        SystemError error;
        int nth;
        std::string name;
        int seen = 0;
    };

    FileSystem& inner;
    std::vector<Fault> faults;
    std::map<FileHandle, std::string> handleNames;
    std::string lastLookedUp;

    // Records `call`; the error of a fault it meets, else None.
    SystemError ask(FileCall call);
    std::string nameOf(FileHandle handle) const;
    SystemError opened(SystemError error, FileHandle handle, std::string name);
};
