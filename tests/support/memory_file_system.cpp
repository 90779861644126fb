/*
 * Keeps files and folders as one flat vector of entries and answers file system calls by searching
 * it for a path. Apart from separator, the overridden calls go through record first, which lets a
 * test's hook act and then logs the call, and look the entry up after that. An open handle holds a
 * path and a position rather than a pointer, so fileOf searches again at each use and finds
 * whatever entry has that path by then. Pointers from findEntry hold until entries grows or
 * shrinks, so code that adds or erases has to look up again.
 */
#include "memory_file_system.h"

#include <algorithm>

#include "files/text.h"

MemoryFileSystem::MemoryFileSystem(std::string current, char separator) : folderSeparator(separator) {
    directories[0] = current;
    // The drive's own slot starts equal to slot 0: "C:\work" is stored under both 0 and 'C'.
    if (separator == '\\' && current.size() >= 2 && current[1] == ':') directories[current[0]] = current;
    addFolder(current);
}

// Adds no second separator after a root: "/" and "a" give "/a", "/work" and "a" give "/work/a".
std::string MemoryFileSystem::join(const std::string& folder, std::string_view name) const {
    std::string path = folder;
    if (path.empty() || path.back() != folderSeparator) path += folderSeparator;
    path += name;
    return path;
}

// Cuts at the last separator: "/work/a" gives "/work", and "C:\DOS", whose separator is at index
// 2, gives "C:\". A name without a separator gives an empty string, which addFolder ignores.
std::string MemoryFileSystem::parentOf(const std::string& path) const {
    const auto last = path.rfind(folderSeparator);
    if (last == std::string::npos) return {};
    // A root keeps its separator ("/", "C:\\") and is its own parent.
    const std::size_t rootEnd = folderSeparator == '/' ? 0 : 2;
    return last <= rootEnd ? path.substr(0, rootEnd + 1) : path.substr(0, last);
}

// The four-iterator form of equal also compares lengths, so a name does not match a longer one
// that it begins.
bool MemoryFileSystem::sameName(std::string_view a, std::string_view b) const {
    if (folderSeparator == '/') return a == b;
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](char x, char y) { return upperLetter(x) == upperLetter(y); });
}

// A linear search in the order of entries. The pointer goes into the vector, so push_back or erase
// may leave it dangling.
MemoryEntry* MemoryFileSystem::findEntry(const std::string& path) {
    for (MemoryEntry& entry : entries)
        if (sameName(entry.path, path)) return &entry;
    return nullptr;
}

void MemoryFileSystem::make(MemoryEntry entry) {
    // Numbers start at 1 and are not reused, so a file removed and made again under the same path
    // has another identity.
    entry.number = ++filesMade;
    entries.push_back(std::move(entry));
}

MemoryEntry* MemoryFileSystem::find(const std::string& path) { return findEntry(path); }

int MemoryFileSystem::callCount(FileOperation operation) const {
    return static_cast<int>(callsOf(calls, operation).size());
}

// The hook runs before the call touches entries, so the call sees what the hook changed. It runs
// even when recordsCalls is false.
void MemoryFileSystem::record(FileOperation operation, std::string name) {
    if (beforeCall && !inBeforeCall) {
        // Calls the hook makes on this file system come back here; the flag keeps them from
        // starting the hook again. They are still recorded, ahead of the call that set the hook
        // off.
        inBeforeCall = true;
        // A copy: the call may put another in its place.
        const auto call = beforeCall;
        // Runs the copy, since assigning beforeCall from inside the hook would destroy the
        // function being run.
        call(operation);
        inBeforeCall = false;
    }
    if (!recordsCalls) return;
    FileCall call;
    call.operation = operation;
    call.name = std::move(name);
    calls.push_back(std::move(call));
}

// An unknown handle gives an empty name, so a call on a closed handle is recorded too before it
// fails.
std::string MemoryFileSystem::nameOf(FileHandle handle) const {
    const auto found = handles.find(handle);
    return found == handles.end() ? std::string{} : found->second.path;
}

// With "/work" current, "../a/./b" is joined to "/work/../a/./b"; "work" is pushed and popped
// again, "." is skipped, and the result is "/a/b".
std::string MemoryFileSystem::fullPath(const std::string& path) const {
    const bool full = folderSeparator == '/' ? path.starts_with('/') : path.size() >= 2 && path[1] == ':';
    const std::string joined = full ? path : join(directories.at(0), path);
    // "." and ".." taken apart, as the platforms take them.
    const std::size_t rootLength = folderSeparator == '/' ? 1 : 3;
    std::vector<std::string> parts;
    for (std::size_t from = rootLength; from <= joined.size();) {
        // With drive letters both slashes part the names, and the result is joined again with the
        // backslash alone.
        std::size_t to = joined.find_first_of(folderSeparator == '/' ? "/" : "\\/", from);
        if (to == std::string::npos) to = joined.size();
        const std::string part = joined.substr(from, to - from);
        if (part == "..") {
            // At the root there is nothing left to pop, so a surplus ".." stays at the root.
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        from = to + 1;
    }
    std::string result = joined.substr(0, rootLength);
    for (const std::string& part : parts) result = join(result, part);
    return result;
}

void MemoryFileSystem::addFolder(const std::string& path) {
    // An existing entry of whatever kind ends the recursion, as does the empty parent of a name
    // without a separator.
    if (path.empty() || findEntry(path) != nullptr) return;
    const std::string parent = parentOf(path);
    // Parents are made first, so they come before their children in entries. The root is its own
    // parent, and the test stops the recursion there.
    if (parent != path) addFolder(parent);
    make(MemoryEntry{path, FileKind::Folder, attributeDirectory, {}});
}

std::string MemoryFileSystem::addFile(const std::string& path, std::string bytes, unsigned attributes) {
    const std::string full = path.find(folderSeparator) == std::string::npos ? join(directories[0], path) : path;
    addFolder(parentOf(full));
    // Overwrites in place, so the file keeps its number and its place in the order; the higher
    // change count is what tells identify that it changed.
    if (MemoryEntry* old = findEntry(full)) {
        old->bytes = std::move(bytes);
        old->attributes = attributes;
        ++old->changes;
        return full;
    }
    make(MemoryEntry{full, FileKind::Regular, attributes, std::move(bytes)});
    return full;
}

// The entry must exist, as the result of findEntry is used unchecked. The handle takes the entry's
// own spelling of the path, starts at position 0, and has a number not given out before.
SystemError MemoryFileSystem::openAs(const std::string& path, FileHandle& handle) {
    handle = nextHandle++;
    handles[handle] = OpenFile{findEntry(path)->path, 0};
    return SystemError::None;
}

// Null means either an unknown handle or a path that no longer has an entry, as after a remove;
// callers report both as BadHandle. `open` is set in the second case but not in the first.
MemoryEntry* MemoryFileSystem::fileOf(FileHandle handle, OpenFile*& open) {
    const auto found = handles.find(handle);
    if (found == handles.end()) return nullptr;
    open = &found->second;
    return findEntry(open->path);
}

SystemError MemoryFileSystem::open(const std::string& path, OpenAccess access, FileHandle& handle) {
    record(FileOperation::Open, path);
    return openExisting(path, access, handle);
}

// The folders here hold no links: the entry is the file `open` opens.
SystemError MemoryFileSystem::openEntryWriteOnly(const std::string& path, FileHandle& handle) {
    record(FileOperation::OpenEntryWriteOnly, path);
    return openExisting(path, OpenAccess::WriteOnly, handle);
}

// Opening for writing cuts nothing: the bytes stay, and writes begin over them at position 0. A
// folder can be opened for reading.
SystemError MemoryFileSystem::openExisting(const std::string& path, OpenAccess access, FileHandle& handle) {
    MemoryEntry* entry = findEntry(path);
    if (entry == nullptr) return SystemError::NotFound;
    if (entry->kind == FileKind::Folder && access != OpenAccess::ReadOnly) return SystemError::IsAFolder;
    if ((entry->attributes & attributeReadOnly) != 0 && access != OpenAccess::ReadOnly)
        return SystemError::AccessDenied;
    return openAs(path, handle);
}

SystemError MemoryFileSystem::createExclusive(const std::string& path, FileHandle& handle) {
    record(FileOperation::CreateExclusive, path);
    // Existence is tested before the parent, so a taken name gives Exists. Unlike addFile, a
    // missing parent folder is an error here and is not made.
    if (findEntry(path) != nullptr) return SystemError::Exists;
    MemoryEntry* parent = findEntry(parentOf(path));
    if (parent == nullptr) return SystemError::NotFound;
    if (parent->kind != FileKind::Folder) return SystemError::NotAFolder;
    make(MemoryEntry{path, FileKind::Regular, 0, {}});
    return openAs(path, handle);
}

SystemError MemoryFileSystem::createTemporary(const std::string& folder, FileHandle& handle, std::string& path) {
    record(FileOperation::CreateTemporary, folder);
    MemoryEntry* parent = findEntry(folder);
    if (parent == nullptr) return SystemError::NotFound;
    if (parent->kind != FileKind::Folder) return SystemError::NotAFolder;
    // The count goes up for each temporary file, giving ".temporary-1", then ".temporary-2", so a
    // name is not used twice even after a remove. The hidden attribute set below is taken off by
    // replace.
    path = join(folder, ".temporary-" + std::to_string(++temporaries));
    make(MemoryEntry{path, FileKind::Regular, attributeHidden, {}});
    return openAs(path, handle);
}

// Named from the start, with nothing to keep of the file it replaces.
SystemError MemoryFileSystem::finishTemporary(FileHandle handle, const std::string&, std::string&) {
    record(FileOperation::FinishTemporary, nameOf(handle));
    return handles.count(handle) != 0 ? SystemError::None : SystemError::BadHandle;
}

SystemError MemoryFileSystem::readAt(FileHandle handle, char* buffer, std::size_t count, std::int64_t offset,
                                     std::size_t& got) {
    record(FileOperation::ReadAt, nameOf(handle));
    OpenFile* open = nullptr;
    MemoryEntry* entry = fileOf(handle, open);
    if (entry == nullptr || offset < 0) return SystemError::BadHandle;
    const auto at = static_cast<std::size_t>(offset);
    // Reading at or past the end succeeds with 0 bytes, and copy clips a longer request: 4 bytes
    // asked at offset 8 of a 10-byte file give 2. The handle's write position is not moved.
    got = at >= entry->bytes.size() ? 0 : entry->bytes.copy(buffer, count, at);
    return SystemError::None;
}

SystemError MemoryFileSystem::write(FileHandle handle, const char* bytes, std::size_t count) {
    record(FileOperation::Write, nameOf(handle));
    OpenFile* open = nullptr;
    MemoryEntry* entry = fileOf(handle, open);
    if (entry == nullptr) return SystemError::BadHandle;
    // Appended in one copy: a floppy image is written whole into a new file at every save.
    if (open->position == entry->bytes.size()) entry->bytes.append(bytes, count);
    else {
        // Reached when the position is inside the file or, after a truncate, past its end. With
        // position 10, a file cut to 4 bytes and 3 bytes to write, it grows to 13: bytes 4 to 9
        // are zero and the new ones go to 10 to 12.
        if (entry->bytes.size() < open->position + count) entry->bytes.resize(open->position + count);
        entry->bytes.replace(open->position, count, bytes, count);
    }
    open->position += count;
    ++entry->changes;
    return SystemError::None;
}

SystemError MemoryFileSystem::truncate(FileHandle handle, std::int64_t length) {
    record(FileOperation::Truncate, nameOf(handle));
    OpenFile* open = nullptr;
    MemoryEntry* entry = fileOf(handle, open);
    if (entry == nullptr || length < 0) return SystemError::BadHandle;
    // A greater length pads the file with zero bytes. The positions of open handles stay where
    // they were.
    entry->bytes.resize(static_cast<std::size_t>(length));
    ++entry->changes;
    return SystemError::None;
}

SystemError MemoryFileSystem::flush(FileHandle handle) {
    record(FileOperation::Flush, nameOf(handle));
    // Writes go straight into the entry, so there is nothing to flush and the handle alone is
    // checked.
    return handles.count(handle) != 0 ? SystemError::None : SystemError::BadHandle;
}

SystemError MemoryFileSystem::close(FileHandle handle) {
    record(FileOperation::Close, nameOf(handle));
    // Closing is what gives up a lock taken by lockFile; for an ordinary handle this erases
    // nothing.
    locks.erase(handle);
    return handles.erase(handle) == 1 ? SystemError::None : SystemError::BadHandle;
}

SystemError MemoryFileSystem::status(FileHandle handle, FileStatus& status) {
    record(FileOperation::Status, nameOf(handle));
    OpenFile* open = nullptr;
    MemoryEntry* entry = fileOf(handle, open);
    if (entry == nullptr) return SystemError::BadHandle;
    status.kind = entry->kind;
    status.size = static_cast<std::int64_t>(entry->bytes.size());
    return SystemError::None;
}

SystemError MemoryFileSystem::remove(const std::string& path) {
    record(FileOperation::Remove, path);
    MemoryEntry* entry = findEntry(path);
    if (entry == nullptr) return SystemError::NotFound;
    if (entry->kind == FileKind::Folder) return SystemError::IsAFolder;
    // The entry's distance from the start of the vector is its index. Handles still open on the
    // path get BadHandle from then on, until an entry has that path again.
    entries.erase(entries.begin() + (entry - entries.data()));
    return SystemError::None;
}

SystemError MemoryFileSystem::lookup(const std::string& folder, std::string_view name, FoundEntry& found) {
    record(FileOperation::Lookup, folder);
    // An empty name would be joined to the folder's path with a bare separator, so it is turned
    // away first.
    if (name.empty()) return SystemError::NotFound;
    MemoryEntry* parent = findEntry(folder);
    if (parent == nullptr) return SystemError::NotFound;
    if (parent->kind != FileKind::Folder) return SystemError::NotAFolder;
    MemoryEntry* entry = findEntry(join(folder, name));
    if (entry == nullptr) return SystemError::NotFound;
    // Gives the name as it is stored, not as it was asked for: with drive letters "readme" can
    // find "README".
    found.name = entry->path.substr(entry->path.rfind(folderSeparator) + 1);
    found.kind = entry->kind;
    found.linkCount = 1;
    return SystemError::None;
}

SystemError MemoryFileSystem::readFolder(const std::string& folder, const FolderVisitor& each) {
    record(FileOperation::ReadFolder, folder);
    MemoryEntry* parent = findEntry(folder);
    if (parent == nullptr) return SystemError::NotFound;
    if (parent->kind != FileKind::Folder) return SystemError::NotAFolder;
    // Copied out of the entry, since the visitor's own calls could move what `parent` points to.
    const std::string wanted = parent->path;
    // A copy: the visitor may not change the folder, but entries may move.
    const std::vector<MemoryEntry> listed = entries;
    for (const MemoryEntry& entry : listed) {
        // A root is its own parent and would otherwise be listed inside itself.
        if (entry.path == wanted || !sameName(parentOf(entry.path), wanted)) continue;
        const std::string name = entry.path.substr(entry.path.rfind(folderSeparator) + 1);
        // The visitor ends the listing early by returning false, which still counts as success.
        if (!each(FolderEntry{name, entry.attributes})) break;
    }
    return SystemError::None;
}

SystemError MemoryFileSystem::replace(const std::string& from, const std::string& to) {
    record(FileOperation::Replace, to);
    MemoryEntry* source = findEntry(from);
    if (source == nullptr) return SystemError::NotFound;
    // The whole entry moves, number and change count included, so the target path takes on the
    // identity of the source file.
    MemoryEntry moved = std::move(*source);
    entries.erase(entries.begin() + (source - entries.data()));
    moved.attributes &= ~attributeHidden;
    // Looked up after the erase, which shifts later entries and would leave an earlier pointer on
    // the wrong one.
    if (MemoryEntry* target = findEntry(to)) {
        if (target->kind == FileKind::Folder) return SystemError::IsAFolder;
        // An existing target keeps its own spelling and its place in the order.
        moved.path = target->path;
        *target = std::move(moved);
    } else {
        moved.path = to;
        entries.push_back(std::move(moved));
    }
    return SystemError::None;
}

SystemError MemoryFileSystem::flushFolder(const std::string& folder) {
    record(FileOperation::FlushFolder, folder);
    return SystemError::None;
}

SystemError MemoryFileSystem::currentDirectory(char drive, std::string& path) {
    record(FileOperation::CurrentDirectory, std::string(1, drive));
    const auto found = directories.find(drive);
    // Drive 0 is the current directory. A letter without a slot counts as a missing drive.
    if (found == directories.end()) return SystemError::NoDrive;
    path = found->second;
    return SystemError::None;
}

SystemError MemoryFileSystem::resolveLinks(const std::string& path, std::string& target) {
    record(FileOperation::ResolveLinks, path);
    target = path;
    return SystemError::None;
}

SystemError MemoryFileSystem::identify(const std::string& path, FileIdentity& identity) {
    record(FileOperation::Identify, path);
    // Cleared first, so that a failed call or one with identities off does not leave an older
    // identity with the caller.
    identity = FileIdentity{};
    const MemoryEntry* entry = findEntry(path);
    if (entry == nullptr) return SystemError::NotFound;
    if (!identities) return SystemError::None;
    identity.known = true;
    identity.number = entry->number;
    identity.size = static_cast<std::int64_t>(entry->bytes.size());
    // The change count stands in for a clock: overwriting 4 bytes with 4 others leaves number and
    // size alone but moves this from, say, 3 to 4. With wholeSeconds it stays 0, and such a write
    // cannot be seen.
    identity.modifiedNanoseconds = wholeSeconds ? 0 : entry->changes;
    return SystemError::None;
}

// The wait is never waited: a lock held elsewhere is held past any.
SystemError MemoryFileSystem::lockFile(const std::string& path, std::chrono::milliseconds wait, FileHandle& handle) {
    record(FileOperation::LockFile, path);
    // Noted before the checks, so a refused lock leaves its wait here too.
    lockWaits.push_back(wait);
    MemoryEntry* entry = findEntry(path);
    if (entry == nullptr) return SystemError::NotFound;
    // Compared with the entry's stored path exactly, so a test must insert that spelling, as
    // addFile returns it for a new file.
    if (lockedElsewhere.count(entry->path) != 0) return SystemError::Locked;
    // A second lock on the same path is refused even from this same object, until the first handle
    // is closed.
    for (const auto& [holder, held] : locks)
        if (held == entry->path) return SystemError::Locked;
    openAs(path, handle);
    locks[handle] = entry->path;
    return SystemError::None;
}

SystemError MemoryFileSystem::freeSpace(const std::string& path, std::int64_t& bytes) {
    record(FileOperation::FreeSpace, path);
    // The path is not looked up; a test sets the figure in freeBytes.
    bytes = freeBytes;
    return SystemError::None;
}

// A relative folder is taken from the current one; with drive letters, the
// folder's drive becomes the current drive and keeps the folder as its own.
SystemError MemoryFileSystem::enterWorkingFolder(const std::string& folder) {
    record(FileOperation::EnterWorkingFolder, folder);
    const bool full = folderSeparator == '/' ? folder.starts_with('/') : folder.size() >= 2 && folder[1] == ':';
    // From "/work", "sub/" becomes "/work/sub/", and the loop below cuts it to "/work/sub", the
    // form entries are stored in. A root keeps its separator, being its own parent.
    std::string path = full ? folder : join(directories[0], folder);
    while (path.size() > 1 && path.back() == folderSeparator && parentOf(path) != path) path.pop_back();
    const MemoryEntry* entry = findEntry(path);
    if (entry == nullptr) return SystemError::NotFound;
    if (entry->kind != FileKind::Folder) return SystemError::NotAFolder;
    // Set after both checks, so a failed call leaves the current directory as it was.
    directories[0] = entry->path;
    if (folderSeparator == '\\') directories[upperLetter(entry->path[0])] = entry->path;
    return SystemError::None;
}

SystemError MemoryFileSystem::kindAt(const std::string& path, FileKind& kind) {
    record(FileOperation::KindAt, path);
    // Goes through fullPath, so relative paths and ".." work here, while open and remove match the
    // path as given.
    const MemoryEntry* entry = findEntry(fullPath(path));
    if (entry == nullptr) return SystemError::NotFound;
    kind = entry->kind;
    return SystemError::None;
}

SystemError MemoryFileSystem::folderPath(const std::string& folder, std::string& path) {
    record(FileOperation::FolderPath, folder);
    const MemoryEntry* entry = findEntry(fullPath(folder));
    if (entry == nullptr) return SystemError::NotFound;
    if (entry->kind != FileKind::Folder) return SystemError::NotAFolder;
    // The stored spelling, which may differ in case from the one asked for.
    path = entry->path;
    return SystemError::None;
}

SystemError MemoryFileSystem::makeFolders(const std::string& folder) {
    record(FileOperation::MakeFolders, folder);
    const std::string full = fullPath(folder);
    // Walks up to the root before anything is made, so a refusal leaves no folders behind. For
    // "/work/a/b", a file at "/work/a/b" gives Exists and a file at "/work/a" gives NotAFolder.
    for (std::string on = full; parentOf(on) != on; on = parentOf(on)) {
        if (const MemoryEntry* entry = findEntry(on); entry != nullptr && entry->kind != FileKind::Folder)
            return on == full ? SystemError::Exists : SystemError::NotAFolder;
    }
    // Makes the missing folders from the top down; a folder already there is left alone and counts
    // as success.
    addFolder(full);
    return SystemError::None;
}


char MemoryFileSystem::separator() const { return folderSeparator; }
