#include "fat/disk_image_file.h"

#include <algorithm>
#include <cstring>
#include <memory>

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

// What the image file held, as loaded or last saved: the image with the
// earlier bytes of its unsaved blocks.
struct SavedImage {
    const std::vector<std::uint8_t>& image;
    const WrittenBlocks& unsaved;
};

// Whether `bytes`, read from offset `at`, are what the saved image holds there.
bool sameAs(const SavedImage& saved, std::size_t at, const char* bytes, std::size_t count) {
    const std::size_t size = saved.image.size();
    while (count > 0) {
        const std::size_t block = at / writtenBlockBytes;
        const std::size_t inBlock = at % writtenBlockBytes;
        const std::size_t here = std::min(count, std::min(writtenBlockBytes, size - block * writtenBlockBytes) - inBlock);
        const std::uint8_t* before = blockBefore(saved.unsaved, size, block);
        const std::uint8_t* expected = before != nullptr ? before + inBlock : saved.image.data() + at;
        if (std::memcmp(bytes, expected, here) != 0) return false;
        at += here;
        bytes += here;
        count -= here;
    }
    return true;
}

// Whether the image differs from the saved one anywhere: only its unsaved
// blocks can.
bool changesFile(const SavedImage& saved) {
    const std::size_t size = saved.image.size();
    const std::uint8_t* before = saved.unsaved.before.data();
    for (std::uint32_t block : saved.unsaved.blocks) {
        const std::size_t at = std::size_t{block} * writtenBlockBytes;
        const std::size_t count = std::min(writtenBlockBytes, size - at);
        if (std::memcmp(before, saved.image.data() + at, count) != 0) return true;
        before += count;
    }
    return false;
}

// Whether the file read through `handle` holds the saved image and no more.
SystemError holdsBytes(FileSystem& host, FileHandle handle, const SavedImage& expected, bool& same) {
    same = false;
    FileStatus status;
    if (auto error = host.status(handle, status); error != SystemError::None) return error;
    const std::size_t size = expected.image.size();
    if (status.kind != FileKind::Regular || status.size != static_cast<std::int64_t>(size)) return SystemError::None;
    std::unique_ptr<char[]> piece(new char[comparedPiece]);
    std::size_t total = 0;
    for (;;) {
        std::size_t got = 0;
        const auto error = host.readAt(handle, piece.get(), comparedPiece, static_cast<std::int64_t>(total), got);
        if (error != SystemError::None) return error;
        if (got == 0) break;
        if (got > size - total || !sameAs(expected, total, piece.get(), got)) return SystemError::None;
        total += got;
    }
    same = total == size;
    return SystemError::None;
}

// Whether the image file, read through the lock's `handle`, is still the one
// loaded or last saved. Another identity is a change found early; the same
// identity is no proof, as a write in place within the second of a save
// leaves device, file, size and a time kept to the second as they were.
SystemError checkUnchanged(DiskImageFile& file, FileHandle handle, const SavedImage& saved) {
    FileSystem& host = *file.host;
    FileIdentity now;
    SystemError error = host.identify(file.path, now);
    bool same = error == SystemError::None;
    if (same && now.known && file.identity.known) same = now == file.identity;
    if (same) error = holdsBytes(host, handle, saved, same);
    if (same) return SystemError::None;
    if (error != SystemError::None && !isAnotherFile(error)) return error;
    return SystemError::Changed;
}

// The save itself, under the lock: the temporary file written and flushed
// first, so that the comparison comes as close to the move as it can.
SystemError replaceUnderLock(DiskImageFile& file, FileHandle lock, const SavedImage& saved) {
    const std::vector<std::uint8_t>& image = saved.image;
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
    if (error == SystemError::None) error = checkUnchanged(file, lock, saved);
    ReplaceStep failed = ReplaceStep::Flushing;
    if (error == SystemError::None) error = completeReplacement(host, replacement, failed);
    // Once moved the new image is in place; a folder that cannot be flushed
    // leaves it there but is still reported.
    if (error == SystemError::None || failed == ReplaceStep::FlushingFolder) {
        file.identity = replacement.newFile;
        ++file.placed;
    } else {
        abandonReplacement(host, replacement);
    }
    return isRefusal(error) ? SystemError::ReadOnly : error;
}

}  // namespace

SystemError loadDiskImageFile(const std::string& path, FileSystem& host, DiskImageFile& file,
                              std::vector<std::uint8_t>& bytes) {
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
    error = readWhole(host, handle, bytes);
    host.close(handle);
    return error;
}

SystemError saveDiskImageFile(DiskImageFile& file, const std::vector<std::uint8_t>& image,
                              const WrittenBlocks& unsaved) {
    const SavedImage saved{image, unsaved};
    if (!changesFile(saved)) return SystemError::None;
    if (!file.writable) return SystemError::ReadOnly;
    FileSystem& host = *file.host;
    FileHandle lock = -1;
    SystemError error = host.lockFile(file.path, file.lockWait, lock);
    if (error == SystemError::Locked) return SystemError::InUse;
    if (error != SystemError::None) {
        if (!isAnotherFile(error)) return isRefusal(error) ? SystemError::ReadOnly : error;
        return SystemError::Changed;
    }
    error = replaceUnderLock(file, lock, saved);
    host.close(lock);
    return error;
}
