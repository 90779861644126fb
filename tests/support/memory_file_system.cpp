#include "memory_file_system.h"

#include <algorithm>

#include "files/text.h"

MemoryFileSystem::MemoryFileSystem(std::string current, char separator) : folderSeparator(separator) {
    directories[0] = current;
    if (separator == '\\' && current.size() >= 2 && current[1] == ':') directories[current[0]] = current;
    addFolder(current);
}

std::string MemoryFileSystem::join(const std::string& folder, std::string_view name) const {
    std::string path = folder;
    if (path.empty() || path.back() != folderSeparator) path += folderSeparator;
    path += name;
    return path;
}

std::string MemoryFileSystem::parentOf(const std::string& path) const {
    const auto last = path.rfind(folderSeparator);
    if (last == std::string::npos) return {};
    // A root keeps its separator ("/", "C:\\") and is its own parent.
    const std::size_t rootEnd = folderSeparator == '/' ? 0 : 2;
    return last <= rootEnd ? path.substr(0, rootEnd + 1) : path.substr(0, last);
}

bool MemoryFileSystem::sameName(std::string_view a, std::string_view b) const {
    if (folderSeparator == '/') return a == b;
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](char x, char y) { return upperLetter(x) == upperLetter(y); });
}

MemoryEntry* MemoryFileSystem::findEntry(const std::string& path) {
    for (MemoryEntry& entry : entries)
        if (sameName(entry.path, path)) return &entry;
    return nullptr;
}

void MemoryFileSystem::make(MemoryEntry entry) {
    entry.number = ++filesMade;
    entries.push_back(std::move(entry));
}

MemoryEntry* MemoryFileSystem::find(const std::string& path) { return findEntry(path); }

int MemoryFileSystem::callCount(const std::string& operation) const {
    return static_cast<int>(std::count(calls.begin(), calls.end(), operation));
}

void MemoryFileSystem::addFolder(const std::string& path) {
    if (path.empty() || findEntry(path) != nullptr) return;
    const std::string parent = parentOf(path);
    if (parent != path) addFolder(parent);
    make(MemoryEntry{path, FileKind::Folder, attributeDirectory, {}});
}

std::string MemoryFileSystem::addFile(const std::string& path, std::string bytes, unsigned attributes) {
    const std::string full = path.find(folderSeparator) == std::string::npos ? join(directories[0], path) : path;
    addFolder(parentOf(full));
    if (MemoryEntry* old = findEntry(full)) {
        old->bytes = std::move(bytes);
        old->attributes = attributes;
        ++old->changes;
        return full;
    }
    make(MemoryEntry{full, FileKind::Regular, attributes, std::move(bytes)});
    return full;
}

SystemError MemoryFileSystem::openAs(const std::string& path, FileHandle& handle) {
    handle = nextHandle++;
    handles[handle] = OpenFile{findEntry(path)->path, 0};
    return SystemError::None;
}

MemoryEntry* MemoryFileSystem::fileOf(FileHandle handle, OpenFile*& open) {
    const auto found = handles.find(handle);
    if (found == handles.end()) return nullptr;
    open = &found->second;
    return findEntry(open->path);
}

SystemError MemoryFileSystem::open(const std::string& path, OpenAccess access, FileHandle& handle) {
    calls.push_back("open");
    MemoryEntry* entry = findEntry(path);
    if (entry == nullptr) return SystemError::NotFound;
    if (entry->kind == FileKind::Folder && access != OpenAccess::ReadOnly) return SystemError::IsAFolder;
    if ((entry->attributes & attributeReadOnly) != 0 && access != OpenAccess::ReadOnly)
        return SystemError::AccessDenied;
    return openAs(path, handle);
}

// The folders here hold no links.
SystemError MemoryFileSystem::openEntryWriteOnly(const std::string& path, FileHandle& handle) {
    return open(path, OpenAccess::WriteOnly, handle);
}

SystemError MemoryFileSystem::createExclusive(const std::string& path, FileHandle& handle) {
    calls.push_back("createExclusive");
    if (findEntry(path) != nullptr) return SystemError::Exists;
    MemoryEntry* parent = findEntry(parentOf(path));
    if (parent == nullptr) return SystemError::NotFound;
    if (parent->kind != FileKind::Folder) return SystemError::NotAFolder;
    make(MemoryEntry{path, FileKind::Regular, 0, {}});
    return openAs(path, handle);
}

SystemError MemoryFileSystem::createTemporary(const std::string& folder, FileHandle& handle, std::string& path) {
    calls.push_back("createTemporary");
    MemoryEntry* parent = findEntry(folder);
    if (parent == nullptr) return SystemError::NotFound;
    if (parent->kind != FileKind::Folder) return SystemError::NotAFolder;
    path = join(folder, ".temporary-" + std::to_string(++temporaries));
    make(MemoryEntry{path, FileKind::Regular, attributeHidden, {}});
    return openAs(path, handle);
}

SystemError MemoryFileSystem::readAt(FileHandle handle, char* buffer, std::size_t count, std::int64_t offset,
                                     std::size_t& got) {
    calls.push_back("readAt");
    OpenFile* open = nullptr;
    MemoryEntry* entry = fileOf(handle, open);
    if (entry == nullptr || offset < 0) return SystemError::BadHandle;
    const auto at = static_cast<std::size_t>(offset);
    got = at >= entry->bytes.size() ? 0 : entry->bytes.copy(buffer, count, at);
    return SystemError::None;
}

SystemError MemoryFileSystem::write(FileHandle handle, const char* bytes, std::size_t count) {
    calls.push_back("write");
    OpenFile* open = nullptr;
    MemoryEntry* entry = fileOf(handle, open);
    if (entry == nullptr) return SystemError::BadHandle;
    if (entry->bytes.size() < open->position + count) entry->bytes.resize(open->position + count);
    entry->bytes.replace(open->position, count, bytes, count);
    open->position += count;
    ++entry->changes;
    return SystemError::None;
}

SystemError MemoryFileSystem::truncate(FileHandle handle, std::int64_t length) {
    calls.push_back("truncate");
    OpenFile* open = nullptr;
    MemoryEntry* entry = fileOf(handle, open);
    if (entry == nullptr || length < 0) return SystemError::BadHandle;
    entry->bytes.resize(static_cast<std::size_t>(length));
    ++entry->changes;
    return SystemError::None;
}

SystemError MemoryFileSystem::flush(FileHandle handle) {
    calls.push_back("flush");
    return handles.count(handle) != 0 ? SystemError::None : SystemError::BadHandle;
}

SystemError MemoryFileSystem::close(FileHandle handle) {
    calls.push_back("close");
    return handles.erase(handle) == 1 ? SystemError::None : SystemError::BadHandle;
}

SystemError MemoryFileSystem::status(FileHandle handle, FileStatus& status) {
    calls.push_back("status");
    OpenFile* open = nullptr;
    MemoryEntry* entry = fileOf(handle, open);
    if (entry == nullptr) return SystemError::BadHandle;
    status.kind = entry->kind;
    status.size = static_cast<std::int64_t>(entry->bytes.size());
    return SystemError::None;
}

SystemError MemoryFileSystem::remove(const std::string& path) {
    calls.push_back("remove");
    MemoryEntry* entry = findEntry(path);
    if (entry == nullptr) return SystemError::NotFound;
    if (entry->kind == FileKind::Folder) return SystemError::IsAFolder;
    entries.erase(entries.begin() + (entry - entries.data()));
    return SystemError::None;
}

SystemError MemoryFileSystem::lookup(const std::string& folder, std::string_view name, FoundEntry& found) {
    calls.push_back("lookup");
    if (name.empty()) return SystemError::NotFound;
    MemoryEntry* parent = findEntry(folder);
    if (parent == nullptr) return SystemError::NotFound;
    if (parent->kind != FileKind::Folder) return SystemError::NotAFolder;
    MemoryEntry* entry = findEntry(join(folder, name));
    if (entry == nullptr) return SystemError::NotFound;
    found.name = entry->path.substr(entry->path.rfind(folderSeparator) + 1);
    found.kind = entry->kind;
    found.linkCount = 1;
    return SystemError::None;
}

SystemError MemoryFileSystem::readFolder(const std::string& folder, const FolderVisitor& each) {
    calls.push_back("readFolder");
    MemoryEntry* parent = findEntry(folder);
    if (parent == nullptr) return SystemError::NotFound;
    if (parent->kind != FileKind::Folder) return SystemError::NotAFolder;
    const std::string wanted = parent->path;
    // A copy: the visitor may not change the folder, but entries may move.
    const std::vector<MemoryEntry> listed = entries;
    for (const MemoryEntry& entry : listed) {
        if (entry.path == wanted || !sameName(parentOf(entry.path), wanted)) continue;
        const std::string name = entry.path.substr(entry.path.rfind(folderSeparator) + 1);
        if (!each(FolderEntry{name, entry.attributes})) break;
    }
    return SystemError::None;
}

SystemError MemoryFileSystem::replace(const std::string& from, const std::string& to) {
    calls.push_back("replace");
    MemoryEntry* source = findEntry(from);
    if (source == nullptr) return SystemError::NotFound;
    MemoryEntry moved = *source;
    entries.erase(entries.begin() + (source - entries.data()));
    moved.attributes &= ~attributeHidden;
    if (MemoryEntry* target = findEntry(to)) {
        if (target->kind == FileKind::Folder) return SystemError::IsAFolder;
        moved.path = target->path;
        *target = std::move(moved);
    } else {
        moved.path = to;
        entries.push_back(std::move(moved));
    }
    return SystemError::None;
}

SystemError MemoryFileSystem::flushFolder(const std::string&) {
    calls.push_back("flushFolder");
    return SystemError::None;
}

SystemError MemoryFileSystem::currentDirectory(char drive, std::string& path) {
    calls.push_back("currentDirectory");
    const auto found = directories.find(drive);
    if (found == directories.end()) return SystemError::NoDrive;
    path = found->second;
    return SystemError::None;
}

SystemError MemoryFileSystem::resolveLinks(const std::string& path, std::string& target) {
    calls.push_back("resolveLinks");
    target = path;
    return SystemError::None;
}

SystemError MemoryFileSystem::identify(const std::string& path, FileIdentity& identity) {
    calls.push_back("identify");
    identity = FileIdentity{};
    const MemoryEntry* entry = findEntry(path);
    if (entry == nullptr) return SystemError::NotFound;
    if (!identities) return SystemError::None;
    identity.known = true;
    identity.number = entry->number;
    identity.size = static_cast<std::int64_t>(entry->bytes.size());
    identity.modifiedNanoseconds = entry->changes;
    return SystemError::None;
}

SystemError MemoryFileSystem::freeSpace(const std::string&, std::int64_t& bytes) {
    calls.push_back("freeSpace");
    bytes = freeBytes;
    return SystemError::None;
}

// A relative folder is taken from the current one; with drive letters, the
// folder's drive becomes the current drive and keeps the folder as its own.
SystemError MemoryFileSystem::enterWorkingFolder(const std::string& folder) {
    calls.push_back("enterWorkingFolder");
    const bool full = folderSeparator == '/' ? folder.starts_with('/') : folder.size() >= 2 && folder[1] == ':';
    std::string path = full ? folder : join(directories[0], folder);
    while (path.size() > 1 && path.back() == folderSeparator && parentOf(path) != path) path.pop_back();
    const MemoryEntry* entry = findEntry(path);
    if (entry == nullptr) return SystemError::NotFound;
    if (entry->kind != FileKind::Folder) return SystemError::NotAFolder;
    directories[0] = entry->path;
    if (folderSeparator == '\\') directories[upperLetter(entry->path[0])] = entry->path;
    return SystemError::None;
}

std::string MemoryFileSystem::failedImageFile() const { return imageFile; }

char MemoryFileSystem::separator() const { return folderSeparator; }
