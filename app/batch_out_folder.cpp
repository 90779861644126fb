#include "app/batch_out_folder.h"

#include <string>
#include <vector>

#include "files/file_key.h"
#include "files/names.h"
#include "files/system.h"

namespace {

bool isSeparator(const FileSystem& system, char c) { return c == '/' || c == system.separator(); }

// How much of the full path `path` is its root: "/", "C:\", or none.
std::size_t rootLength(const FileSystem& system, const std::string& path) {
    if (hasDrivePrefix(path)) return path.size() > 2 && isSeparator(system, path[2]) ? 3 : 2;
    return !path.empty() && isSeparator(system, path[0]) ? 1 : 0;
}

// The folder holding the full path `path`; the root holds itself.
std::string parentOf(const FileSystem& system, const std::string& path) {
    const std::size_t root = rootLength(system, path);
    std::size_t end = path.size();
    while (end > root && isSeparator(system, path[end - 1])) --end;
    while (end > root && !isSeparator(system, path[end - 1])) --end;
    while (end > root && isSeparator(system, path[end - 1])) --end;
    return path.substr(0, end);
}

// The full path `path` without its "." parts, each ".." taking away the part
// before it: what Windows makes of a path, whose ".." goes by the spelling,
// and the same path where its links are resolved already (no ".." is left).
std::string withoutDotParts(const FileSystem& system, const std::string& path) {
    const std::size_t root = rootLength(system, path);
    std::vector<std::string> parts;
    for (std::size_t from = root; from <= path.size();) {
        std::size_t to = from;
        while (to < path.size() && !isSeparator(system, path[to])) ++to;
        const std::string part = path.substr(from, to - from);
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        from = to + 1;
    }
    std::string result = path.substr(0, root);
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) result += system.separator();
        result += parts[i];
    }
    return result;
}

}  // namespace

bool isInsideDisk(FileSystem& platform, const std::string& diskPath, const std::string& outFolder) {
    const FileKey disk = fileKeyOf(platform, diskPath);
    std::string existing = outFolder;
    FileKind kind = FileKind::Missing;
    while (platform.kindAt(existing, kind) == SystemError::NotFound && parentOf(platform, existing) != existing)
        existing = parentOf(platform, existing);
    std::string resolved;
    if (platform.resolveLinks(existing, resolved) != SystemError::None) resolved = existing;
    // The folders above it go by the spelling: "a/disk/.." is the folder
    // above the disk, never the disk.
    resolved = withoutDotParts(platform, resolved);
    for (std::string folder = resolved;; folder = parentOf(platform, folder)) {
        if (isSameFile(fileKeyOf(platform, folder), disk)) return true;
        if (parentOf(platform, folder) == folder) return false;
    }
}
