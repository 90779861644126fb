// The file system of the web page: the POSIX calls over emscripten's in-memory file
// system, where the page puts the user's files in the folder the program runs
// in. That file system has no size of its own, so the folder gets one: a
// write or a cut that would take its files past the cap fails as a full disk,
// and the free space is the room left under the cap.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

#include "files/system_web.h"

namespace {

// The same cap as the page's when it takes files in (web/page.js).
constexpr std::int64_t folderCap = 64 * 1024 * 1024;

struct FolderCloser {
    void operator()(DIR* folder) const { ::closedir(folder); }
};

// The bytes of the regular files under `path`, sub-folders included; links
// are not followed.
std::int64_t bytesUnder(const std::string& path) {
    std::unique_ptr<DIR, FolderCloser> folder(::opendir(path.c_str()));
    if (!folder) return 0;
    std::int64_t total = 0;
    while (dirent* entry = ::readdir(folder.get())) {
        std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        std::string full = path + "/" + name;
        struct stat info {};
        if (::lstat(full.c_str(), &info) != 0) continue;
        if (S_ISREG(info.st_mode)) total += static_cast<std::int64_t>(info.st_size);
        if (S_ISDIR(info.st_mode)) total += bytesUnder(full);
    }
    return total;
}

// The program never leaves the folder it starts in: that is the page's.
std::int64_t bytesInFolder(PosixFileSystem& posix) {
    std::string here;
    if (posix.currentDirectory(0, here) != SystemError::None) return 0;
    return bytesUnder(here);
}

// Whether `handle`'s file may grow to `length` bytes under the cap.
bool roomFor(PosixFileSystem& posix, FileHandle handle, std::int64_t length) {
    struct stat info {};
    if (::fstat(handle, &info) != 0) return true;  // the call itself will say what is wrong
    std::int64_t growth = length - static_cast<std::int64_t>(info.st_size);
    return growth <= 0 || bytesInFolder(posix) + growth <= folderCap;
}

}  // namespace

WebFileSystem::WebFileSystem() { ::umask(022); }

SystemError WebFileSystem::write(FileHandle handle, const char* bytes, std::size_t count) {
    off_t position = ::lseek(handle, 0, SEEK_CUR);
    if (position >= 0 &&
        !roomFor(*this, handle, static_cast<std::int64_t>(position) + static_cast<std::int64_t>(count))) {
        return SystemError::NoSpace;
    }
    return PosixFileSystem::write(handle, bytes, count);
}

SystemError WebFileSystem::truncate(FileHandle handle, std::int64_t length) {
    if (!roomFor(*this, handle, length)) return SystemError::NoSpace;
    return PosixFileSystem::truncate(handle, length);
}

SystemError WebFileSystem::identify(const std::string&, FileIdentity& identity) {
    identity = FileIdentity{};
    return SystemError::None;
}

SystemError WebFileSystem::lockFile(const std::string& path, std::chrono::milliseconds, FileHandle& handle) {
    return open(path, OpenAccess::ReadOnly, handle);
}

SystemError WebFileSystem::freeSpace(const std::string&, std::int64_t& bytes) {
    std::int64_t used = bytesInFolder(*this);
    bytes = used < folderCap ? folderCap - used : 0;
    return SystemError::None;
}
