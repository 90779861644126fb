// The file seam over POSIX calls. Interrupted calls are retried here, so the
// layers above never see EINTR, and errno is turned into the seam's own codes
// here and nowhere else.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <vector>

#include "files/system_posix.h"

namespace {

constexpr CodeMapping<int> errnoMappings[] = {
    {ENOENT, SystemError::NotFound},
    {ENOTDIR, SystemError::NotAFolder},
    {ELOOP, SystemError::LinkLoop},
    {EACCES, SystemError::AccessDenied},
    {EPERM, SystemError::NotPermitted},
    {EISDIR, SystemError::IsAFolder},
    {EBADF, SystemError::BadHandle},
    {EAGAIN, SystemError::Locked},
    {EBUSY, SystemError::Locked},
    {ETXTBSY, SystemError::Locked},
    {EROFS, SystemError::ReadOnly},
    {ENOSPC, SystemError::NoSpace},
    {EDQUOT, SystemError::NoSpace},
    {EFBIG, SystemError::TooLarge},
    {EIO, SystemError::DeviceFault},
    {ENAMETOOLONG, SystemError::NameTooLong},
    {ENOMEM, SystemError::OutOfMemory},
    {EMFILE, SystemError::TooManyHandles},
    {ENFILE, SystemError::TooManyHandles},
    {EEXIST, SystemError::Exists},
#ifdef ENOMEDIUM
    {ENOMEDIUM, SystemError::NoMedium},
#endif
#ifdef EMEDIUMTYPE
    {EMEDIUMTYPE, SystemError::UnknownMedium},
#endif
};

SystemError errorOf(int code) { return mappedError(errnoMappings, code); }

SystemError failure() { return errorOf(errno); }

template <typename Call>
auto retryInterrupted(Call call) {
    for (;;) {
        auto result = call();
        if (result >= 0 || errno != EINTR) return result;
    }
}

std::string joinName(const std::string& folder, std::string_view name) {
    std::string path = folder;
    if (path.empty() || path.back() != '/') path += '/';
    path += name;
    return path;
}

FileKind kindOf(mode_t mode) {
    if (S_ISREG(mode)) return FileKind::Regular;
    if (S_ISDIR(mode)) return FileKind::Folder;
    if (S_ISLNK(mode)) return FileKind::Link;
    return FileKind::Other;
}

// Only the opening itself must not block; reads and writes then behave as
// usual. A regular file ignores the flag, so only other kinds need it cleared.
// The status it took is kept for the first `status` asked of the handle.
bool allowBlocking(int handle, struct stat& info) {
    const bool known = ::fstat(handle, &info) == 0;
    if (known && S_ISREG(info.st_mode)) return true;
    int status = ::fcntl(handle, F_GETFL);
    if (status >= 0) ::fcntl(handle, F_SETFL, status & ~O_NONBLOCK);
    return known;
}

FileStatus statusOf(const struct stat& info) {
    return FileStatus{kindOf(info.st_mode), static_cast<std::int64_t>(info.st_size)};
}

// A file or folder that cannot be synchronised (EINVAL) has nothing to flush.
SystemError syncHandle(int handle) {
    if (retryInterrupted([&] { return ::fsync(handle); }) < 0 && errno != EINVAL) return failure();
    return SystemError::None;
}

bool entryIsFolder(int folder, const dirent& entry) {
    if (entry.d_type == DT_DIR) return true;
    if (entry.d_type != DT_UNKNOWN && entry.d_type != DT_LNK) return false;
    struct stat info {};
    return ::fstatat(folder, entry.d_name, &info, 0) == 0 && S_ISDIR(info.st_mode);
}

struct FolderCloser {
    void operator()(DIR* folder) const { ::closedir(folder); }
};

}  // namespace

SystemError PosixFileSystem::open(const std::string& path, OpenAccess access, FileHandle& handle) {
    int flags = 0;
    switch (access) {
        case OpenAccess::ReadOnly: flags = O_RDONLY; break;
        case OpenAccess::WriteOnly: flags = O_WRONLY; break;
        case OpenAccess::ReadWrite: flags = O_RDWR; break;
    }
    return openWith(path, flags, handle);
}

// O_NOFOLLOW: a link as the last component fails with ELOOP.
SystemError PosixFileSystem::openEntryWriteOnly(const std::string& path, FileHandle& handle) {
    return openWith(path, O_WRONLY | O_NOFOLLOW, handle);
}

SystemError PosixFileSystem::openWith(const std::string& path, int flags, FileHandle& handle) {
    flags |= O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
    int opened = retryInterrupted([&] { return ::open(path.c_str(), flags); });
    if (opened < 0) return failure();
    struct stat info {};
    if (allowBlocking(opened, info)) openedStatus[opened] = statusOf(info);
    handle = opened;
    return SystemError::None;
}

SystemError PosixFileSystem::createExclusive(const std::string& path, FileHandle& handle) {
    // Never an existing FIFO or device (O_EXCL), so the opening cannot block.
    constexpr int flags = O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY;
    int created = retryInterrupted([&] { return ::open(path.c_str(), flags, 0666); });
    if (created < 0) return failure();
    handle = created;
    return SystemError::None;
}

// A dot-name, which the listing never shows; a name already taken is
// passed over for the next.
SystemError PosixFileSystem::createTemporary(const std::string& folder, FileHandle& handle, std::string& path) {
    static unsigned counter = 0;
    static const auto seed =
        static_cast<unsigned long>(::getpid()) * 7919UL + static_cast<unsigned long>(std::time(nullptr));
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = ".tx2velkara-" + std::to_string(seed % 1000000UL) + "-" + std::to_string(++counter);
        std::string candidate = joinName(folder, name);
        SystemError error = createExclusive(candidate, handle);
        if (error == SystemError::Exists) continue;
        if (error == SystemError::None) path = candidate;
        return error;
    }
    return SystemError::Exists;
}

SystemError PosixFileSystem::readAt(FileHandle handle, char* buffer, std::size_t count, std::int64_t offset, std::size_t& got) {
    auto arrived = retryInterrupted([&] { return ::pread(handle, buffer, count, static_cast<off_t>(offset)); });
    if (arrived < 0) return failure();
    got = static_cast<std::size_t>(arrived);
    return SystemError::None;
}

// Goes on after short writes; a write that makes no progress means the
// medium is full.
SystemError PosixFileSystem::write(FileHandle handle, const char* bytes, std::size_t count) {
    openedStatus.erase(handle);
    std::size_t done = 0;
    while (done < count) {
        auto went = retryInterrupted([&] { return ::write(handle, bytes + done, count - done); });
        if (went < 0) return failure();
        if (went == 0) return SystemError::NoSpace;
        done += static_cast<std::size_t>(went);
    }
    return SystemError::None;
}

SystemError PosixFileSystem::truncate(FileHandle handle, std::int64_t length) {
    openedStatus.erase(handle);
    if (retryInterrupted([&] { return ::ftruncate(handle, static_cast<off_t>(length)); }) < 0) return failure();
    return SystemError::None;
}

SystemError PosixFileSystem::flush(FileHandle handle) { return syncHandle(handle); }

// A close interrupted by a signal has still released the handle on this
// system, so it is never repeated.
SystemError PosixFileSystem::close(FileHandle handle) {
    openedStatus.erase(handle);
    if (::close(handle) < 0 && errno != EINTR) return failure();
    return SystemError::None;
}

// Right after the opening, the status the opening took: the file has not
// been touched through the handle since.
SystemError PosixFileSystem::status(FileHandle handle, FileStatus& status) {
    if (const auto kept = openedStatus.find(handle); kept != openedStatus.end()) {
        status = kept->second;
        openedStatus.erase(kept);
        return SystemError::None;
    }
    struct stat info {};
    if (::fstat(handle, &info) < 0) return failure();
    status = statusOf(info);
    return SystemError::None;
}

SystemError PosixFileSystem::remove(const std::string& path) {
    if (::unlink(path.c_str()) < 0) return failure();
    return SystemError::None;
}

SystemError PosixFileSystem::lookup(const std::string& folder, std::string_view name, FoundEntry& found) {
    if (name.empty()) return SystemError::NotFound;
    struct stat info {};
    if (::lstat(joinName(folder, name).c_str(), &info) < 0) return failure();
    found.name = std::string(name);
    found.kind = kindOf(info.st_mode);
    found.linkCount = static_cast<std::uint32_t>(info.st_nlink);
    return SystemError::None;
}

SystemError PosixFileSystem::readFolder(const std::string& path, const FolderVisitor& each) {
    std::unique_ptr<DIR, FolderCloser> folder(::opendir(path.c_str()));
    if (!folder) return failure();
    for (;;) {
        errno = 0;
        dirent* entry = ::readdir(folder.get());
        if (entry == nullptr) break;
        FolderEntry found{entry->d_name, entryIsFolder(::dirfd(folder.get()), *entry) ? attributeDirectory : 0u};
        if (!each(found)) return SystemError::None;
    }
    return errno != 0 ? failure() : SystemError::None;
}

// A regular file hands its permission bits (never set-user-ID, set-group-ID
// or sticky) and, where allowed, its owner to the file that replaces it,
// whatever its number of names: its other names keep the old file. A link
// is only a directory entry, and the new file keeps a new file's bits. Only
// what differs from the new file's is set.
SystemError PosixFileSystem::replace(const std::string& from, const std::string& to) {
    struct stat old {};
    struct stat created {};
    if (::lstat(to.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
        if (::lstat(from.c_str(), &created) < 0) return failure();
        if ((created.st_uid != old.st_uid || created.st_gid != old.st_gid) &&
            ::chown(from.c_str(), old.st_uid, old.st_gid) < 0) {
            // Only the owner's own files can be given away; the bits still pass.
        }
        if ((created.st_mode & 0777) != (old.st_mode & 0777) && ::chmod(from.c_str(), old.st_mode & 0777) < 0)
            return failure();
    }
    if (::rename(from.c_str(), to.c_str()) < 0) return failure();
    return SystemError::None;
}

SystemError PosixFileSystem::flushFolder(const std::string& folder) {
    int handle = retryInterrupted([&] { return ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
    if (handle < 0) return failure();
    SystemError error = syncHandle(handle);
    ::close(handle);
    return error;
}

SystemError PosixFileSystem::currentDirectory(char drive, std::string& path) {
    if (drive != 0) return SystemError::NoDrive;
    std::vector<char> buffer(PATH_MAX + 1);
    for (;;) {
        if (::getcwd(buffer.data(), buffer.size()) != nullptr) {
            path = buffer.data();
            return SystemError::None;
        }
        if (errno != ERANGE) return failure();
        buffer.resize(buffer.size() * 2);
    }
}

SystemError PosixFileSystem::resolveLinks(const std::string& path, std::string& target) {
    std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
    if (!resolved) return failure();
    target = resolved.get();
    return SystemError::None;
}

SystemError PosixFileSystem::identify(const std::string& path, FileIdentity& identity) {
    struct stat info {};
    if (::stat(path.c_str(), &info) < 0) return failure();
    identity.known = true;
    identity.device = static_cast<std::uint64_t>(info.st_dev);
    identity.number = static_cast<std::uint64_t>(info.st_ino);
    identity.size = static_cast<std::int64_t>(info.st_size);
    identity.modifiedSeconds = static_cast<std::int64_t>(info.st_mtim.tv_sec);
    identity.modifiedNanoseconds = static_cast<std::int64_t>(info.st_mtim.tv_nsec);
    return SystemError::None;
}

SystemError PosixFileSystem::freeSpace(const std::string& path, std::int64_t& bytes) {
    struct statvfs info {};
    if (retryInterrupted([&] { return ::statvfs(path.c_str(), &info); }) < 0) return failure();
    bytes = static_cast<std::int64_t>(info.f_bavail) * static_cast<std::int64_t>(info.f_frsize);
    return SystemError::None;
}

SystemError PosixFileSystem::enterWorkingFolder(const std::string& folder) {
    return ::chdir(folder.c_str()) == 0 ? SystemError::None : failure();
}

std::string PosixFileSystem::failedImageFile() const { return {}; }

char PosixFileSystem::separator() const { return '/'; }
