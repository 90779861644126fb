#include "fat/disk_image_file.h"

#include <cstring>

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

// What says that another file stands under the name now: none, or one that
// cannot be an image file.
bool isAnotherFile(SystemError error) {
    return error == SystemError::NotFound || error == SystemError::TooLarge || error == SystemError::IsAFolder ||
           error == SystemError::Other;
}

// The file is compared in pieces of this size.
constexpr std::size_t comparedPiece = 64 * 1024;

// Whether the file read through `handle` holds `expected` and no more.
SystemError holdsBytes(FileSystem& host, FileHandle handle, const std::vector<std::uint8_t>& expected, bool& same) {
    same = false;
    FileStatus status;
    if (auto error = host.status(handle, status); error != SystemError::None) return error;
    if (status.kind != FileKind::Regular || status.size != static_cast<std::int64_t>(expected.size()))
        return SystemError::None;
    std::vector<char> piece(comparedPiece);
    std::size_t total = 0;
    for (;;) {
        std::size_t got = 0;
        const auto error = host.readAt(handle, piece.data(), piece.size(), static_cast<std::int64_t>(total), got);
        if (error != SystemError::None) return error;
        if (got == 0) break;
        if (got > expected.size() - total || std::memcmp(piece.data(), expected.data() + total, got) != 0)
            return SystemError::None;
        total += got;
    }
    same = total == expected.size();
    return SystemError::None;
}

// Whether the image file, read through the lock's `handle`, is still the one
// loaded or last saved. Another identity is a change found early; the same
// identity is no proof, as a write in place within the second of a save
// leaves device, file, size and a time kept to the second as they were.
SystemError checkUnchanged(DiskImageFile& file, FileHandle handle) {
    FileSystem& host = *file.host;
    FileIdentity now;
    SystemError error = host.identify(file.path, now);
    bool same = error == SystemError::None;
    if (same && now.known && file.identity.known) same = now == file.identity;
    if (same) error = holdsBytes(host, handle, file.saved, same);
    if (same) return SystemError::None;
    if (error != SystemError::None && !isAnotherFile(error)) return error;
    return SystemError::Changed;
}

// The save itself, under the lock: the temporary file written and flushed
// first, so that the comparison comes as close to the move as it can.
SystemError replaceUnderLock(DiskImageFile& file, FileHandle lock, const std::vector<std::uint8_t>& image) {
    FileSystem& host = *file.host;
    Replacement replacement;
    replacement.folder = file.folder;
    replacement.finalPath = file.path;
    // After the move the image file is the new one.
    replacement.identifyNewFile = true;
    SystemError error = startReplacement(host, replacement);
    if (error != SystemError::None) return isRefusal(error) ? SystemError::ReadOnly : error;
    error = host.write(replacement.handle, reinterpret_cast<const char*>(image.data()), image.size());
    // The replacement flushes again, and finds nothing left to write.
    if (error == SystemError::None) error = host.flush(replacement.handle);
    if (error == SystemError::None) error = checkUnchanged(file, lock);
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
    FileSystem& host = *file.host;
    FileHandle lock = -1;
    SystemError error = host.lockFile(file.path, file.lockWait, lock);
    if (error == SystemError::Locked) return SystemError::InUse;
    if (error != SystemError::None) {
        if (!isAnotherFile(error)) return isRefusal(error) ? SystemError::ReadOnly : error;
        return SystemError::Changed;
    }
    error = replaceUnderLock(file, lock, image);
    host.close(lock);
    return error;
}
