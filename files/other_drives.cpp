/*
 * Builds one file table out of two by giving the result closures that pick a table and pass the
 * call on. Calls that take a path or folder are routed by its drive letter, while calls on an open
 * file go by the record made when that file was opened. The closures share one state holding both
 * tables and the open handles, so copies of the joined table see the same files. Paths reach the
 * chosen table unchanged, but handles are translated between the joined numbers and each table's
 * own.
 */
#include "files/other_drives.h"

#include <map>
#include <memory>

namespace {

struct OpenHandle {
    bool onHost = false;
    // The number that the serving table gave, meaningful only together with `onHost`, as both
    // tables may give out the same one.
    FileHandle inner = -1;
};

struct Drives {
    FileSystem driveA;
    FileSystem host;
    std::map<FileHandle, OpenHandle> handles;
    // Only counts up, so the number of a closed file isn't handed out again and a stale one finds
    // no entry.
    FileHandle nextHandle = 0;
};

using Shared = std::shared_ptr<Drives>;

char upperLetter(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Whether the host has `drive`: it can tell the drive's current directory.
bool hostHas(const Drives& drives, char drive) {
    // Only the error matters here; the directory itself is dropped. The member is tested first
    // because calling an empty `std::function` throws.
    std::string ignored;
    return drives.host.currentDirectory && drives.host.currentDirectory(drive, ignored) == SystemError::None;
}

// Which table serves `path`; NoDrive for a letter neither has.
SystemError routeOf(const Drives& drives, const std::string& path, bool& onHost) {
    // "c:\X" goes to the host, while "a:\X", "/X" and an empty path go to drive A:. The size test
    // keeps the two index reads within the path.
    onHost = path.size() >= 2 && path[1] == ':' && upperLetter(path[0]) != 'A';
    // The host is asked anew on each call, so a drive that comes or goes is noticed. Drive A:
    // needs no such check.
    return onHost && !hostHas(drives, upperLetter(path[0])) ? SystemError::NoDrive : SystemError::None;
}

const FileSystem& tableOf(const Drives& drives, bool onHost) { return onHost ? drives.host : drives.driveA; }

// Calls `call` with the table serving `path`.
template <typename Call>
SystemError byPath(const Drives& drives, const std::string& path, Call call) {
    bool onHost = false;
    if (auto error = routeOf(drives, path, onHost); error != SystemError::None) return error;
    return call(tableOf(drives, onHost));
}

// Opens through the table serving `path` and hands out a joined handle.
template <typename Open>
SystemError opening(Drives& drives, const std::string& path, FileHandle& handle, Open open) {
    bool onHost = false;
    if (auto error = routeOf(drives, path, onHost); error != SystemError::None) return error;
    // `handle` is written only after the table has opened the file, so a failure leaves it
    // unchanged and uses up no number. If both tables answer 3 for their first file, the caller
    // gets 0 and 1.
    FileHandle inner = -1;
    if (auto error = open(tableOf(drives, onHost), inner); error != SystemError::None) return error;
    handle = drives.nextHandle++;
    drives.handles[handle] = OpenHandle{onHost, inner};
    return SystemError::None;
}

// Calls `call` with the table and the inner handle behind `handle`.
template <typename Call>
SystemError byHandle(const Drives& drives, FileHandle handle, Call call) {
    const auto found = drives.handles.find(handle);
    // An unknown or already closed number stops here, and neither table is called.
    if (found == drives.handles.end()) return SystemError::BadHandle;
    return call(tableOf(drives, found->second.onHost), found->second.inner);
}

}  // namespace

FileSystem joinOtherDrives(FileSystem driveA, FileSystem host) {
    // Each closure holds its own reference, which keeps the state alive as long as any copy of the
    // table exists.
    auto drives = std::make_shared<Drives>();
    drives->driveA = std::move(driveA);
    drives->host = std::move(host);
    FileSystem table;
    table.open = [drives](const std::string& path, OpenAccess access, FileHandle& handle) {
        return opening(*drives, path, handle, [&](const FileSystem& t, FileHandle& inner) {
            return t.open(path, access, inner);
        });
    };
    table.createExclusive = [drives](const std::string& path, FileHandle& handle) {
        return opening(*drives, path, handle, [&](const FileSystem& t, FileHandle& inner) {
            return t.createExclusive(path, inner);
        });
    };
    // The folder decides the route, since the file's path is known only once the serving table has
    // filled in `path`.
    table.createTemporary = [drives](const std::string& folder, FileHandle& handle, std::string& path) {
        return opening(*drives, folder, handle, [&](const FileSystem& t, FileHandle& inner) {
            return t.createTemporary(folder, inner, path);
        });
    };
    table.readAt = [drives](FileHandle handle, char* buffer, std::size_t count, std::int64_t offset, std::size_t& got) {
        return byHandle(*drives, handle, [&](const FileSystem& t, FileHandle inner) {
            return t.readAt(inner, buffer, count, offset, got);
        });
    };
    table.write = [drives](FileHandle handle, const char* bytes, std::size_t count) {
        return byHandle(*drives, handle, [&](const FileSystem& t, FileHandle inner) {
            return t.write(inner, bytes, count);
        });
    };
    table.truncate = [drives](FileHandle handle, std::int64_t length) {
        return byHandle(*drives, handle, [&](const FileSystem& t, FileHandle inner) {
            return t.truncate(inner, length);
        });
    };
    table.flush = [drives](FileHandle handle) {
        return byHandle(*drives, handle, [](const FileSystem& t, FileHandle inner) { return t.flush(inner); });
    };
    table.close = [drives](FileHandle handle) {
        const SystemError error =
            byHandle(*drives, handle, [](const FileSystem& t, FileHandle inner) { return t.close(inner); });
        // Erased only after the call, which needs the entry to find the inner handle. It goes even
        // when closing failed, so a second close gives BadHandle.
        drives->handles.erase(handle);
        return error;
    };
    table.status = [drives](FileHandle handle, FileStatus& status) {
        return byHandle(*drives, handle, [&](const FileSystem& t, FileHandle inner) {
            return t.status(inner, status);
        });
    };
    table.remove = [drives](const std::string& path) {
        return byPath(*drives, path, [&](const FileSystem& t) { return t.remove(path); });
    };
    table.lookup = [drives](const std::string& folder, std::string_view name, FoundEntry& found) {
        return byPath(*drives, folder, [&](const FileSystem& t) { return t.lookup(folder, name, found); });
    };
    table.readFolder = [drives](const std::string& folder, const std::function<bool(const FolderEntry&)>& each) {
        return byPath(*drives, folder, [&](const FileSystem& t) { return t.readFolder(folder, each); });
    };
    table.replace = [drives](const std::string& from, const std::string& to) {
        bool fromHost = false;
        bool toHost = false;
        // Both ends are routed before they are compared, so a drive the host lacks gives NoDrive
        // rather than NotPermitted.
        if (auto error = routeOf(*drives, from, fromHost); error != SystemError::None) return error;
        if (auto error = routeOf(*drives, to, toHost); error != SystemError::None) return error;
        // A move between drives is never a rename.
        if (fromHost != toHost) return SystemError::NotPermitted;
        // Only the tables were compared, not the letters: a move from C: to D: reaches the host,
        // whose answer is returned.
        return tableOf(*drives, toHost).replace(from, to);
    };
    table.flushFolder = [drives](const std::string& folder) {
        return byPath(*drives, folder, [&](const FileSystem& t) { return t.flushFolder(folder); });
    };
    table.currentDirectory = [drives](char drive, std::string& path) {
        const char letter = upperLetter(drive);
        // Zero stands for the current drive, which belongs to drive A:'s table.
        if (letter == 0 || letter == 'A') return drives->driveA.currentDirectory(drive, path);
        if (!drives->host.currentDirectory) return SystemError::NoDrive;
        return drives->host.currentDirectory(letter, path);
    };
    table.resolveLinks = [drives](const std::string& path, std::string& target) {
        return byPath(*drives, path, [&](const FileSystem& t) { return t.resolveLinks(path, target); });
    };
    table.freeSpace = [drives](const std::string& path, std::int64_t& bytes) {
        return byPath(*drives, path, [&](const FileSystem& t) { return t.freeSpace(path, bytes); });
    };
    // Host paths are built with this separator too, as the joined table has just one.
    table.separator = drives->driveA.separator;
    return table;
}
