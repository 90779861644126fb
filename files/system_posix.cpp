// The file seam over POSIX calls. Interrupted calls are retried here, so the
// layers above never see EINTR.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <vector>

#include "files/system.h"

namespace {

template <typename Call>
auto retryInterrupted(Call call) {
    for (;;) {
        auto result = call();
        if (result >= 0 || errno != EINTR) return result;
    }
}

int failure() { return -errno; }

int openFile(const std::string& path, OpenAccess access, bool createNew) {
    int flags = O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
    switch (access) {
        case OpenAccess::ReadOnly: flags |= O_RDONLY; break;
        case OpenAccess::WriteOnly: flags |= O_WRONLY; break;
        case OpenAccess::ReadWrite: flags |= O_RDWR; break;
    }
    if (createNew) flags |= O_CREAT | O_EXCL;
    int handle = retryInterrupted([&] { return ::open(path.c_str(), flags, 0666); });
    if (handle < 0) return failure();
    // Only the opening itself must not block; reads and writes of a regular
    // file then behave as usual.
    int status = ::fcntl(handle, F_GETFL);
    if (status >= 0) ::fcntl(handle, F_SETFL, status & ~O_NONBLOCK);
    return handle;
}

long readAt(int handle, char* buffer, std::size_t count, std::int64_t offset) {
    auto got = retryInterrupted([&] { return ::pread(handle, buffer, count, static_cast<off_t>(offset)); });
    return got < 0 ? failure() : static_cast<long>(got);
}

long writeSome(int handle, const char* bytes, std::size_t count) {
    auto went = retryInterrupted([&] { return ::write(handle, bytes, count); });
    return went < 0 ? failure() : static_cast<long>(went);
}

int truncateFile(int handle, std::int64_t length) {
    return retryInterrupted([&] { return ::ftruncate(handle, static_cast<off_t>(length)); }) < 0 ? failure() : 0;
}

// A close interrupted by a signal has still released the handle on this
// system, so it is never repeated.
int closeFile(int handle) { return ::close(handle) < 0 && errno != EINTR ? failure() : 0; }

int statusOf(int handle, FileStatus& status) {
    struct stat info {};
    if (::fstat(handle, &info) < 0) return failure();
    status.isRegular = S_ISREG(info.st_mode);
    status.size = static_cast<std::int64_t>(info.st_size);
    return 0;
}

bool entryIsDirectory(int folder, const dirent& entry) {
    if (entry.d_type == DT_DIR) return true;
    if (entry.d_type != DT_UNKNOWN && entry.d_type != DT_LNK) return false;
    struct stat info {};
    return ::fstatat(folder, entry.d_name, &info, 0) == 0 && S_ISDIR(info.st_mode);
}

int readFolder(const std::string& path, std::vector<DirectoryEntry>& entries) {
    DIR* folder = ::opendir(path.c_str());
    if (folder == nullptr) return failure();
    entries.clear();
    for (;;) {
        errno = 0;
        dirent* entry = ::readdir(folder);
        if (entry == nullptr) break;
        entries.push_back({entry->d_name, entryIsDirectory(::dirfd(folder), *entry)});
    }
    int error = errno;
    ::closedir(folder);
    return error != 0 ? -error : 0;
}

int freeSpaceOf(const std::string& path, std::int64_t& bytes) {
    struct statvfs info {};
    if (retryInterrupted([&] { return ::statvfs(path.c_str(), &info); }) < 0) return failure();
    bytes = static_cast<std::int64_t>(info.f_bavail) * static_cast<std::int64_t>(info.f_frsize);
    return 0;
}

int workingDirectory(std::string& path) {
    std::vector<char> buffer(PATH_MAX + 1);
    for (;;) {
        if (::getcwd(buffer.data(), buffer.size()) != nullptr) {
            path = buffer.data();
            return 0;
        }
        if (errno != ERANGE) return failure();
        buffer.resize(buffer.size() * 2);
    }
}

int unlinkFile(const std::string& path) { return ::unlink(path.c_str()) < 0 ? failure() : 0; }

}  // namespace

FileSystem posixFileSystem() {
    return FileSystem{openFile,      readAt,      writeSome,        truncateFile, closeFile,
                      statusOf,      readFolder,  freeSpaceOf,      workingDirectory, unlinkFile};
}

FileSystem& fileSystem() {
    static FileSystem inUse = posixFileSystem();
    return inUse;
}
