/*
 * Reads a disk image whole into memory and later saves it by replacing the file rather than
 * writing over it. Loading fills in the host, the resolved path, its folder, whether writing was
 * granted and the bytes read, and saving depends on all of them. Those bytes are the baseline: a
 * save compares against them and moves them forward once the new file is in place.
 */
#include "files/disk_image_file.h"

#include "files/error_numbers.h"
#include "files/fat_volume.h"
#include "files/safe_replace.h"

namespace {

SystemError readWhole(FileSystem& host, FileHandle handle, std::vector<std::uint8_t>& bytes) {
    FileStatus status;
    SystemError error = host.status(handle, status);
    if (error != SystemError::None) return error;
    if (status.kind != FileKind::Regular) return status.kind == FileKind::Folder ? SystemError::IsAFolder : SystemError::Other;
    // Checked before the buffer is made, so an oversized file costs no memory.
    if (status.size > static_cast<std::int64_t>(largestFatImage)) return SystemError::TooLarge;
    // One byte more than the size tells a file that grew while it was read.
    std::vector<char> buffer(static_cast<std::size_t>(status.size) + 1);
    std::size_t total = 0;
    for (;;) {
        std::size_t got = 0;
        error = host.readAt(handle, buffer.data() + total, buffer.size() - total, static_cast<std::int64_t>(total), got);
        if (error != SystemError::None) return error;
        if (got == 0) break;
        total += got;
        if (total == buffer.size()) return SystemError::TooLarge;
    }
    bytes.assign(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(total));
    return SystemError::None;
}

}  // namespace

SystemError loadDiskImageFile(const std::string& path, FileSystem& host, DiskImageFile& file) {
    file.host = &host;
    file.path = path;
    if (host.resolveLinks(path, file.path) != SystemError::None) file.path = path;
    const auto last = file.path.rfind(host.separator());
    // With '/' as separator, "disks/a.img" gives "disks", "/a.img" keeps the root "/", and a bare
    // "a.img" gives ".".
    file.folder = last == std::string::npos ? "." : file.path.substr(0, last == 0 ? 1 : last);
    FileHandle handle = -1;
    SystemError error = host.open(file.path, OpenAccess::ReadWrite, handle);
    // Only a refusal leads to the read-only retry; another failure, such as a missing file, is
    // returned from the first opening.
    file.writable = !isRefusal(error);
    if (!file.writable) error = host.open(file.path, OpenAccess::ReadOnly, handle);
    if (error != SystemError::None) return error;
    error = readWhole(host, handle, file.saved);
    host.close(handle);
    return error;
}

SystemError saveDiskImageFile(DiskImageFile& file, const std::vector<std::uint8_t>& image) {
    // Comes before the writable test, so an unchanged image saves without error even when
    // write-protected.
    if (image == file.saved) return SystemError::None;
    if (!file.writable) return SystemError::ReadOnly;
    FileSystem& host = *file.host;
    Replacement replacement;
    replacement.folder = file.folder;
    replacement.finalPath = file.path;
    SystemError error = startReplacement(host, replacement);
    if (error != SystemError::None) return isRefusal(error) ? SystemError::ReadOnly : error;
    error = host.write(replacement.handle, reinterpret_cast<const char*>(image.data()), image.size());
    // Keeps this value when the write itself fails, so that failure takes the abandoning branch
    // below.
    ReplaceStep failed = ReplaceStep::Flushing;
    if (error == SystemError::None) error = completeReplacement(host, replacement, failed);
    // Once moved the new image is in place; a folder that cannot be flushed
    // leaves it there but is still reported.
    if (error == SystemError::None || failed == ReplaceStep::FlushingFolder)
        file.saved = image;
    else
        abandonReplacement(host, replacement);
    return isRefusal(error) ? SystemError::ReadOnly : error;
}
