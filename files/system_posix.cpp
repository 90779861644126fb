// The file seam over POSIX calls. Interrupted calls are retried here, so the
// layers above never see EINTR, and errno is turned into the seam's own codes
// here and nowhere else.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>
#include <vector>

#include "files/replace_linux.h"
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

std::string folderOf(const std::string& path) {
    const auto last = path.rfind('/');
    return last == std::string::npos ? "." : path.substr(0, last == 0 ? 1 : last);
}

// The name of a temporary file in `folder`: a dot-name, which the listing
// never shows, holding the process number, which tells whose it is.
std::string temporaryName(const std::string& folder) {
    static unsigned counter = 0;
    return joinName(folder, ".tx2velkara-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
}

// How often a lock held by another run is asked for again.
constexpr std::chrono::milliseconds lockRetry{10};

void pauseFor(std::chrono::milliseconds length) {
    timespec left{static_cast<time_t>(length.count() / 1000), static_cast<long>(length.count() % 1000) * 1000000L};
    while (::nanosleep(&left, &left) < 0 && errno == EINTR) {
    }
}

// Whether `handle` and `path` stand for the same file.
bool sameFile(int handle, const std::string& path) {
    struct stat held {};
    struct stat named {};
    return ::fstat(handle, &held) == 0 && ::stat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
           held.st_ino == named.st_ino;
}

// For reading, and for writing where allowed: over NFS an flock is a record
// lock of the whole file, which for writing needs a handle that may write.
int openForLock(const std::string& path) {
    constexpr int flags = O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
    const int opened = retryInterrupted([&] { return ::open(path.c_str(), flags | O_RDWR); });
    if (opened >= 0 || (errno != EACCES && errno != EPERM && errno != EROFS)) return opened;
    return retryInterrupted([&] { return ::open(path.c_str(), flags | O_RDONLY); });
}

// A file system that keeps no locks of this kind.
bool locksUnknown(int code) { return code == ENOLCK || code == EOPNOTSUPP || code == EINVAL; }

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

// An unnamed file where the file system makes one; else a named file for the
// owner alone, where a name already taken is passed over for the next.
SystemError PosixFileSystem::createTemporary(const std::string& folder, FileHandle& handle, std::string& path) {
    if (createUnnamedFile(folder, handle)) {
        path.clear();
        return SystemError::None;
    }
    // Never an existing FIFO or device (O_EXCL), so the opening cannot block.
    constexpr int flags = O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string candidate = temporaryName(folder);
        int created = retryInterrupted([&] { return ::open(candidate.c_str(), flags, 0600); });
        if (created < 0 && errno == EEXIST) continue;
        if (created < 0) return failure();
        handle = created;
        path = candidate;
        return SystemError::None;
    }
    return SystemError::Exists;
}

// A regular file hands its permission bits (never set-user-ID, set-group-ID
// or sticky), where allowed its owner, and its user's extended attributes
// and ACL to the file that replaces it, whatever its number of names: its
// other names keep the old file. A link is only a directory entry, and the
// new file takes a new file's bits. The bits come last: the user's
// attributes need the owner's write permission, which they may take away.
SystemError PosixFileSystem::finishTemporary(FileHandle handle, const std::string& finalPath, std::string& path) {
    openedStatus.erase(handle);
    struct stat created {};
    if (::fstat(handle, &created) < 0) return failure();
    mode_t bits = 0;
    struct stat old {};
    if (::lstat(finalPath.c_str(), &old) < 0 || !S_ISREG(old.st_mode)) {
        bits = newFileBits();
    } else {
        bits = old.st_mode & 0777;
        if ((created.st_uid != old.st_uid || created.st_gid != old.st_gid) &&
            ::fchown(handle, old.st_uid, old.st_gid) < 0) {
            // Only the owner's own files can be given away; the bits still pass.
        }
        if (!copyKeptAttributes(finalPath, handle)) return SystemError::AttributesRefused;
    }
    // Only bits that differ are set; a copied ACL has set the same bits as the
    // old file's, being the same ACL.
    if ((created.st_mode & 0777) != bits && ::fchmod(handle, bits) < 0) return failure();
    if (!path.empty()) return SystemError::None;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string candidate = temporaryName(folderOf(finalPath));
        const int refused = nameUnnamedFile(handle, candidate);
        if (refused == EEXIST) continue;
        if (refused != 0) return errorOf(refused);
        path = candidate;
        return SystemError::None;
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

// What the new file keeps of the old one it has been given already.
SystemError PosixFileSystem::replace(const std::string& from, const std::string& to) {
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
    // A buffer on the stack, never zeroed: getcwd writes what it gives.
    char onStack[PATH_MAX + 1];
    if (::getcwd(onStack, sizeof onStack) != nullptr) {
        path = onStack;
        return SystemError::None;
    }
    std::vector<char> buffer(sizeof onStack);
    while (errno == ERANGE) {
        buffer.resize(buffer.size() * 2);
        if (::getcwd(buffer.data(), buffer.size()) != nullptr) {
            path = buffer.data();
            return SystemError::None;
        }
    }
    return failure();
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

// flock, not a record lock: closing another handle of the same file (a read
// of it elsewhere in the program) would let a record lock go. A run that
// held the lock may have moved a new file in under the name meanwhile: the
// file held is then no longer the image, and the new one is locked instead.
SystemError PosixFileSystem::lockFile(const std::string& path, std::chrono::milliseconds wait, FileHandle& handle) {
    const auto tries = wait / lockRetry + 1;
    for (auto tried = decltype(tries){0};;) {
        const int opened = openForLock(path);
        if (opened < 0) return failure();
        const int locked = retryInterrupted([&] { return ::flock(opened, LOCK_EX | LOCK_NB); });
        const int code = errno;
        if (locked == 0 && sameFile(opened, path)) {
            handle = opened;
            return SystemError::None;
        }
        if (locked < 0 && locksUnknown(code)) {
            handle = opened;
            return SystemError::None;
        }
        ::close(opened);
        if (locked < 0 && code != EWOULDBLOCK) return errorOf(code);
        if (++tried >= tries) return SystemError::Locked;
        if (locked < 0) pauseFor(lockRetry);
    }
}

SystemError PosixFileSystem::freeSpace(const std::string& path, std::int64_t& bytes) {
    struct statvfs info {};
    if (retryInterrupted([&] { return ::statvfs(path.c_str(), &info); }) < 0) return failure();
    bytes = static_cast<std::int64_t>(info.f_bavail) * static_cast<std::int64_t>(info.f_frsize);
    return SystemError::None;
}

SystemError PosixFileSystem::kindAt(const std::string& path, FileKind& kind) {
    struct stat info {};
    if (::stat(path.c_str(), &info) < 0) return failure();
    kind = kindOf(info.st_mode);
    return SystemError::None;
}

// What getcwd would give after a chdir: the path with every link followed,
// and entering needs the right to search the folder.
SystemError PosixFileSystem::folderPath(const std::string& folder, std::string& path) {
    std::string resolved;
    if (auto error = resolveLinks(folder, resolved); error != SystemError::None) return error;
    struct stat info {};
    if (::stat(resolved.c_str(), &info) < 0) return failure();
    if (!S_ISDIR(info.st_mode)) return SystemError::NotAFolder;
    if (::access(resolved.c_str(), X_OK) < 0) return failure();
    path = std::move(resolved);
    return SystemError::None;
}

// Each folder on the way, from the root down; one that is there already
// (made by another program meanwhile too) is passed.
SystemError PosixFileSystem::makeFolders(const std::string& folder) {
    for (std::size_t end = folder.find_first_not_of('/'); end != std::string::npos && end <= folder.size();) {
        end = folder.find('/', end);
        const std::string part = folder.substr(0, end);
        if (::mkdir(part.c_str(), 0777) < 0) {
            const int code = errno;
            struct stat info {};
            if (code != EEXIST || ::stat(part.c_str(), &info) < 0) return errorOf(code);
            if (!S_ISDIR(info.st_mode)) return end == std::string::npos ? SystemError::Exists : SystemError::NotAFolder;
        }
        if (end == std::string::npos) break;
        end = folder.find_first_not_of('/', end);
    }
    return SystemError::None;
}

SystemError PosixFileSystem::enterWorkingFolder(const std::string& folder) {
    return ::chdir(folder.c_str()) == 0 ? SystemError::None : failure();
}

char PosixFileSystem::separator() const { return '/'; }
