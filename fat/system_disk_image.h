// A floppy image: a file system for the files inside it (paths "A:\..." or
// without a drive; its root is the current directory), held whole in memory.
// The image in memory changes by whole operations, each ending in a commit: a
// group file put in place (its temporary entry, its bytes and its replace), an
// empty file made for a missing name, a file removed. A failed operation goes
// back to the last commit, and the open files made or written in it are dead
// (BadHandle). The image file gets the commits only when it is told to save:
// written whole to a temporary file beside it, flushed, and renamed over it,
// all through the host's own file system, so that a run that is killed leaves
// the last save. Nothing here throws: every result says what failed, and the
// failures of the image file itself (contents that are no floppy's, a file
// that may not be written, a save) are the medium's codes (seam_errors.h),
// said of the image file as given (mediumName).
#pragma once

#include <memory>
#include <string>

#include "files/system.h"

struct ImageState;

class DiskImage : public FileSystem {
public:
    explicit DiskImage(std::unique_ptr<ImageState> state);
    ~DiskImage() override;

    SystemError open(const std::string& path, OpenAccess access, FileHandle& handle) override;
    SystemError openEntryWriteOnly(const std::string& path, FileHandle& handle) override;
    SystemError createExclusive(const std::string& path, FileHandle& handle) override;
    SystemError createTemporary(const std::string& folder, FileHandle& handle, std::string& path) override;
    SystemError finishTemporary(FileHandle handle, const std::string& finalPath, std::string& path) override;
    SystemError readAt(FileHandle handle, char* buffer, std::size_t count, std::int64_t offset,
                       std::size_t& got) override;
    SystemError write(FileHandle handle, const char* bytes, std::size_t count) override;
    SystemError truncate(FileHandle handle, std::int64_t length) override;
    SystemError flush(FileHandle handle) override;
    SystemError close(FileHandle handle) override;
    SystemError status(FileHandle handle, FileStatus& status) override;
    SystemError remove(const std::string& path) override;
    SystemError lookup(const std::string& folder, std::string_view name, FoundEntry& found) override;
    SystemError readFolder(const std::string& folder, const FolderVisitor& each) override;
    SystemError replace(const std::string& from, const std::string& to) override;
    SystemError flushFolder(const std::string& folder) override;
    SystemError currentDirectory(char drive, std::string& path) override;
    SystemError resolveLinks(const std::string& path, std::string& target) override;
    SystemError identify(const std::string& path, FileIdentity& identity) override;
    SystemError lockFile(const std::string& path, std::chrono::milliseconds wait, FileHandle& handle) override;
    SystemError freeSpace(const std::string& path, std::int64_t& bytes) override;
    SystemError kindAt(const std::string& path, FileKind& kind) override;
    SystemError folderPath(const std::string& folder, std::string& path) override;
    SystemError makeFolders(const std::string& folder) override;
    SystemError enterWorkingFolder(const std::string& folder) override;
    std::string mediumName() const override;
    char separator() const override;

    // Brings the image file up to the last commit (the operation under way,
    // if any, stays out), in one save when anything was committed since the
    // last one. When the host fails it, the image in memory goes back to what
    // the image file holds, every open file of a commit that did not reach it
    // is dead, and the host's error is returned (refusals as ReadOnly; Changed
    // when another program changed the file since it was read or saved).
    SystemError save();

    // Whether the walk over every chain at loading found the image damaged:
    // its reads go on, and every change is refused (DeviceFault).
    bool damaged() const;

private:
    std::unique_ptr<ImageState> state;
};

// What an image file is, as far as its opening can tell.
enum class ImageProblem {
    None,
    Unreadable,  // the file cannot be read as an image (`error` says why)
    NotAFloppy,  // its contents are no FAT12 or FAT16 volume
    Damaged,     // a volume whose chains do not hold together
};

struct ImageOpening {
    // Made whenever the file could be read: a session on `--disk` goes on
    // with an image that is no floppy (every call fails with UnknownMedium)
    // or a damaged one, as a drive with such a disk in it would.
    std::unique_ptr<DiskImage> image;
    ImageProblem problem = ImageProblem::None;
    SystemError error = SystemError::None;  // why it is Unreadable
};

// Reads the image file at `imagePath` through `host` (a link is followed to
// its file, which is what gets replaced); `host` must outlive the image.
// Unreadable with the host's error when the file cannot be read, IsAFolder or
// Other when it is not a regular file, TooLarge beyond 32 MiB. An image file
// that cannot be written is a write-protected disk (ReadOnly at the first
// change).
ImageOpening openDiskImage(const std::string& imagePath, FileSystem& host);

// Saves `image`, raising the numbered error of a failed save (the image
// file's own, named as given). For the dialogue's and the batch's steps.
void saveOrRaise(DiskImage& image);

// Runs `step`, which may change the disk, then gives the image file what it
// committed, also when it failed (a file it made stays made, as on a drive);
// a failed save is the error that ends the step. Without an image, only the
// step.
template <typename Step>
void savingAfter(DiskImage* image, Step&& step) {
    try {
        step();
    } catch (...) {
        if (image != nullptr) saveOrRaise(*image);
        throw;
    }
    if (image != nullptr) saveOrRaise(*image);
}
