// Paths here are "A:\FOLDER\NAME.EXT"; both separators are taken. Handles
// name a directory entry by where it is stored, so that they see every change
// made through another handle.
#include "files/system_disk_image.h"

#include <algorithm>
#include <ctime>
#include <map>
#include <memory>
#include <vector>

#include "files/disk_image_file.h"
#include "files/errors.h"
#include "files/fat_file.h"
#include "files/fat_folder.h"
#include "files/fat_transaction.h"
#include "files/fat_volume.h"
#include "files/other_drives.h"

namespace {

constexpr unsigned temporaryAttributes = 0x22;  // hidden, archive
constexpr unsigned fileAttributes = 0x20;       // archive

struct OpenFile {
    std::uint32_t folder = 0;
    std::size_t slot = 0;
    OpenAccess access = OpenAccess::ReadOnly;
    std::int64_t position = 0;  // where the next write goes
    bool temporary = false;     // reaches the image file with its replace, not before
    std::uint64_t operation = 0;  // the operation it was made or written in; 0 for none under way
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

struct DiskImage {
    DiskImageFile file;
    SystemError mountError = SystemError::None;
    // Whether the last failure was the image file's own (its contents, its
    // protection), not a file's inside it; a failed save raises its own.
    mutable bool imageFileFailed = false;
    FatVolume volume;
    std::map<FileHandle, OpenFile> files;
    FileHandle nextHandle = 0;
    unsigned nextTemporary = 0;
    // One operation, one commit: a group file is put in place whole (its
    // temporary entry, its bytes and its replace), a missing name is created
    // empty; the image file gets each commit, never a state between.
    FatTransaction transaction;
    std::vector<std::size_t> createdSlots;  // entries made by the operation under way
    std::string givenPath;                  // the image file as named on the command line
    bool savesHeld = false;                 // a batch run saves once, when it asks
    mutable LastRead lastRead;
};

DosStamp localStamp() {
    const std::time_t now = std::time(nullptr);
    const std::tm* local = std::localtime(&now);
    DosStamp stamp;
    if (local == nullptr || local->tm_year < 80) return stamp;
    stamp.date = static_cast<std::uint16_t>(((local->tm_year - 80) << 9) | ((local->tm_mon + 1) << 5) | local->tm_mday);
    stamp.time = static_cast<std::uint16_t>((local->tm_hour << 11) | (local->tm_min << 5) | (local->tm_sec / 2));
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

SystemError findFolder(const DiskImage& disk, const std::string& path, std::uint32_t& folder) {
    std::string inner;
    if (auto error = innerPath(path, inner); error != SystemError::None) return error;
    FatEntry entry;
    if (auto error = findPath(disk.volume, inner, entry); error != SystemError::None) return error;
    if ((entry.attributes & attributeDirectory) == 0) return SystemError::NotAFolder;
    folder = entry.firstCluster;
    return SystemError::None;
}

// The folder that holds `path` and the path's last name.
SystemError findParent(const DiskImage& disk, const std::string& path, std::uint32_t& folder, std::string& name) {
    std::string inner;
    if (auto error = innerPath(path, inner); error != SystemError::None) return error;
    std::string folderPath;
    splitLast(inner, folderPath, name);
    return findFolder(disk, folderPath, folder);
}

SystemError findFile(const DiskImage& disk, const std::string& path, FatEntry& entry) {
    std::string inner;
    if (auto error = innerPath(path, inner); error != SystemError::None) return error;
    if (auto error = findPath(disk.volume, inner, entry); error != SystemError::None) return error;
    return (entry.attributes & attributeDirectory) != 0 ? SystemError::IsAFolder : SystemError::None;
}

// What may be done at all: the image must be known and, for a change, writable.
SystemError usable(const DiskImage& disk, bool changes) {
    SystemError error = disk.mountError;
    if (error == SystemError::None && changes && !disk.file.writable) error = SystemError::ReadOnly;
    disk.imageFileFailed = error != SystemError::None;
    return error;
}

// Every open file of operation `first` or a later one is dead.
void killFilesFrom(DiskImage& disk, std::uint64_t first) {
    for (auto& [handle, file] : disk.files) {
        if (file.operation >= first) file.dead = true;
    }
    disk.createdSlots.clear();
}

// The operation under way failed: the image goes back to the last commit.
void abandonOperation(DiskImage& disk) { killFilesFrom(disk, rollBack(disk.transaction, disk.volume)); }

void commit(DiskImage& disk) {
    commitOperation(disk.transaction, disk.volume);
    disk.createdSlots.clear();
}

// A failed save is the image file's own error, whatever the caller was doing:
// a full medium, a quota or a file-size limit is 61, any refusal 70, anything
// else 57, and the line names the image file as given. An image file that
// another program changed is refused, and the line says so.
[[noreturn]] void raiseSaveError(const DiskImage& disk, SystemError error) {
    if (disk.file.changedOnDisk) throw NumberedError{70, disk.givenPath + " changed on disk"};
    const int number = error == SystemError::NoSpace || error == SystemError::TooLarge ? 61
                       : error == SystemError::ReadOnly                               ? 70
                                                                                      : 57;
    throw NumberedError{number, disk.givenPath};
}

// Brings the image file up to the last commit. When the host fails, the image
// in memory goes back to what the file holds, every open file of a commit
// that did not reach it is dead, and the host's error is raised.
void saveImage(DiskImage& disk) {
    // An image that was never understood is never written.
    if (disk.mountError != SystemError::None || disk.savesHeld) return;
    std::vector<std::uint8_t> copy;
    const SystemError error = saveDiskImageFile(disk.file, committedImage(disk.volume, copy));
    if (error == SystemError::None) {
        noteSaved(disk.transaction);
        return;
    }
    killFilesFrom(disk, rollBackToSaved(disk.transaction, disk.volume, disk.file.saved));
    raiseSaveError(disk, error);
}

// The image file gets what the operation under way made.
SystemError commitAndSave(DiskImage& disk) {
    commit(disk);
    saveImage(disk);
    return SystemError::None;
}

// Creates `name` in the folder starting at cluster `folder`; the image must
// be usable for a change.
SystemError createFileIn(DiskImage& disk, std::uint32_t folder, const std::string& name, unsigned attributes,
                         FileHandle& handle, bool save) {
    FatEntry created;
    // A failed creation changes nothing.
    if (auto error = createEntry(disk.volume, folder, name, attributes, localStamp(), created);
        error != SystemError::None) {
        return error;
    }
    noteChange(disk.transaction);
    disk.createdSlots.push_back(created.slot);
    std::uint64_t operation = disk.transaction.operation;
    if (save) {
        commitAndSave(disk);
        operation = 0;
    }
    handle = disk.nextHandle++;
    disk.files[handle] = OpenFile{created.folder, created.slot, OpenAccess::ReadWrite, 0, !save, operation, false};
    return SystemError::None;
}

SystemError createFile(DiskImage& disk, const std::string& path, unsigned attributes, FileHandle& handle,
                       bool save) {
    if (auto error = usable(disk, true); error != SystemError::None) return error;
    std::uint32_t folder = 0;
    std::string name;
    if (auto error = findParent(disk, path, folder, name); error != SystemError::None) return error;
    return createFileIn(disk, folder, name, attributes, handle, save);
}

// Null for a handle that is not open or is dead.
OpenFile* openFile(DiskImage& disk, FileHandle handle) {
    auto found = disk.files.find(handle);
    return found == disk.files.end() || found->second.dead ? nullptr : &found->second;
}

// A change through `file` joins the operation under way.
void joinOperation(DiskImage& disk, OpenFile& file) {
    noteChange(disk.transaction);
    file.operation = disk.transaction.operation;
}

bool mayWrite(const OpenFile& file) { return file.access != OpenAccess::ReadOnly; }

SystemError writeAt(DiskImage& disk, FileHandle handle, const char* bytes, std::size_t count) {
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

SystemError truncateTo(DiskImage& disk, FileHandle handle, std::int64_t length) {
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

SystemError removeFile(DiskImage& disk, const std::string& path) {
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
    return commitAndSave(disk);
}

SystemError replaceFile(DiskImage& disk, const std::string& from, const std::string& to) {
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
    return commitAndSave(disk);
}

SystemError openExisting(DiskImage& disk, const std::string& path, OpenAccess access, FileHandle& handle) {
    if (auto error = usable(disk, access != OpenAccess::ReadOnly); error != SystemError::None) return error;
    FatEntry entry;
    if (auto error = findFile(disk, path, entry); error != SystemError::None) return error;
    if ((entry.attributes & attributeVolumeLabel) != 0) return SystemError::NotFound;
    if (access != OpenAccess::ReadOnly && (entry.attributes & attributeReadOnly) != 0) {
        return SystemError::AccessDenied;
    }
    handle = disk.nextHandle++;
    // Opened on a state not yet committed, it goes with it.
    const std::uint64_t operation = disk.transaction.changed ? disk.transaction.operation : 0;
    disk.files[handle] = OpenFile{entry.folder, entry.slot, access, 0, false, operation, false};
    return SystemError::None;
}

SystemError readAt(const DiskImage& disk, FileHandle handle, char* buffer, std::size_t count, std::int64_t offset,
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

SystemError lookupName(const DiskImage& disk, const std::string& folderPath, std::string_view name,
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

SystemError readFolderOf(const DiskImage& disk, const std::string& folderPath,
                         const FolderVisitor& each) {
    if (auto error = usable(disk, false); error != SystemError::None) return error;
    std::uint32_t folder = 0;
    if (auto error = findFolder(disk, folderPath, folder); error != SystemError::None) return error;
    return listFolder(disk.volume, folder, [&](const FatEntry& entry) {
        return each(FolderEntry{entry.name, entry.attributes});
    });
}

// A file written in place (not a temporary one) ends its operation when it is
// flushed or closed; one that changed nothing saves only the last commit,
// never the operation under way.
SystemError finishWrites(DiskImage& disk, const OpenFile& file) {
    if (disk.transaction.changed && file.operation == disk.transaction.operation) return commitAndSave(disk);
    saveImage(disk);
    return SystemError::None;
}

// Drive A: over the image; the paths here never name another drive.
class DiskImageSystem : public FileSystem {
public:
    DiskImage disk;

    SystemError open(const std::string& path, OpenAccess access, FileHandle& handle) override;
    SystemError openEntryWriteOnly(const std::string& path, FileHandle& handle) override;
    SystemError createExclusive(const std::string& path, FileHandle& handle) override;
    SystemError createTemporary(const std::string& folder, FileHandle& handle, std::string& path) override;
    SystemError readAt(FileHandle handle, char* buffer, std::size_t count, std::int64_t offset,
                       std::size_t& got) override;
    std::uint64_t readMark(FileHandle handle) override;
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
    SystemError freeSpace(const std::string& path, std::int64_t& bytes) override;
    SystemError enterWorkingFolder(const std::string& folder) override;
    std::string failedImageFile() const override;
    char separator() const override;
};

}  // namespace

SystemError DiskImageSystem::open(const std::string& path, OpenAccess access, FileHandle& handle) {
    return openExisting(disk, path, access, handle);
}

// A FAT folder holds no links.
SystemError DiskImageSystem::openEntryWriteOnly(const std::string& path, FileHandle& handle) {
    return openExisting(disk, path, OpenAccess::WriteOnly, handle);
}

SystemError DiskImageSystem::createExclusive(const std::string& path, FileHandle& handle) {
    return createFile(disk, path, fileAttributes, handle, true);
}

// The folder is found once; each name tried goes to it as it is, and only
// the one created is put together into a path.
SystemError DiskImageSystem::createTemporary(const std::string& folder, FileHandle& handle, std::string& path) {
    if (auto error = usable(disk, true); error != SystemError::None) return error;
    std::uint32_t cluster = 0;
    if (auto error = findFolder(disk, folder, cluster); error != SystemError::None) return error;
    const bool separated = !folder.empty() && (folder.back() == '\\' || folder.back() == '/');
    for (int tries = 0; tries < 1000; ++tries) {
        const std::string name = "TX2V" + std::to_string(10000 + disk.nextTemporary++ % 10000).substr(1) + ".TMP";
        // Not saved yet: it reaches the image file with the replace.
        const SystemError error = createFileIn(disk, cluster, name, temporaryAttributes, handle, false);
        if (error == SystemError::None) path = folder + (separated ? "" : "\\") + name;
        if (error != SystemError::Exists) return error;
    }
    return SystemError::Exists;
}

SystemError DiskImageSystem::readAt(FileHandle handle, char* buffer, std::size_t count, std::int64_t offset,
                                    std::size_t& got) {
    return ::readAt(disk, handle, buffer, count, offset, got);
}

// The image reads the same while no operation is under way and nothing was
// written since (each commit or rollback starts the next operation, and
// kills handles only then); the two counts only grow, so their sum names the
// state.
std::uint64_t DiskImageSystem::readMark(FileHandle handle) {
    const OpenFile* file = openFile(disk, handle);
    if (file == nullptr || file->access == OpenAccess::WriteOnly || disk.transaction.changed) return 0;
    return disk.transaction.operation + disk.volume.writes;
}

SystemError DiskImageSystem::write(FileHandle handle, const char* bytes, std::size_t count) {
    return writeAt(disk, handle, bytes, count);
}

SystemError DiskImageSystem::truncate(FileHandle handle, std::int64_t length) {
    return truncateTo(disk, handle, length);
}

SystemError DiskImageSystem::flush(FileHandle handle) {
    const OpenFile* file = openFile(disk, handle);
    if (file == nullptr) return SystemError::BadHandle;
    return file->temporary ? SystemError::None : finishWrites(disk, *file);
}

SystemError DiskImageSystem::close(FileHandle handle) {
    const OpenFile* file = openFile(disk, handle);
    if (file == nullptr) {
        // A dead handle is closed all the same.
        disk.files.erase(handle);
        return SystemError::BadHandle;
    }
    const OpenFile closed = *file;
    disk.files.erase(handle);
    return closed.temporary ? SystemError::None : finishWrites(disk, closed);
}

SystemError DiskImageSystem::status(FileHandle handle, FileStatus& status) {
    OpenFile* file = openFile(disk, handle);
    if (file == nullptr) return SystemError::BadHandle;
    status.kind = FileKind::Regular;
    status.size = readEntry(disk.volume, file->folder, file->slot).size;
    return SystemError::None;
}

SystemError DiskImageSystem::remove(const std::string& path) { return removeFile(disk, path); }

SystemError DiskImageSystem::lookup(const std::string& folder, std::string_view name, FoundEntry& found) {
    return lookupName(disk, folder, name, found);
}

SystemError DiskImageSystem::readFolder(const std::string& folder, const FolderVisitor& each) {
    return readFolderOf(disk, folder, each);
}

SystemError DiskImageSystem::replace(const std::string& from, const std::string& to) {
    return replaceFile(disk, from, to);
}

SystemError DiskImageSystem::flushFolder(const std::string&) {
    saveImage(disk);
    return SystemError::None;
}

SystemError DiskImageSystem::currentDirectory(char drive, std::string& path) {
    if (drive != 0 && drive != 'A' && drive != 'a') return SystemError::NoDrive;
    path = "A:\\";
    return SystemError::None;
}

SystemError DiskImageSystem::resolveLinks(const std::string& path, std::string& target) {
    target = path;
    return SystemError::None;
}

// Only the image file itself is watched for other programs' changes.
SystemError DiskImageSystem::identify(const std::string&, FileIdentity& identity) {
    identity = FileIdentity{};
    return SystemError::None;
}

SystemError DiskImageSystem::freeSpace(const std::string& path, std::int64_t& bytes) {
    if (auto error = usable(disk, false); error != SystemError::None) return error;
    std::string inner;
    if (auto error = innerPath(path, inner); error != SystemError::None) return error;
    bytes = freeBytes(disk.volume);
    return SystemError::None;
}

// The image's current directory is its root for the whole session: the path
// argument names either a folder or an image, never a folder inside one.
SystemError DiskImageSystem::enterWorkingFolder(const std::string&) { return SystemError::NotPermitted; }

std::string DiskImageSystem::failedImageFile() const { return disk.imageFileFailed ? disk.givenPath : std::string(); }

char DiskImageSystem::separator() const { return '\\'; }

SystemError openDiskImage(const std::string& imagePath, FileSystem& host, std::unique_ptr<FileSystem>& system,
                          ImageSaving saving) {
    auto image = std::make_unique<DiskImageSystem>();
    image->disk.savesHeld = saving == ImageSaving::whenAsked;
    if (auto error = loadDiskImageFile(imagePath, host, image->disk.file); error != SystemError::None) return error;
    image->disk.mountError = mountVolume(image->disk.file.saved, image->disk.volume);
    startTransactions(image->disk.transaction, image->disk.volume);
    image->disk.givenPath = imagePath;
    // The other drive letters stay the host's, where it has drives.
    system = std::make_unique<OtherDrives>(std::move(image), host);
    return SystemError::None;
}

namespace {

// The image beneath the drives that openDiskImage made, or null.
DiskImageSystem* imageOf(FileSystem& system) {
    auto* joined = dynamic_cast<OtherDrives*>(&system);
    return joined == nullptr ? nullptr : dynamic_cast<DiskImageSystem*>(&joined->firstDrive());
}

}  // namespace

bool isDamagedImage(FileSystem& system) {
    DiskImageSystem* image = imageOf(system);
    return image != nullptr && image->disk.mountError == SystemError::None && image->disk.volume.damaged;
}

void saveHeldImage(FileSystem& system) {
    DiskImageSystem* image = imageOf(system);
    if (image == nullptr) return;
    image->disk.savesHeld = false;
    // Held again afterwards, whether the save went through or was refused.
    struct HoldAgain {
        DiskImage& disk;
        ~HoldAgain() { disk.savesHeld = true; }
    } holdAgain{image->disk};
    saveImage(image->disk);
}
