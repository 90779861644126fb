// The file seam over the Windows API. Paths arrive as UTF-8 and become
// UTF-16 here; the program's handles are small numbers standing for the
// system's handles, each with its own write position, since every read and
// write names its offset (an OVERLAPPED offset moves a synchronous handle's
// file pointer too). The system's error codes become the seam's own here and
// nowhere else.
#include <windows.h>

#include <cerrno>
#include <cwchar>
#include <string>
#include <vector>

#include "console/wide_text_win32.h"
#include "files/system_win32.h"

namespace {

constexpr CodeMapping<DWORD> errorMappings[] = {
    {ERROR_FILE_NOT_FOUND, SystemError::NotFound},
    {ERROR_PATH_NOT_FOUND, SystemError::NotFound},
    {ERROR_BAD_NETPATH, SystemError::NotFound},
    {ERROR_BAD_NET_NAME, SystemError::NotFound},
    {ERROR_DIRECTORY, SystemError::NotAFolder},
    // The name rules leave out every character the system refuses, so an
    // invalid name is a file standing where a folder should be.
    {ERROR_INVALID_NAME, SystemError::NotAFolder},
    {ERROR_CANT_RESOLVE_FILENAME, SystemError::LinkLoop},
    {ERROR_ACCESS_DENIED, SystemError::AccessDenied},
    {ERROR_PRIVILEGE_NOT_HELD, SystemError::NotPermitted},
    {ERROR_INVALID_HANDLE, SystemError::BadHandle},
    {ERROR_SHARING_VIOLATION, SystemError::Locked},
    {ERROR_LOCK_VIOLATION, SystemError::Locked},
    {ERROR_WRITE_PROTECT, SystemError::ReadOnly},
    {ERROR_DISK_FULL, SystemError::NoSpace},
    {ERROR_HANDLE_DISK_FULL, SystemError::NoSpace},
    {ERROR_FILE_TOO_LARGE, SystemError::TooLarge},
    {ERROR_CRC, SystemError::DeviceFault},
    {ERROR_SEEK, SystemError::DeviceFault},
    {ERROR_SECTOR_NOT_FOUND, SystemError::DeviceFault},
    {ERROR_WRITE_FAULT, SystemError::DeviceFault},
    {ERROR_READ_FAULT, SystemError::DeviceFault},
    {ERROR_GEN_FAILURE, SystemError::DeviceFault},
    {ERROR_IO_DEVICE, SystemError::DeviceFault},
    {ERROR_FILENAME_EXCED_RANGE, SystemError::NameTooLong},
    {ERROR_BUFFER_OVERFLOW, SystemError::NameTooLong},
    {ERROR_NOT_ENOUGH_MEMORY, SystemError::OutOfMemory},
    {ERROR_OUTOFMEMORY, SystemError::OutOfMemory},
    {ERROR_TOO_MANY_OPEN_FILES, SystemError::TooManyHandles},
    {ERROR_NOT_READY, SystemError::NoMedium},
    {ERROR_NO_MEDIA_IN_DRIVE, SystemError::NoMedium},
    {ERROR_UNRECOGNIZED_MEDIA, SystemError::UnknownMedium},
    {ERROR_UNRECOGNIZED_VOLUME, SystemError::UnknownMedium},
    {ERROR_FILE_EXISTS, SystemError::Exists},
    {ERROR_ALREADY_EXISTS, SystemError::Exists},
    {ERROR_INVALID_DRIVE, SystemError::NoDrive},
};

SystemError errorOf(DWORD code) { return mappedError(errorMappings, code); }

SystemError failure() { return errorOf(GetLastError()); }

// ---- Names at the boundary ----

// A path for the system: backslashes only, and the long form for a path past
// the classic limit (the resolution has already taken "." and ".." apart).
std::wstring systemPath(std::string_view path) {
    std::wstring wide = wideFromUtf8(path);
    for (wchar_t& c : wide)
        if (c == L'/') c = L'\\';
    bool drivePath = wide.size() >= 3 && wide[1] == L':' && wide[2] == L'\\';
    if (wide.size() >= MAX_PATH - 12 && drivePath) wide = L"\\\\?\\" + wide;
    return wide;
}

std::string joinName(const std::string& folder, std::string_view name) {
    std::string path = folder;
    if (path.empty() || (path.back() != '\\' && path.back() != '/')) path += '\\';
    path += name;
    return path;
}

std::string_view lastComponent(std::string_view path) {
    auto at = path.find_last_of("\\/:");
    return at == std::string_view::npos ? path : path.substr(at + 1);
}

// CON, PRN, AUX, NUL, COM1-COM9 and LPT1-LPT9, with any extension, name a
// device in every folder: such a name is refused before anything is opened.
bool isDeviceName(std::string_view path) {
    std::string_view base = lastComponent(path);
    base = base.substr(0, base.find('.'));
    while (!base.empty() && base.back() == ' ') base.remove_suffix(1);
    std::string upper;
    for (char c : base) upper += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    if (upper == "CON" || upper == "PRN" || upper == "AUX" || upper == "NUL") return true;
    return upper.size() == 4 && (upper.starts_with("COM") || upper.starts_with("LPT")) && upper[3] >= '1' &&
           upper[3] <= '9';
}

// ---- Handles ----

struct OpenFile {
    HANDLE system = INVALID_HANDLE_VALUE;
    std::int64_t position = 0;  // where the next write goes
    // A lock's handle: `system` is the mutex held, and the file is opened
    // for each read only, so that no handle of it is open at the move.
    std::string lockedPath;
};

std::vector<OpenFile>& openFiles() {
    static std::vector<OpenFile> files;
    return files;
}

FileHandle keepHandle(HANDLE system) {
    auto& files = openFiles();
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (files[i].system == INVALID_HANDLE_VALUE) {
            files[i] = OpenFile{system, 0, {}};
            return static_cast<FileHandle>(i);
        }
    }
    files.push_back(OpenFile{system, 0, {}});
    return static_cast<FileHandle>(files.size() - 1);
}

OpenFile* findHandle(FileHandle handle) {
    auto& files = openFiles();
    if (handle < 0 || static_cast<std::size_t>(handle) >= files.size()) return nullptr;
    OpenFile& file = files[static_cast<std::size_t>(handle)];
    return file.system == INVALID_HANDLE_VALUE ? nullptr : &file;
}

OVERLAPPED at(std::int64_t offset) {
    OVERLAPPED where{};
    where.Offset = static_cast<DWORD>(static_cast<std::uint64_t>(offset) & 0xFFFFFFFFu);
    where.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(offset) >> 32);
    return where;
}

// Every handle lets others read, write and delete or rename the file: the
// safe replace must pass a file the program still holds open.
constexpr DWORD shareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

DWORD accessFor(OpenAccess access) {
    switch (access) {
        case OpenAccess::ReadOnly: return GENERIC_READ;
        case OpenAccess::WriteOnly: return GENERIC_WRITE;
        case OpenAccess::ReadWrite: return GENERIC_READ | GENERIC_WRITE;
    }
    return GENERIC_READ;
}

SystemError createFile(const std::string& path, DWORD access, DWORD disposition, DWORD attributes,
                       FileHandle& handle) {
    if (isDeviceName(path)) return SystemError::Other;
    HANDLE opened = CreateFileW(systemPath(path).c_str(), access, shareAll, nullptr, disposition, attributes, nullptr);
    if (opened == INVALID_HANDLE_VALUE) return failure();
    handle = keepHandle(opened);
    return SystemError::None;
}

// ---- The operations ----

SystemError openFile(const std::string& path, OpenAccess access, FileHandle& handle) {
    return createFile(path, accessFor(access), OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, handle);
}

SystemError createExclusive(const std::string& path, FileHandle& handle) {
    return createFile(path, GENERIC_READ | GENERIC_WRITE, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, handle);
}

// Dot-names are not hidden here: the temporary file carries the hidden
// attribute instead, which the listing leaves out.
SystemError createTemporary(const std::string& folder, FileHandle& handle, std::string& path) {
    static unsigned counter = 0;
    const unsigned long seed = GetCurrentProcessId() * 7919UL + GetTickCount();
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = "tx2velkara-" + std::to_string(seed % 1000000UL) + "-" + std::to_string(++counter) + ".tmp";
        std::string candidate = joinName(folder, name);
        SystemError error =
            createFile(candidate, GENERIC_READ | GENERIC_WRITE, CREATE_NEW, FILE_ATTRIBUTE_HIDDEN, handle);
        if (error == SystemError::Exists) continue;
        if (error == SystemError::None) path = candidate;
        return error;
    }
    return SystemError::Exists;
}

SystemError openFile(const std::string& path, OpenAccess access, FileHandle& handle);
SystemError closeFile(FileHandle handle);
SystemError statusOf(FileHandle handle, FileStatus& status);

// Calls `use` with a handle of a lock's file, open for that call only.
template <typename Use>
SystemError throughLockedFile(const std::string& path, Use use) {
    FileHandle opened = -1;
    if (SystemError error = openFile(path, OpenAccess::ReadOnly, opened); error != SystemError::None) return error;
    const SystemError error = use(opened);
    closeFile(opened);
    return error;
}

SystemError readAt(FileHandle handle, char* buffer, std::size_t count, std::int64_t offset, std::size_t& got) {
    OpenFile* file = findHandle(handle);
    if (file == nullptr) return SystemError::BadHandle;
    if (!file->lockedPath.empty()) {
        const std::string path = file->lockedPath;
        return throughLockedFile(path, [&](FileHandle opened) { return readAt(opened, buffer, count, offset, got); });
    }
    got = 0;
    OVERLAPPED where = at(offset);
    DWORD arrived = 0;
    DWORD asked = count > 0x40000000 ? 0x40000000 : static_cast<DWORD>(count);
    if (!ReadFile(file->system, buffer, asked, &arrived, &where)) {
        if (GetLastError() == ERROR_HANDLE_EOF) return SystemError::None;
        return failure();
    }
    got = arrived;
    return SystemError::None;
}

SystemError writeAll(FileHandle handle, const char* bytes, std::size_t count) {
    OpenFile* file = findHandle(handle);
    if (file == nullptr) return SystemError::BadHandle;
    std::size_t done = 0;
    while (done < count) {
        OVERLAPPED where = at(file->position);
        DWORD went = 0;
        std::size_t left = count - done;
        DWORD asked = left > 0x40000000 ? 0x40000000 : static_cast<DWORD>(left);
        if (!WriteFile(file->system, bytes + done, asked, &went, &where)) return failure();
        if (went == 0) return SystemError::NoSpace;
        done += went;
        file->position += went;
    }
    return SystemError::None;
}

// The write position stays where it was, as a cut on other systems leaves it.
SystemError truncateFile(FileHandle handle, std::int64_t length) {
    OpenFile* file = findHandle(handle);
    if (file == nullptr) return SystemError::BadHandle;
    LARGE_INTEGER to{};
    to.QuadPart = length;
    if (!SetFilePointerEx(file->system, to, nullptr, FILE_BEGIN) || !SetEndOfFile(file->system)) return failure();
    return SystemError::None;
}

SystemError flushFile(FileHandle handle) {
    OpenFile* file = findHandle(handle);
    if (file == nullptr) return SystemError::BadHandle;
    // A handle that cannot be flushed (no write access) has nothing to flush.
    if (!FlushFileBuffers(file->system) && GetLastError() != ERROR_ACCESS_DENIED) return failure();
    return SystemError::None;
}

SystemError closeFile(FileHandle handle) {
    OpenFile* file = findHandle(handle);
    if (file == nullptr) return SystemError::BadHandle;
    HANDLE system = file->system;
    file->system = INVALID_HANDLE_VALUE;
    if (!file->lockedPath.empty()) {
        file->lockedPath.clear();
        ReleaseMutex(system);
    }
    if (!CloseHandle(system)) return failure();
    return SystemError::None;
}

SystemError statusOf(FileHandle handle, FileStatus& status) {
    OpenFile* file = findHandle(handle);
    if (file == nullptr) return SystemError::BadHandle;
    if (!file->lockedPath.empty()) {
        const std::string path = file->lockedPath;
        return throughLockedFile(path, [&](FileHandle opened) { return statusOf(opened, status); });
    }
    if (GetFileType(file->system) != FILE_TYPE_DISK) {
        status.kind = FileKind::Other;
        status.size = 0;
        return SystemError::None;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(file->system, &info)) return failure();
    status.kind = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? FileKind::Folder : FileKind::Regular;
    status.size = static_cast<std::int64_t>((static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow);
    return SystemError::None;
}

bool isLinkTag(DWORD tag) { return tag == IO_REPARSE_TAG_SYMLINK || tag == IO_REPARSE_TAG_MOUNT_POINT; }

FileKind kindOf(const WIN32_FIND_DATAW& found) {
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) && isLinkTag(found.dwReserved0)) return FileKind::Link;
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return FileKind::Folder;
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DEVICE) return FileKind::Other;
    return FileKind::Regular;
}

// The names of a regular file (hard links), 1 where it cannot be learnt.
std::uint32_t linkCountOf(const std::wstring& path) {
    HANDLE file = CreateFileW(path.c_str(), 0, shareAll, nullptr, OPEN_EXISTING,
                              FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 1;
    BY_HANDLE_FILE_INFORMATION info{};
    std::uint32_t count = GetFileInformationByHandle(file, &info) ? info.nNumberOfLinks : 1;
    CloseHandle(file);
    return count == 0 ? 1 : count;
}

SystemError removeName(const std::string& path) {
    if (isDeviceName(path)) return SystemError::Other;
    std::wstring wide = systemPath(path);
    if (DeleteFileW(wide.c_str())) return SystemError::None;
    DWORD error = GetLastError();
    // A link to a folder is removed as a folder entry.
    DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
        (attributes & FILE_ATTRIBUTE_DIRECTORY) && RemoveDirectoryW(wide.c_str()))
        return SystemError::None;
    return errorOf(error);
}

// The search finds any spelling (the file system ignores case) and reports
// the stored one.
SystemError lookupName(const std::string& folder, std::string_view name, FoundEntry& found) {
    if (name.empty() || name.find_first_of("*?") != std::string_view::npos) return SystemError::NotFound;
    if (isDeviceName(name)) {
        found.name = std::string(name);
        found.kind = FileKind::Other;
        found.linkCount = 1;
        return SystemError::None;
    }
    std::wstring path = systemPath(joinName(folder, name));
    WIN32_FIND_DATAW data{};
    HANDLE search = FindFirstFileExW(path.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE) return failure();
    FindClose(search);
    found.name = utf8FromWide(data.cFileName);
    found.kind = kindOf(data);
    found.linkCount = found.kind == FileKind::Regular ? linkCountOf(path) : 1;
    return SystemError::None;
}

constexpr unsigned attributeMask = attributeReadOnly | attributeHidden | attributeSystem | attributeDirectory |
                                   attributeArchive;

SystemError readFolder(const std::string& path, const FolderVisitor& each) {
    std::wstring pattern = systemPath(joinName(path, "*"));
    WIN32_FIND_DATAW data{};
    HANDLE search = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE) {
        // The root of an empty drive holds not even "." and "..".
        if (GetLastError() == ERROR_FILE_NOT_FOUND) return SystemError::None;
        return failure();
    }
    SystemError error = SystemError::None;
    for (;;) {
        std::string name = utf8FromWide(data.cFileName);
        // The disk format's attribute bits are the system's own.
        FolderEntry entry{name, static_cast<unsigned>(data.dwFileAttributes) & attributeMask};
        if (!each(entry)) break;
        if (!FindNextFileW(search, &data)) {
            if (GetLastError() != ERROR_NO_MORE_FILES) error = failure();
            break;
        }
    }
    FindClose(search);
    return error;
}

// The new file takes the attributes of a regular file that it replaces,
// whatever its number of names, else a new file's; a rename keeps the
// temporary file's hidden attribute otherwise, and the group file would
// vanish from the listing. They are set only after the move: a temporary
// file made read-only before a move that fails (the old file held open by
// another program) could no longer be removed. A link under the final name
// is replaced as a folder entry, its target left alone.
SystemError replaceName(const std::string& from, const std::string& to) {
    if (isDeviceName(to)) return SystemError::Other;
    std::wstring source = systemPath(from);
    std::wstring target = systemPath(to);
    DWORD attributes = FILE_ATTRIBUTE_NORMAL;
    WIN32_FIND_DATAW data{};
    HANDLE search = FindFirstFileExW(target.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr, 0);
    if (search != INVALID_HANDLE_VALUE) {
        FindClose(search);
        if (kindOf(data) == FileKind::Regular) {
            DWORD kept = data.dwFileAttributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                                                  FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE);
            if (kept != 0) attributes = kept;
        }
    }
    if (!MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return failure();
    if (!SetFileAttributesW(target.c_str(), attributes)) return failure();
    return SystemError::None;
}

// The move is written through already; a folder's entries cannot be flushed
// on their own here.
SystemError flushFolder(const std::string&) { return SystemError::None; }

std::string fromSystemPath(std::wstring wide) {
    if (wide.starts_with(L"\\\\?\\")) wide.erase(0, 4);
    // No separator at the end, except at a drive's root.
    if (wide.size() > 3 && wide.back() == L'\\') wide.pop_back();
    return utf8FromWide(wide);
}

// A drive's current directory as the system keeps it; a drive letter that no
// drive has is NoDrive. Asking never touches the medium, so an empty floppy
// drive still has its root. Another drive's directory is what a bare "X:"
// stands for, which the command prompt keeps for every drive visited (the C
// runtime's per-drive query asks the same).
SystemError currentDirectory(char drive, std::string& path) {
    std::vector<wchar_t> buffer(MAX_PATH + 1);
    auto ask = [&buffer](auto query) {
        for (;;) {
            DWORD length = query(buffer);
            if (length == 0) return false;
            if (length < buffer.size()) return true;
            buffer.resize(length + 1);
        }
    };
    auto current = [](std::vector<wchar_t>& into) {
        return GetCurrentDirectoryW(static_cast<DWORD>(into.size()), into.data());
    };
    if (!ask(current)) return failure();
    std::wstring here = buffer.data();
    if (drive == 0) {
        path = fromSystemPath(here);
        return SystemError::None;
    }
    if (drive >= 'a' && drive <= 'z') drive = static_cast<char>(drive - 'a' + 'A');
    if (drive < 'A' || drive > 'Z') return SystemError::NoDrive;
    const wchar_t root[] = {static_cast<wchar_t>(drive), L':', L'\\', L'\0'};
    if (GetDriveTypeW(root) == DRIVE_NO_ROOT_DIR) return SystemError::NoDrive;
    if (here.size() >= 2 && here[1] == L':' && (here[0] == root[0] || here[0] == root[0] - L'A' + L'a')) {
        path = fromSystemPath(here);
        return SystemError::None;
    }
    const wchar_t bare[] = {root[0], L':', L'\0'};
    auto full = [&bare](std::vector<wchar_t>& into) {
        return GetFullPathNameW(bare, static_cast<DWORD>(into.size()), into.data(), nullptr);
    };
    if (!ask(full)) return SystemError::NoDrive;
    path = fromSystemPath(buffer.data());
    return SystemError::None;
}

// The command prompt remembers each drive's directory in the hidden
// variables "=C:", "=D:" ...; the current one is noted there as it notes it
// when it changes drives, so that "C:NAME" still means C:'s directory while
// the session stands on another drive.
void rememberForDrive() {
    std::string folder;
    if (currentDirectory(0, folder) != SystemError::None || folder.size() < 2 || folder[1] != ':') return;
    wchar_t drive = static_cast<wchar_t>(folder[0]);
    if (drive >= L'a' && drive <= L'z') drive = static_cast<wchar_t>(drive - L'a' + L'A');
    const wchar_t name[] = {L'=', drive, L':', L'\0'};
    SetEnvironmentVariableW(name, wideFromUtf8(folder).c_str());
}

SystemError enterFolder(const std::string& folder) {
    std::wstring wide = wideFromUtf8(folder);
    for (wchar_t& c : wide)
        if (c == L'/') c = L'\\';
    rememberForDrive();  // the drive left
    if (!SetCurrentDirectoryW(wide.c_str())) {
        const SystemError error = failure();
        const DWORD attributes = GetFileAttributesW(wide.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
            return SystemError::NotAFolder;
        }
        // A letter that no drive has: nothing is there.
        return error == SystemError::NoDrive ? SystemError::NotFound : error;
    }
    rememberForDrive();
    return SystemError::None;
}

SystemError freeSpaceOf(const std::string& path, std::int64_t& bytes) {
    std::wstring folder = systemPath(path);
    if (folder.empty() || folder.back() != L'\\') folder += L'\\';
    ULARGE_INTEGER available{};
    if (!GetDiskFreeSpaceExW(folder.c_str(), &available, nullptr, nullptr)) return failure();
    bytes = static_cast<std::int64_t>(available.QuadPart);
    return SystemError::None;
}

// The entry itself is opened, a link as a link; the tag tells a link from
// the other kinds of reparse point, whose files open as themselves.
SystemError openEntryWriteOnly(const std::string& path, FileHandle& handle) {
    FileHandle opened = -1;
    SystemError error = createFile(path, GENERIC_WRITE, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, opened);
    if (error != SystemError::None) return error;
    FILE_ATTRIBUTE_TAG_INFO tag{};
    if (GetFileInformationByHandleEx(findHandle(opened)->system, FileAttributeTagInfo, &tag, sizeof tag) &&
        (tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) && isLinkTag(tag.ReparseTag)) {
        closeFile(opened);
        return SystemError::LinkLoop;
    }
    handle = opened;
    return SystemError::None;
}

}  // namespace

WindowsFileSystem::WindowsFileSystem() {
    // Disk faults reach the program as errors, never as a question: an empty
    // floppy drive must not open a dialog.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
}

SystemError WindowsFileSystem::open(const std::string& path, OpenAccess access, FileHandle& handle) {
    return openFile(path, access, handle);
}
SystemError WindowsFileSystem::openEntryWriteOnly(const std::string& path, FileHandle& handle) {
    return ::openEntryWriteOnly(path, handle);
}
SystemError WindowsFileSystem::createExclusive(const std::string& path, FileHandle& handle) {
    return ::createExclusive(path, handle);
}
SystemError WindowsFileSystem::createTemporary(const std::string& folder, FileHandle& handle, std::string& path) {
    return ::createTemporary(folder, handle, path);
}
// The attributes are set by the replace, after the move; the temporary file
// has its name already.
SystemError WindowsFileSystem::finishTemporary(FileHandle handle, const std::string&, std::string&) {
    return findHandle(handle) != nullptr ? SystemError::None : SystemError::BadHandle;
}
SystemError WindowsFileSystem::readAt(FileHandle handle, char* buffer, std::size_t count, std::int64_t offset,
                                      std::size_t& got) {
    return ::readAt(handle, buffer, count, offset, got);
}
SystemError WindowsFileSystem::write(FileHandle handle, const char* bytes, std::size_t count) {
    return writeAll(handle, bytes, count);
}
SystemError WindowsFileSystem::truncate(FileHandle handle, std::int64_t length) { return truncateFile(handle, length); }
SystemError WindowsFileSystem::flush(FileHandle handle) { return flushFile(handle); }
SystemError WindowsFileSystem::close(FileHandle handle) { return closeFile(handle); }
SystemError WindowsFileSystem::status(FileHandle handle, FileStatus& status) { return statusOf(handle, status); }
SystemError WindowsFileSystem::remove(const std::string& path) { return removeName(path); }
SystemError WindowsFileSystem::lookup(const std::string& folder, std::string_view name, FoundEntry& found) {
    return lookupName(folder, name, found);
}
SystemError WindowsFileSystem::readFolder(const std::string& folder, const FolderVisitor& each) {
    return ::readFolder(folder, each);
}
SystemError WindowsFileSystem::replace(const std::string& from, const std::string& to) { return replaceName(from, to); }
SystemError WindowsFileSystem::flushFolder(const std::string& folder) { return ::flushFolder(folder); }
SystemError WindowsFileSystem::currentDirectory(char drive, std::string& path) {
    return ::currentDirectory(drive, path);
}
// No links here: the full path is the file itself.
SystemError WindowsFileSystem::resolveLinks(const std::string& path, std::string& target) {
    target = path;
    return SystemError::None;
}
// The volume serial and file index tell the file; its last write time is
// kept in 100-nanosecond steps.
SystemError WindowsFileSystem::identify(const std::string& path, FileIdentity& identity) {
    HANDLE file = CreateFileW(systemPath(path).c_str(), 0, shareAll, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return failure();
    BY_HANDLE_FILE_INFORMATION info{};
    const bool got = GetFileInformationByHandle(file, &info) != 0;
    const SystemError error = got ? SystemError::None : failure();
    CloseHandle(file);
    if (!got) return error;
    const auto wide = [](DWORD high, DWORD low) { return (static_cast<std::uint64_t>(high) << 32) | low; };
    const std::uint64_t written = wide(info.ftLastWriteTime.dwHighDateTime, info.ftLastWriteTime.dwLowDateTime);
    identity.known = true;
    identity.device = info.dwVolumeSerialNumber;
    identity.number = wide(info.nFileIndexHigh, info.nFileIndexLow);
    identity.size = static_cast<std::int64_t>(wide(info.nFileSizeHigh, info.nFileSizeLow));
    identity.modifiedSeconds = static_cast<std::int64_t>(written / 10000000);
    identity.modifiedNanoseconds = static_cast<std::int64_t>(written % 10000000) * 100;
    return SystemError::None;
}

// A named mutex for the file, by its volume serial and file index, since no
// handle of the file may be open when a run moves a new one over it. A run
// that held it may have moved a new file in meanwhile: the mutex taken is
// then the old file's, and the new file's is taken instead, in what is left
// of the wait.
SystemError WindowsFileSystem::lockFile(const std::string& path, std::chrono::milliseconds wait, FileHandle& handle) {
    const ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(wait.count());
    for (;;) {
        FileIdentity before;
        if (SystemError error = identify(path, before); error != SystemError::None) return error;
        const std::wstring name = L"Local\\tx2velkara-" + std::to_wstring(before.device) + L"-" +
                                  std::to_wstring(before.number);
        HANDLE mutex = CreateMutexW(nullptr, FALSE, name.c_str());
        if (mutex == nullptr) return failure();
        const ULONGLONG now = GetTickCount64();
        const DWORD waited = WaitForSingleObject(mutex, now < deadline ? static_cast<DWORD>(deadline - now) : 0);
        if (waited != WAIT_OBJECT_0 && waited != WAIT_ABANDONED) {
            CloseHandle(mutex);
            return waited == WAIT_TIMEOUT ? SystemError::Locked : failure();
        }
        FileIdentity after;
        const SystemError error = identify(path, after);
        if (error == SystemError::None && after.device == before.device && after.number == before.number) {
            handle = keepHandle(mutex);
            openFiles()[static_cast<std::size_t>(handle)].lockedPath = path;
            return SystemError::None;
        }
        ReleaseMutex(mutex);
        CloseHandle(mutex);
        if (error != SystemError::None) return error;
    }
}

SystemError WindowsFileSystem::freeSpace(const std::string& path, std::int64_t& bytes) {
    return freeSpaceOf(path, bytes);
}
SystemError WindowsFileSystem::kindAt(const std::string& path, FileKind& kind) {
    const DWORD attributes = GetFileAttributesW(systemPath(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return failure();
    kind = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? FileKind::Folder : FileKind::Regular;
    return SystemError::None;
}
// The full path as SetCurrentDirectoryW would keep it: "." and ".." taken
// apart, backslashes, no separator at the end but at a root.
SystemError WindowsFileSystem::folderPath(const std::string& folder, std::string& path) {
    const std::wstring wide = systemPath(folder);
    std::vector<wchar_t> buffer(MAX_PATH + 1);
    for (;;) {
        const DWORD length = GetFullPathNameW(wide.c_str(), static_cast<DWORD>(buffer.size()), buffer.data(), nullptr);
        if (length == 0) return failure();
        if (length < buffer.size()) break;
        buffer.resize(length + 1);
    }
    const DWORD attributes = GetFileAttributesW(buffer.data());
    if (attributes == INVALID_FILE_ATTRIBUTES) return failure();
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return SystemError::NotAFolder;
    path = fromSystemPath(buffer.data());
    return SystemError::None;
}
// Each folder on the way, from the drive or share down; one that is there
// already is passed.
SystemError WindowsFileSystem::makeFolders(const std::string& folder) {
    const std::wstring wide = systemPath(folder);
    // A share's \\server\share, or the long form's \\?\ with its drive, is no
    // folder to make.
    const std::size_t firstMade = wide.starts_with(L"\\\\") ? 3 : 0;
    std::size_t separators = 0;
    for (std::size_t end = 0; end != std::wstring::npos;) {
        end = wide.find(L'\\', end + 1);
        const std::wstring part = wide.substr(0, end);
        if (separators++ < firstMade) continue;
        if (part.empty() || part.back() == L':' || part.back() == L'\\' || part == L"\\\\?") continue;
        if (CreateDirectoryW(part.c_str(), nullptr)) continue;
        const SystemError error = failure();
        const DWORD attributes = GetFileAttributesW(part.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES) return error;
        if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
            return end == std::wstring::npos ? SystemError::Exists : SystemError::NotAFolder;
        }
    }
    return SystemError::None;
}
SystemError WindowsFileSystem::enterWorkingFolder(const std::string& folder) { return enterFolder(folder); }
char WindowsFileSystem::separator() const { return '\\'; }
