// Paths here are "A:\FOLDER\NAME.EXT"; both separators are taken. Handles
// name a directory entry by where it is stored, so that they see every change
// made through another handle.
#include "fat/system_disk_image.h"

#include <algorithm>
#include <ctime>
#include <map>
#include <memory>
#include <vector>

#include "fat/disk_image_file.h"
#include "fat/fat_file.h"
#include "fat/fat_folder.h"
#include "fat/fat_transaction.h"
#include "fat/fat_volume.h"
#include "fat/local_time.h"
#include "files/error_numbers.h"
#include "files/errors.h"

namespace {

constexpr unsigned temporaryAttributes = 0x22;  // hidden, archive
constexpr unsigned fileAttributes = 0x20;       // archive

struct OpenFile {
    std::uint32_t folder = 0;
    std::size_t slot = 0;
    OpenAccess access = OpenAccess::ReadOnly;
    std::int64_t position = 0;  // where the next write goes
    bool temporary = false;     // reaches the image file with its replace, not before
    std::uint64_t operation = 0;  // the operation or unsaved commit it was made, opened or written in; 0 for none
    bool dead = false;            // that operation was abandoned: every use is an error
};

// The entry and chain of the file read last, good for as long as the image
// has not changed since: the same operation under way and no change in it
// (every change is one, and every commit or rollback starts the next). A
// reader of one byte at a time would otherwise find them on every read.
struct LastRead {
    FileHandle handle = -1;  // handles are never given twice
    std::uint64_t operation = 0;
    FatEntry entry;
    std::vector<std::uint32_t> chain;
};

}  // namespace

struct ImageState {
    DiskImageFile file;
    SystemError mountError = SystemError::None;
    FatVolume volume;
    std::map<FileHandle, OpenFile> files;
    FileHandle nextHandle = 0;
    unsigned nextTemporary = 0;
    // One operation, one commit: a group file is put in place whole (its
    // temporary entry, its bytes and its replace), a missing name is created
    // empty; a save gives the image file the last commit, never a state
    // between.
    FatTransaction transaction;
    std::vector<std::size_t> createdSlots;  // entries made by the operation under way
    std::string givenPath;                  // the image file as named on the command line
    mutable LastRead lastRead;
};

namespace {

DosStamp localStamp() {
    std::tm local{};
    DosStamp stamp;
    if (!localTimeNow(local) || local.tm_year < 80) return stamp;
    stamp.date = static_cast<std::uint16_t>(((local.tm_year - 80) << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday);
    stamp.time = static_cast<std::uint16_t>((local.tm_hour << 11) | (local.tm_min << 5) | (local.tm_sec / 2));
    return stamp;
}

// The path inside the image; NoDrive for a drive other than A.
SystemError innerPath(const std::string& path, std::string& inner) {
    if (path.size() >= 2 && path[1] == ':') {
        if (path[0] != 'A' && path[0] != 'a') return SystemError::NoDrive;
        inner = path.substr(2);
    } else {
        inner = path;
    }
    return SystemError::None;
}

// Splits a path inside the image into its folder and its last name.
void splitLast(const std::string& inner, std::string& folder, std::string& name) {
    const auto last = inner.find_last_of("\\/");
    folder = last == std::string::npos ? std::string{} : inner.substr(0, last);
    name = last == std::string::npos ? inner : inner.substr(last + 1);
}

SystemError findFolder(const ImageState& disk, const std::string& path, std::uint32_t& folder) {
    std::string inner;
    if (auto error = innerPath(path, inner); error != SystemError::None) return error;
    FatEntry entry;
    if (auto error = findPath(disk.volume, inner, entry); error != SystemError::None) return error;
    if ((entry.attributes & attributeDirectory) == 0) return SystemError::NotAFolder;
    folder = entry.firstCluster;
    return SystemError::None;
}

// The folder that holds `path` and the path's last name.
SystemError findParent(const ImageState& disk, const std::string& path, std::uint32_t& folder, std::string& name) {
    std::string inner;
    if (auto error = innerPath(path, inner); error != SystemError::None) return error;
    std::string folderPath;
    splitLast(inner, folderPath, name);
    return findFolder(disk, folderPath, folder);
}

SystemError findFile(const ImageState& disk, const std::string& path, FatEntry& entry) {
    std::string inner;
    if (auto error = innerPath(path, inner); error != SystemError::None) return error;
    if (auto error = findPath(disk.volume, inner, entry); error != SystemError::None) return error;
    return (entry.attributes & attributeDirectory) != 0 ? SystemError::IsAFolder : SystemError::None;
}

// What may be done at all: the image must be known and, for a change, writable.
SystemError usable(const ImageState& disk, bool changes) {
    SystemError error = disk.mountError;
    if (error == SystemError::None && changes && !disk.file.writable) error = SystemError::ReadOnly;
    return error;
}

// Every open file of operation `first` or a later one is dead.
void killFilesFrom(ImageState& disk, std::uint64_t first) {
    for (auto& [handle, file] : disk.files) {
        if (file.operation >= first) file.dead = true;
    }
    disk.createdSlots.clear();
}

// The operation under way failed: the image goes back to the last commit.
void abandonOperation(ImageState& disk) { killFilesFrom(disk, rollBack(disk.transaction, disk.volume)); }

void commit(ImageState& disk) {
    commitOperation(disk.transaction, disk.volume);
    disk.createdSlots.clear();
}

// Brings the image file up to the last commit. When the host fails, the image
// in memory goes back to what the file holds, and every open file of a commit
// that did not reach it is dead.
SystemError saveImage(ImageState& disk) {
    // An image that was never understood is never written; nothing committed
    // since the last save leaves nothing to write.
    if (disk.mountError != SystemError::None || disk.transaction.lastCommitted == disk.transaction.lastSaved)
        return SystemError::None;
    std::vector<std::uint8_t> copy;
    const std::uint64_t placed = disk.file.placed;
    const SystemError error =
        saveDiskImageFile(disk.file, committedImage(disk.volume, copy), disk.volume.unsaved);
    if (error == SystemError::None) {
        noteSaved(disk.transaction, disk.volume);
        return error;
    }
    // A save that put its image in place and then failed leaves the file
    // holding the last commit: that is what the image goes back to.
    if (disk.file.placed != placed) markCommitSaved(disk.volume);
    killFilesFrom(disk, rollBackToSaved(disk.transaction, disk.volume));
    return error;
}

// Creates `name` in the folder starting at cluster `folder`; the image must
// be usable for a change.
SystemError createFileIn(ImageState& disk, std::uint32_t folder, const std::string& name, unsigned attributes,
                         FileHandle& handle, bool commits) {
    FatEntry created;
    // A failed creation changes nothing.
    if (auto error = createEntry(disk.volume, folder, name, attributes, localStamp(), created);
        error != SystemError::None) {
        return error;
    }
    noteChange(disk.transaction);
    disk.createdSlots.push_back(created.slot);
    std::uint64_t operation = disk.transaction.operation;
    if (commits) {
        commit(disk);
        operation = disk.transaction.lastCommitted;
    }
    handle = disk.nextHandle++;
    disk.files[handle] = OpenFile{created.folder, created.slot, OpenAccess::ReadWrite, 0, !commits, operation, false};
    return SystemError::None;
}

SystemError createFile(ImageState& disk, const std::string& path, unsigned attributes, FileHandle& handle,
                       bool commits) {
    if (auto error = usable(disk, true); error != SystemError::None) return error;
    std::uint32_t folder = 0;
    std::string name;
    if (auto error = findParent(disk, path, folder, name); error != SystemError::None) return error;
    return createFileIn(disk, folder, name, attributes, handle, commits);
}

// Null for a handle that is not open or is dead.
OpenFile* openFile(ImageState& disk, FileHandle handle) {
    auto found = disk.files.find(handle);
    return found == disk.files.end() || found->second.dead ? nullptr : &found->second;
}

// A change through `file` joins the operation under way.
void joinOperation(ImageState& disk, OpenFile& file) {
    noteChange(disk.transaction);
    file.operation = disk.transaction.operation;
}

bool mayWrite(const OpenFile& file) { return file.access != OpenAccess::ReadOnly; }

SystemError writeAt(ImageState& disk, FileHandle handle, const char* bytes, std::size_t count) {
    OpenFile* file = openFile(disk, handle);
    if (file == nullptr || !mayWrite(*file)) return SystemError::BadHandle;
    if (auto error = usable(disk, true); error != SystemError::None) return error;
    joinOperation(disk, *file);
    FatEntry entry = readEntry(disk.volume, file->folder, file->slot);
    if (auto error = writeFatFile(disk.volume, entry, static_cast<std::uint64_t>(file->position), bytes, count);
        error != SystemError::None) {
        abandonOperation(disk);
        return error;
    }
    file->position += static_cast<std::int64_t>(count);
    return SystemError::None;
}

SystemError truncateTo(ImageState& disk, FileHandle handle, std::int64_t length) {
    OpenFile* file = openFile(disk, handle);
    if (file == nullptr || !mayWrite(*file) || length < 0) return SystemError::BadHandle;
    if (auto error = usable(disk, true); error != SystemError::None) return error;
    joinOperation(disk, *file);
    FatEntry entry = readEntry(disk.volume, file->folder, file->slot);
    SystemError error = SystemError::None;
    if (length > entry.size) {
        const std::vector<char> zeros(static_cast<std::size_t>(length - entry.size), 0);
        error = writeFatFile(disk.volume, entry, entry.size, zeros.data(), zeros.size());
    } else {
        error = truncateFatFile(disk.volume, entry, static_cast<std::uint32_t>(length));
    }
    if (error != SystemError::None) abandonOperation(disk);
    return error;
}

SystemError removeFile(ImageState& disk, const std::string& path) {
    if (auto error = usable(disk, true); error != SystemError::None) return error;
    FatEntry entry;
    if (auto error = findFile(disk, path, entry); error != SystemError::None) return error;
    if ((entry.attributes & attributeReadOnly) != 0) return SystemError::AccessDenied;
    if (std::find(disk.createdSlots.begin(), disk.createdSlots.end(), entry.slot) != disk.createdSlots.end()) {
        // A file of the operation under way: removing it abandons the
        // operation, and the image is as it was, byte for byte.
        abandonOperation(disk);
        return SystemError::None;
    }
    noteChange(disk.transaction);
    if (auto error = removeEntry(disk.volume, entry); error != SystemError::None) {
        abandonOperation(disk);
        return error;
    }
    commit(disk);
    return SystemError::None;
}

SystemError replaceFile(ImageState& disk, const std::string& from, const std::string& to) {
    if (auto error = usable(disk, true); error != SystemError::None) return error;
    FatEntry temporary;
    if (auto error = findFile(disk, from, temporary); error != SystemError::None) return error;
    std::uint32_t folder = 0;
    std::string name;
    if (auto error = findParent(disk, to, folder, name); error != SystemError::None) return error;
    if (folder != temporary.folder) return SystemError::NotPermitted;
    noteChange(disk.transaction);
    FatEntry target;
    SystemError error = findInFolder(disk.volume, folder, name, target);
    if (error == SystemError::None && target.slot != temporary.slot) {
        error = (target.attributes & attributeDirectory) != 0 ? SystemError::IsAFolder
                                                               : removeEntry(disk.volume, target);
    } else if (error == SystemError::NotFound) {
        error = SystemError::None;
    }
    if (error == SystemError::None) error = renameEntry(disk.volume, temporary, name, fileAttributes);
    if (error != SystemError::None) {
        abandonOperation(disk);
        return error;
    }
    commit(disk);
    return SystemError::None;
}

SystemError openExisting(ImageState& disk, const std::string& path, OpenAccess access, FileHandle& handle) {
    if (auto error = usable(disk, access != OpenAccess::ReadOnly); error != SystemError::None) return error;
    FatEntry entry;
    if (auto error = findFile(disk, path, entry); error != SystemError::None) return error;
    if ((entry.attributes & attributeVolumeLabel) != 0) return SystemError::NotFound;
    if (access != OpenAccess::ReadOnly && (entry.attributes & attributeReadOnly) != 0) {
        return SystemError::AccessDenied;
    }
    handle = disk.nextHandle++;
    // Opened on a state not yet committed, it goes with it; opened on a
    // commit not yet saved, it goes with that commit if its save fails.
    const FatTransaction& transaction = disk.transaction;
    std::uint64_t operation = 0;
    if (transaction.changed)
        operation = transaction.operation;
    else if (transaction.lastCommitted > transaction.lastSaved)
        operation = transaction.lastCommitted;
    disk.files[handle] = OpenFile{entry.folder, entry.slot, access, 0, false, operation, false};
    return SystemError::None;
}

SystemError readAt(const ImageState& disk, FileHandle handle, char* buffer, std::size_t count, std::int64_t offset,
                   std::size_t& got) {
    got = 0;
    auto found = disk.files.find(handle);
    if (found == disk.files.end() || found->second.dead || found->second.access == OpenAccess::WriteOnly ||
        offset < 0) {
        return SystemError::BadHandle;
    }
    LastRead& last = disk.lastRead;
    const bool unchanged = !disk.transaction.changed;
    if (last.handle != handle || !unchanged || last.operation != disk.transaction.operation) {
        last.handle = -1;
        last.entry = readEntry(disk.volume, found->second.folder, found->second.slot);
        if (auto error = readFatChain(disk.volume, last.entry, last.chain); error != SystemError::None) return error;
        if (unchanged) last.handle = handle;
        last.operation = disk.transaction.operation;
    }
    readFatFileInChain(disk.volume, last.entry, last.chain, static_cast<std::uint64_t>(offset), buffer, count, got);
    return SystemError::None;
}

SystemError lookupName(const ImageState& disk, const std::string& folderPath, std::string_view name,
                       FoundEntry& found) {
    if (auto error = usable(disk, false); error != SystemError::None) return error;
    std::uint32_t folder = 0;
    if (auto error = findFolder(disk, folderPath, folder); error != SystemError::None) return error;
    FatEntry entry;
    if (auto error = findInFolder(disk.volume, folder, name, entry); error != SystemError::None) return error;
    found.name = entry.name;
    found.kind = (entry.attributes & attributeDirectory) != 0 ? FileKind::Folder : FileKind::Regular;
    found.linkCount = 1;
    return SystemError::None;
}

SystemError readFolderOf(const ImageState& disk, const std::string& folderPath,
                         const FolderVisitor& each) {
    if (auto error = usable(disk, false); error != SystemError::None) return error;
    std::uint32_t folder = 0;
    if (auto error = findFolder(disk, folderPath, folder); error != SystemError::None) return error;
    return listFolder(disk.volume, folder, [&](const FatEntry& entry) {
        return each(FolderEntry{entry.name, entry.attributes});
    });
}

// A file written in place (not a temporary one) ends its operation when it is
// flushed or closed.
SystemError finishWrites(ImageState& disk, const OpenFile& file) {
    if (disk.transaction.changed && file.operation == disk.transaction.operation) commit(disk);
    return SystemError::None;
}

}  // namespace

DiskImage::DiskImage(std::unique_ptr<ImageState> made) : state(std::move(made)) {}

DiskImage::~DiskImage() = default;

SystemError DiskImage::open(const std::string& path, OpenAccess access, FileHandle& handle) {
    return openExisting(*state, path, access, handle);
}

// A FAT folder holds no links.
SystemError DiskImage::openEntryWriteOnly(const std::string& path, FileHandle& handle) {
    return openExisting(*state, path, OpenAccess::WriteOnly, handle);
}

SystemError DiskImage::createExclusive(const std::string& path, FileHandle& handle) {
    return createFile(*state, path, fileAttributes, handle, true);
}

// The folder is found once; each name tried goes to it as it is, and only
// the one created is put together into a path.
SystemError DiskImage::createTemporary(const std::string& folder, FileHandle& handle, std::string& path) {
    if (auto error = usable(*state, true); error != SystemError::None) return error;
    std::uint32_t cluster = 0;
    if (auto error = findFolder(*state, folder, cluster); error != SystemError::None) return error;
    const bool separated = !folder.empty() && (folder.back() == '\\' || folder.back() == '/');
    for (int tries = 0; tries < 1000; ++tries) {
        const std::string name = "TX2V" + std::to_string(10000 + state->nextTemporary++ % 10000).substr(1) + ".TMP";
        // Not saved yet: it reaches the image file with the replace.
        const SystemError error = createFileIn(*state, cluster, name, temporaryAttributes, handle, false);
        if (error == SystemError::None) path = folder + (separated ? "" : "\\") + name;
        if (error != SystemError::Exists) return error;
    }
    return SystemError::Exists;
}

SystemError DiskImage::readAt(FileHandle handle, char* buffer, std::size_t count, std::int64_t offset,
                              std::size_t& got) {
    return ::readAt(*state, handle, buffer, count, offset, got);
}

SystemError DiskImage::write(FileHandle handle, const char* bytes, std::size_t count) {
    return writeAt(*state, handle, bytes, count);
}

SystemError DiskImage::truncate(FileHandle handle, std::int64_t length) {
    return truncateTo(*state, handle, length);
}

SystemError DiskImage::flush(FileHandle handle) {
    const OpenFile* file = openFile(*state, handle);
    if (file == nullptr) return SystemError::BadHandle;
    return file->temporary ? SystemError::None : finishWrites(*state, *file);
}

SystemError DiskImage::close(FileHandle handle) {
    const OpenFile* file = openFile(*state, handle);
    if (file == nullptr) {
        // A dead handle is closed all the same.
        state->files.erase(handle);
        return SystemError::BadHandle;
    }
    const OpenFile closed = *file;
    state->files.erase(handle);
    return closed.temporary ? SystemError::None : finishWrites(*state, closed);
}

SystemError DiskImage::status(FileHandle handle, FileStatus& status) {
    OpenFile* file = openFile(*state, handle);
    if (file == nullptr) return SystemError::BadHandle;
    status.kind = FileKind::Regular;
    status.size = readEntry(state->volume, file->folder, file->slot).size;
    return SystemError::None;
}

SystemError DiskImage::remove(const std::string& path) { return removeFile(*state, path); }

SystemError DiskImage::lookup(const std::string& folder, std::string_view name, FoundEntry& found) {
    return lookupName(*state, folder, name, found);
}

SystemError DiskImage::readFolder(const std::string& folder, const FolderVisitor& each) {
    return readFolderOf(*state, folder, each);
}

// A file on a floppy keeps nothing of the one it replaces, and the temporary
// file has its name already.
SystemError DiskImage::finishTemporary(FileHandle, const std::string&, std::string&) {
    return SystemError::None;
}

SystemError DiskImage::replace(const std::string& from, const std::string& to) {
    return replaceFile(*state, from, to);
}

// The folder's entries reach the image file with the next save.
SystemError DiskImage::flushFolder(const std::string&) { return SystemError::None; }

SystemError DiskImage::currentDirectory(char drive, std::string& path) {
    if (drive != 0 && drive != 'A' && drive != 'a') return SystemError::NoDrive;
    path = "A:\\";
    return SystemError::None;
}

SystemError DiskImage::resolveLinks(const std::string& path, std::string& target) {
    target = path;
    return SystemError::None;
}

// Only the image file itself is watched for other programs' changes.
SystemError DiskImage::identify(const std::string&, FileIdentity& identity) {
    identity = FileIdentity{};
    return SystemError::None;
}

// Nothing else reaches the files inside the image while it is held in
// memory: there is nobody to exclude.
SystemError DiskImage::lockFile(const std::string& path, std::chrono::milliseconds, FileHandle& handle) {
    return open(path, OpenAccess::ReadOnly, handle);
}

SystemError DiskImage::freeSpace(const std::string& path, std::int64_t& bytes) {
    if (auto error = usable(*state, false); error != SystemError::None) return error;
    std::string inner;
    if (auto error = innerPath(path, inner); error != SystemError::None) return error;
    bytes = freeBytes(state->volume);
    return SystemError::None;
}

// A batch reads an image in place: it is no folder of the computer's.
SystemError DiskImage::kindAt(const std::string&, FileKind&) { return SystemError::NotPermitted; }
SystemError DiskImage::folderPath(const std::string&, std::string&) { return SystemError::NotPermitted; }
SystemError DiskImage::makeFolders(const std::string&) { return SystemError::NotPermitted; }

// The image's current directory is its root for the whole session: the path
// argument names either a folder or an image, never a folder inside one.
SystemError DiskImage::enterWorkingFolder(const std::string&) { return SystemError::NotPermitted; }

std::string DiskImage::mediumName() const { return state->givenPath; }

char DiskImage::separator() const { return '\\'; }

SystemError DiskImage::save() { return saveImage(*state); }

bool DiskImage::damaged() const { return state->mountError == SystemError::None && state->volume.damaged; }

ImageOpening openDiskImage(const std::string& imagePath, FileSystem& host) {
    ImageOpening opening;
    auto state = std::make_unique<ImageState>();
    std::vector<std::uint8_t> bytes;
    opening.error = loadDiskImageFile(imagePath, host, state->file, bytes);
    if (opening.error != SystemError::None) {
        opening.problem = ImageProblem::Unreadable;
        return opening;
    }
    // The one copy of the image: one that is no floppy is never saved.
    state->mountError = mountVolume(std::move(bytes), state->volume);
    startTransactions(state->transaction, state->volume);
    state->givenPath = imagePath;
    const bool floppy = state->mountError == SystemError::None;
    opening.image = std::make_unique<DiskImage>(std::move(state));
    if (!floppy) opening.problem = ImageProblem::NotAFloppy;
    else if (opening.image->damaged()) opening.problem = ImageProblem::Damaged;
    return opening;
}

void saveOrRaise(DiskImage& image) {
    if (const SystemError error = image.save(); error != SystemError::None)
        throw failureOf(image, error, SystemStep::SavingImage, {});
}
