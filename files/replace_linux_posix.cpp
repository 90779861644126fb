// Linux' unnamed files (O_TMPFILE), named through /proc once complete, and
// the extended attributes a replaced file hands on, read and written as raw
// attributes: an ACL needs no library to be copied whole.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>
#include <vector>

#include "files/replace_linux.h"

namespace {

// linkat of the handle itself (AT_EMPTY_PATH) needs a privilege; its /proc
// entry, followed, does not.
std::string procPath(int handle) { return "/proc/self/fd/" + std::to_string(handle); }

// Whether the attribute is the user's to keep: the `user.` namespace and the
// access ACL, never `security.*` or `trusted.*`, which the system sets.
bool isKept(std::string_view name) { return name.starts_with("user.") || name == "system.posix_acl_access"; }

// Asks `query` for the size first and then the bytes, again while they grow
// in between. False with errno set when it fails.
template <typename Query>
bool readGrowing(Query query, std::vector<char>& bytes) {
    for (;;) {
        ssize_t size = query(nullptr, 0);
        if (size < 0) return false;
        bytes.resize(static_cast<std::size_t>(size));
        if (size == 0) return true;
        size = query(bytes.data(), bytes.size());
        if (size >= 0) {
            bytes.resize(static_cast<std::size_t>(size));
            return true;
        }
        if (errno != ERANGE) return false;
    }
}

}  // namespace

// The umask can only be read by setting it; it is read once, as the program
// never sets it otherwise, so it stays what it was at the first new file.
mode_t newFileBits() {
    static const mode_t bits = [] {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        return static_cast<mode_t>(0666 & ~mask);
    }();
    return bits;
}

bool createUnnamedFile(const std::string& folder, int& handle) {
    int opened = -1;
    do {
        opened = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    } while (opened < 0 && errno == EINTR);
    if (opened < 0) return false;
    // Whether /proc reaches the process's files is asked once: it stays so.
    static const bool procReaches = [opened] {
        struct stat own {};
        struct stat reached {};
        return ::fstat(opened, &own) == 0 && ::stat(procPath(opened).c_str(), &reached) == 0 &&
               own.st_dev == reached.st_dev && own.st_ino == reached.st_ino;
    }();
    if (!procReaches) {
        ::close(opened);
        return false;
    }
    handle = opened;
    return true;
}

int nameUnnamedFile(int handle, const std::string& path) {
    if (::linkat(AT_FDCWD, procPath(handle).c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
    return errno;
}

bool copyKeptAttributes(const std::string& from, int handle) {
    std::vector<char> names;
    if (!readGrowing([&](char* into, std::size_t size) { return ::llistxattr(from.c_str(), into, size); }, names)) {
        // A file system without attributes has none to hand on.
        return errno == ENOTSUP;
    }
    std::vector<char> value;
    for (std::size_t at = 0; at < names.size();) {
        const std::string name(names.data() + at);
        at += name.size() + 1;
        if (!isKept(name)) continue;
        const bool read = readGrowing(
            [&](char* into, std::size_t size) { return ::lgetxattr(from.c_str(), name.c_str(), into, size); }, value);
        // Removed since it was listed: nothing to hand on.
        if (!read && errno == ENODATA) continue;
        if (!read || ::fsetxattr(handle, name.c_str(), value.data(), value.size(), 0) != 0) return false;
    }
    return true;
}
