#include "fat/disk_image_file.h"

#include "fat/fat_volume.h"
#include "files/error_numbers.h"
#include "files/safe_replace.h"

namespace {

SystemError readWhole(FileSystem& host, FileHandle handle, std::vector<std::uint8_t>& bytes) {
    FileStatus status;
    SystemError error = host.status(handle, status);
    if (error != SystemError::None) return error;
    if (status.kind != FileKind::Regular) return status.kind == FileKind::Folder ? SystemError::IsAFolder : SystemError::Other;
    if (status.size > static_cast<std::int64_t>(largestFatImage)) return SystemError::TooLarge;
    // One byte more than the size tells a file that grew while it was read.
    bytes.resize(static_cast<std::size_t>(status.size) + 1);
    char* buffer = reinterpret_cast<char*>(bytes.data());
    std::size_t total = 0;
    for (;;) {
        std::size_t got = 0;
        error = host.readAt(handle, buffer + total, bytes.size() - total, static_cast<std::int64_t>(total), got);
        if (error != SystemError::None) return error;
        if (got == 0) break;
        total += got;
        if (total == bytes.size()) return SystemError::TooLarge;
    }
    bytes.resize(total);
    return SystemError::None;
}

// Windows refuses opening a folder as a file with a plain "access denied":
// its entry tells what it is.
bool isFolder(FileSystem& host, const DiskImageFile& file) {
    const auto last = file.path.rfind(host.separator());
    const std::string name = last == std::string::npos ? file.path : file.path.substr(last + 1);
    FoundEntry found;
    return !name.empty() && host.lookup(file.folder, name, found) == SystemError::None &&
           found.kind == FileKind::Folder;
}

// Reads the file at `path` whole.
SystemError readWholeFile(FileSystem& host, const std::string& path, std::vector<std::uint8_t>& bytes) {
    FileHandle handle = -1;
    if (auto error = host.open(path, OpenAccess::ReadOnly, handle); error != SystemError::None) return error;
    const SystemError error = readWhole(host, handle, bytes);
    host.close(handle);
    return error;
}

// What says that another file stands under the name now: none, or one that
// cannot be an image file.
bool isAnotherFile(SystemError error) {
    return error == SystemError::NotFound || error == SystemError::TooLarge || error == SystemError::IsAFolder ||
           error == SystemError::Other;
}

// Whether the image file is still the one loaded or last saved.
SystemError checkUnchanged(DiskImageFile& file) {
    FileSystem& host = *file.host;
    FileIdentity now;
    SystemError error = host.identify(file.path, now);
    bool same = error == SystemError::None;
    if (same && now.known && file.identity.known) {
        same = now == file.identity;
    } else if (same) {
        std::vector<std::uint8_t> bytes;
        error = readWholeFile(host, file.path, bytes);
        same = error == SystemError::None && bytes == file.saved;
    }
    if (same) return SystemError::None;
    if (error != SystemError::None && !isAnotherFile(error)) return error;
    return SystemError::Changed;
}

}  // namespace

SystemError loadDiskImageFile(const std::string& path, FileSystem& host, DiskImageFile& file) {
    file.host = &host;
    file.path = path;
    if (host.resolveLinks(path, file.path) != SystemError::None) file.path = path;
    const auto last = file.path.rfind(host.separator());
    file.folder = last == std::string::npos ? "." : file.path.substr(0, last == 0 ? 1 : last);
    // Taken before the read: a change while it is read is a change at the save.
    if (host.identify(file.path, file.identity) != SystemError::None) file.identity = FileIdentity{};
    FileHandle handle = -1;
    SystemError error = host.open(file.path, OpenAccess::ReadWrite, handle);
    file.writable = !isRefusal(error);
    if (!file.writable) error = host.open(file.path, OpenAccess::ReadOnly, handle);
    if (error != SystemError::None) return isFolder(host, file) ? SystemError::IsAFolder : error;
    error = readWhole(host, handle, file.saved);
    host.close(handle);
    return error;
}

SystemError saveDiskImageFile(DiskImageFile& file, const std::vector<std::uint8_t>& image) {
    if (image == file.saved) return SystemError::None;
    if (!file.writable) return SystemError::ReadOnly;
    if (auto error = checkUnchanged(file); error != SystemError::None) return error;
    FileSystem& host = *file.host;
    Replacement replacement;
    replacement.folder = file.folder;
    replacement.finalPath = file.path;
    // After the move the image file is the new one.
    replacement.identifyNewFile = true;
    SystemError error = startReplacement(host, replacement);
    if (error != SystemError::None) return isRefusal(error) ? SystemError::ReadOnly : error;
    error = host.write(replacement.handle, reinterpret_cast<const char*>(image.data()), image.size());
    ReplaceStep failed = ReplaceStep::Flushing;
    if (error == SystemError::None) error = completeReplacement(host, replacement, failed);
    // Once moved the new image is in place; a folder that cannot be flushed
    // leaves it there but is still reported.
    if (error == SystemError::None || failed == ReplaceStep::FlushingFolder) {
        file.saved = image;
        file.identity = replacement.newFile;
    } else {
        abandonReplacement(host, replacement);
    }
    return isRefusal(error) ? SystemError::ReadOnly : error;
}
