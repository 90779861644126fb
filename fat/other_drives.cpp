/*
 * Joins two file systems into one by forwarding each call to the one that serves it. Calls that
 * name a path go through `route`, which chooses by drive letter; calls that name a handle go
 * through `inner`, which looks the handle up in the table that `keep` fills after a successful
 * open, create or lock. The path itself is passed on whole, drive letter included. A handle is
 * bound to its file system when it is made, so later reads, writes and the close need no path.
 */
#include "fat/other_drives.h"

#include "files/text.h"

OtherDrives::OtherDrives(FileSystem& first, FileSystem& others) : driveA(first), host(others) {}

// Which file system serves `path`: the host for a letter other than A that it
// has (it can tell the drive's current directory), NoDrive for a letter
// neither has.
SystemError OtherDrives::route(const std::string& path, FileSystem*& serving) {
    // Set before the checks, so it points at A: even when NoDrive is returned; callers must test
    // the error before they use it.
    serving = &driveA;
    // The length test comes first because `path[1]` is read next. "REPORT.TXT", an empty path and
    // "a:\X" all stay with A:, while "C:\X" goes on to the host's check.
    if (path.size() < 2 || path[1] != ':' || upperLetter(path[0]) == 'A') return SystemError::None;
    // The host has to write its answer somewhere; just the success or failure of the call counts
    // here.
    std::string ignored;
    // Whatever error the host gives becomes NoDrive. The question is put again for every path, so
    // the answer follows the host's drives as they are at that moment.
    if (host.currentDirectory(upperLetter(path[0]), ignored) != SystemError::None) return SystemError::NoDrive;
    serving = &host;
    return SystemError::None;
}

// Both file systems number their handles on their own, so the same number can come from each. If
// A: gives 0 and then the host gives 0, callers get 0 and 1, and the table tells them apart.
// Numbers just count up and are not reused after a close, so an old handle cannot reach a newer
// file.
SystemError OtherDrives::keep(bool onHost, FileHandle innerHandle, FileHandle& handle) {
    handle = nextHandle++;
    handles[handle] = OpenHandle{onHost, innerHandle};
    return SystemError::None;
}

// Turns a joined handle back into its file system and that system's own handle. For an unknown or
// closed handle both outputs stay as they were.
SystemError OtherDrives::inner(FileHandle handle, FileSystem*& serving, FileHandle& innerHandle) {
    const auto found = handles.find(handle);
    if (found == handles.end()) return SystemError::BadHandle;
    serving = found->second.onHost ? &host : &driveA;
    innerHandle = found->second.inner;
    return SystemError::None;
}

// The handle is entered in the table last: when routing or the inner open fails, no number is used
// up and `handle` is left alone.
SystemError OtherDrives::open(const std::string& path, OpenAccess access, FileHandle& handle) {
    FileSystem* serving = nullptr;
    FileHandle opened = -1;
    if (auto error = route(path, serving); error != SystemError::None) return error;
    if (auto error = serving->open(path, access, opened); error != SystemError::None) return error;
    return keep(serving == &host, opened, handle);
}

SystemError OtherDrives::openEntryWriteOnly(const std::string& path, FileHandle& handle) {
    FileSystem* serving = nullptr;
    FileHandle opened = -1;
    if (auto error = route(path, serving); error != SystemError::None) return error;
    if (auto error = serving->openEntryWriteOnly(path, opened); error != SystemError::None) return error;
    return keep(serving == &host, opened, handle);
}

SystemError OtherDrives::createExclusive(const std::string& path, FileHandle& handle) {
    FileSystem* serving = nullptr;
    FileHandle created = -1;
    if (auto error = route(path, serving); error != SystemError::None) return error;
    if (auto error = serving->createExclusive(path, created); error != SystemError::None) return error;
    return keep(serving == &host, created, handle);
}

// `path` comes back as the serving file system wrote it, and a later `replace` routes by that
// text, so the folder should lie on the same side as the final name.
SystemError OtherDrives::createTemporary(const std::string& folder, FileHandle& handle, std::string& path) {
    FileSystem* serving = nullptr;
    FileHandle created = -1;
    if (auto error = route(folder, serving); error != SystemError::None) return error;
    if (auto error = serving->createTemporary(folder, created, path); error != SystemError::None) return error;
    return keep(serving == &host, created, handle);
}

// The handle alone decides who serves this; `finalPath` is handed on without being routed.
SystemError OtherDrives::finishTemporary(FileHandle handle, const std::string& finalPath, std::string& path) {
    FileSystem* serving = nullptr;
    FileHandle at = -1;
    if (auto error = inner(handle, serving, at); error != SystemError::None) return error;
    return serving->finishTemporary(at, finalPath, path);
}

SystemError OtherDrives::readAt(FileHandle handle, char* buffer, std::size_t count, std::int64_t offset,
                                std::size_t& got) {
    FileSystem* serving = nullptr;
    FileHandle at = -1;
    if (auto error = inner(handle, serving, at); error != SystemError::None) return error;
    return serving->readAt(at, buffer, count, offset, got);
}

SystemError OtherDrives::write(FileHandle handle, const char* bytes, std::size_t count) {
    FileSystem* serving = nullptr;
    FileHandle at = -1;
    if (auto error = inner(handle, serving, at); error != SystemError::None) return error;
    return serving->write(at, bytes, count);
}

SystemError OtherDrives::truncate(FileHandle handle, std::int64_t length) {
    FileSystem* serving = nullptr;
    FileHandle at = -1;
    if (auto error = inner(handle, serving, at); error != SystemError::None) return error;
    return serving->truncate(at, length);
}

SystemError OtherDrives::flush(FileHandle handle) {
    FileSystem* serving = nullptr;
    FileHandle at = -1;
    if (auto error = inner(handle, serving, at); error != SystemError::None) return error;
    return serving->flush(at);
}

// `inner` has already copied out what the close needs, so the entry can go first. The joined
// handle is gone even if the inner close reports an error, and a second close gives BadHandle.
SystemError OtherDrives::close(FileHandle handle) {
    FileSystem* serving = nullptr;
    FileHandle at = -1;
    if (auto error = inner(handle, serving, at); error != SystemError::None) return error;
    handles.erase(handle);
    return serving->close(at);
}

SystemError OtherDrives::status(FileHandle handle, FileStatus& status) {
    FileSystem* serving = nullptr;
    FileHandle at = -1;
    if (auto error = inner(handle, serving, at); error != SystemError::None) return error;
    return serving->status(at, status);
}

SystemError OtherDrives::remove(const std::string& path) {
    FileSystem* serving = nullptr;
    if (auto error = route(path, serving); error != SystemError::None) return error;
    return serving->remove(path);
}

// Just the folder is routed; a colon inside `name` does not change the drive.
SystemError OtherDrives::lookup(const std::string& folder, std::string_view name, FoundEntry& found) {
    FileSystem* serving = nullptr;
    if (auto error = route(folder, serving); error != SystemError::None) return error;
    return serving->lookup(folder, name, found);
}

SystemError OtherDrives::readFolder(const std::string& folder, const FolderVisitor& each) {
    FileSystem* serving = nullptr;
    if (auto error = route(folder, serving); error != SystemError::None) return error;
    return serving->readFolder(folder, each);
}

SystemError OtherDrives::replace(const std::string& from, const std::string& to) {
    FileSystem* fromServing = nullptr;
    FileSystem* toServing = nullptr;
    if (auto error = route(from, fromServing); error != SystemError::None) return error;
    if (auto error = route(to, toServing); error != SystemError::None) return error;
    // A move between drives is never a rename.
    if (fromServing != toServing) return SystemError::NotPermitted;
    // Same file system does not mean same drive: from C: to D: both routes give the host, which
    // then decides for itself.
    return toServing->replace(from, to);
}

SystemError OtherDrives::flushFolder(const std::string& folder) {
    FileSystem* serving = nullptr;
    if (auto error = route(folder, serving); error != SystemError::None) return error;
    return serving->flushFolder(folder);
}

// Does not use `route`, as there is a letter and no path. Zero means the current drive, which is
// A:'s, and the host's own error is returned unchanged instead of becoming NoDrive.
SystemError OtherDrives::currentDirectory(char drive, std::string& path) {
    const char letter = upperLetter(drive);
    if (letter == 0 || letter == 'A') return driveA.currentDirectory(drive, path);
    return host.currentDirectory(letter, path);
}

SystemError OtherDrives::resolveLinks(const std::string& path, std::string& target) {
    FileSystem* serving = nullptr;
    if (auto error = route(path, serving); error != SystemError::None) return error;
    return serving->resolveLinks(path, target);
}

SystemError OtherDrives::identify(const std::string& path, FileIdentity& identity) {
    FileSystem* serving = nullptr;
    if (auto error = route(path, serving); error != SystemError::None) return error;
    return serving->identify(path, identity);
}

// The lock's handle goes into the same table as those of open files, so `close` finds its way back
// to the file system that gave it.
SystemError OtherDrives::lockFile(const std::string& path, std::chrono::milliseconds wait, FileHandle& handle) {
    FileSystem* serving = nullptr;
    FileHandle locked = -1;
    if (auto error = route(path, serving); error != SystemError::None) return error;
    if (auto error = serving->lockFile(path, wait, locked); error != SystemError::None) return error;
    return keep(serving == &host, locked, handle);
}

SystemError OtherDrives::freeSpace(const std::string& path, std::int64_t& bytes) {
    FileSystem* serving = nullptr;
    if (auto error = route(path, serving); error != SystemError::None) return error;
    return serving->freeSpace(path, bytes);
}

SystemError OtherDrives::kindAt(const std::string& path, FileKind& kind) {
    FileSystem* serving = nullptr;
    if (auto error = route(path, serving); error != SystemError::None) return error;
    return serving->kindAt(path, kind);
}

SystemError OtherDrives::folderPath(const std::string& folder, std::string& path) {
    FileSystem* serving = nullptr;
    if (auto error = route(folder, serving); error != SystemError::None) return error;
    return serving->folderPath(folder, path);
}

SystemError OtherDrives::makeFolders(const std::string& folder) {
    FileSystem* serving = nullptr;
    if (auto error = route(folder, serving); error != SystemError::None) return error;
    return serving->makeFolders(folder);
}

SystemError OtherDrives::enterWorkingFolder(const std::string& folder) {
    FileSystem* serving = nullptr;
    if (auto error = route(folder, serving); error != SystemError::None) return error;
    return serving->enterWorkingFolder(folder);
}

// Only drive A: can be an image; the host's drives are its own.
std::string OtherDrives::mediumName() const { return driveA.mediumName(); }

// The method takes no path to choose by, so A:'s separator is the answer for the joined system as
// a whole.
char OtherDrives::separator() const { return driveA.separator(); }
