/*
 * Passes file operations on to another file system while answering for the current directory
 * itself. With `here` set, currentDirectory returns it and enterWorkingFolder refuses; with `here`
 * empty, both go beneath as well. Paths are forwarded as given, without `here` put in front, so a
 * caller has to build full paths from currentDirectory first for `here` to count.
 */
#include "files/folder_file_system.h"

#include "files/text.h"

// Handles come straight from beneath and nothing is recorded here, so the end of this object
// closes none of them.
SystemError FolderFileSystem::open(const std::string& path, OpenAccess access, FileHandle& handle) {
    return beneath.open(path, access, handle);
}
SystemError FolderFileSystem::openEntryWriteOnly(const std::string& path, FileHandle& handle) {
    return beneath.openEntryWriteOnly(path, handle);
}
SystemError FolderFileSystem::createExclusive(const std::string& path, FileHandle& handle) {
    return beneath.createExclusive(path, handle);
}
SystemError FolderFileSystem::createTemporary(const std::string& folder, FileHandle& handle, std::string& path) {
    return beneath.createTemporary(folder, handle, path);
}
SystemError FolderFileSystem::lockFile(const std::string& path, std::chrono::milliseconds wait, FileHandle& handle) {
    return beneath.lockFile(path, wait, handle);
}
SystemError FolderFileSystem::finishTemporary(FileHandle handle, const std::string& finalPath, std::string& path) {
    return beneath.finishTemporary(handle, finalPath, path);
}
SystemError FolderFileSystem::readAt(FileHandle handle, char* buffer, std::size_t count, std::int64_t offset,
                                     std::size_t& got) {
    return beneath.readAt(handle, buffer, count, offset, got);
}
SystemError FolderFileSystem::write(FileHandle handle, const char* bytes, std::size_t count) {
    return beneath.write(handle, bytes, count);
}
SystemError FolderFileSystem::truncate(FileHandle handle, std::int64_t length) {
    return beneath.truncate(handle, length);
}
SystemError FolderFileSystem::flush(FileHandle handle) { return beneath.flush(handle); }
SystemError FolderFileSystem::close(FileHandle handle) { return beneath.close(handle); }
SystemError FolderFileSystem::status(FileHandle handle, FileStatus& status) { return beneath.status(handle, status); }
SystemError FolderFileSystem::remove(const std::string& path) { return beneath.remove(path); }
SystemError FolderFileSystem::lookup(const std::string& folder, std::string_view name, FoundEntry& found) {
    return beneath.lookup(folder, name, found);
}
SystemError FolderFileSystem::readFolder(const std::string& folder, const FolderVisitor& each) {
    return beneath.readFolder(folder, each);
}
SystemError FolderFileSystem::replace(const std::string& from, const std::string& to) {
    return beneath.replace(from, to);
}
SystemError FolderFileSystem::flushFolder(const std::string& folder) { return beneath.flushFolder(folder); }

// With `here` as "C:\WORK", drives 0 and 'C' give "C:\WORK" while 'D' is asked beneath. With
// "/work" there is no drive letter to match, so only drive 0 gives it.
SystemError FolderFileSystem::currentDirectory(char drive, std::string& path) {
    // The size test guards the two index reads, since `here` may be empty or a lone "/".
    const bool ownDrive = drive == 0 || (here.size() >= 2 && here[1] == ':' && upperLetter(here[0]) == upperLetter(drive));
    // An empty `here` goes beneath even for drive 0, which would otherwise get an empty path and
    // success.
    if (here.empty() || !ownDrive) return beneath.currentDirectory(drive, path);
    path = here;
    return SystemError::None;
}

SystemError FolderFileSystem::resolveLinks(const std::string& path, std::string& target) {
    return beneath.resolveLinks(path, target);
}
SystemError FolderFileSystem::identify(const std::string& path, FileIdentity& identity) {
    return beneath.identify(path, identity);
}
SystemError FolderFileSystem::freeSpace(const std::string& path, std::int64_t& bytes) {
    return beneath.freeSpace(path, bytes);
}
// The error code has to arrive unchanged: fileKeyOf takes NotPermitted to mean that kinds cannot
// be told and tries an opening instead.
SystemError FolderFileSystem::kindAt(const std::string& path, FileKind& kind) { return beneath.kindAt(path, kind); }
SystemError FolderFileSystem::folderPath(const std::string& folder, std::string& path) {
    return beneath.folderPath(folder, path);
}
SystemError FolderFileSystem::makeFolders(const std::string& folder) { return beneath.makeFolders(folder); }
// Entering a folder beneath would leave currentDirectory still answering with `here`, so the two
// would disagree; refusing keeps them in step.
SystemError FolderFileSystem::enterWorkingFolder(const std::string& folder) {
    return here.empty() ? beneath.enterWorkingFolder(folder) : SystemError::NotPermitted;
}
// fileKeyOf puts this name into its keys and failureOf into its errors, so both come out the same
// whether a file is reached here or beneath.
std::string FolderFileSystem::mediumName() const { return beneath.mediumName(); }
char FolderFileSystem::separator() const { return beneath.separator(); }
