// Mutated floppy images through the FAT engine: mounting, listing every
// folder, reading every file, then creating, writing, cutting, renaming and
// removing. Every failure must be one of the engine's own SystemErrors;
// nothing may crash, hang or change the image's size; a file that was written
// reads back as written; after every write that is taken the volume still
// passes the consistency walk of mounting (a damaged one takes none); every
// byte changed lies in a block marked written. Then the same image as drive
// A: of the file seam, over a host in memory that aborts on any write but the
// image file's safe replace, where every image saved must pass the walk.
//
// The first input byte picks the image size: 0 takes the rest of the input as
// the whole image, 1 to 5 a standard floppy size whose first bytes are the
// rest of the input (boot sector, FATs and root folder fit in a short input),
// the remainder zero.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "fat/fat_check.h"
#include "fat/fat_file.h"
#include "fat/fat_folder.h"
#include "fat/fat_volume.h"
#include "fat/system_disk_image.h"
#include "files/system.h"
#include "support/memory_file_system.h"

namespace {

constexpr std::size_t floppySizes[] = {368640, 737280, 1228800, 1474560, 2949120};

void require(bool condition) {
    if (!condition) std::abort();
}

// The errors the engine and the seam over it may give for a damaged image.
SystemError checked(SystemError error) {
    switch (error) {
    case SystemError::None:
    case SystemError::NotFound:
    case SystemError::NotAFolder:
    case SystemError::IsAFolder:
    case SystemError::NoSpace:
    case SystemError::DeviceFault:
    case SystemError::NameTooLong:
    case SystemError::Exists:
    case SystemError::TooLarge:
    case SystemError::UnknownMedium:
    case SystemError::AccessDenied:
    case SystemError::NotPermitted:  // a device name
    case SystemError::BadHandle:     // a file of an operation that failed
        return error;
    default:
        std::abort();
    }
}

// Lists a folder and reads its files; descends a few levels into sub-folders.
void visit(const FatVolume& volume, const std::string& path, int depth) {
    FatEntry folder;
    if (checked(findPath(volume, path, folder)) != SystemError::None) return;
    std::vector<FatEntry> entries;
    checked(listFolder(volume, folder.firstCluster, [&](const FatEntry& entry) {
        entries.push_back(entry);
        return entries.size() < 64;
    }));
    for (const auto& entry : entries) {
        if (entry.name == "." || entry.name == ".." || entry.name.empty()) continue;
        const std::string inner = path.empty() ? entry.name : path + "\\" + entry.name;
        if ((entry.attributes & 0x10) != 0) {
            if (depth < 3) visit(volume, inner, depth + 1);
            continue;
        }
        char buffer[512];
        std::size_t got = 0;
        for (std::uint64_t offset = 0; offset < 4096; offset += sizeof buffer) {
            if (checked(readFatFile(volume, entry, offset, buffer, sizeof buffer, got)) != SystemError::None || got == 0) break;
            require(got <= sizeof buffer);
        }
    }
}

// A write the engine took leaves the volume sound.
SystemError sound(const FatVolume& volume, SystemError error) {
    if (checked(error) == SystemError::None) require(!volume.damaged && !isDamagedVolume(volume));
    return error;
}

// Every byte the changes wrote lies in a block marked written, which is all
// that a rollback puts back, and the blocks kept what they held before.
void requireMarked(const FatVolume& volume, const std::vector<std::uint8_t>& before) {
    const auto& marked = volume.written.marked;
    for (std::size_t at = 0; at < before.size(); ++at) {
        const std::size_t block = at / writtenBlockBytes;
        if (volume.image[at] != before[at]) require(block < marked.size() && marked[block]);
    }
    require(imageBeforeWrites(volume) == before);
}

void change(FatVolume& volume) {
    const std::size_t imageSize = volume.image.size();
    clearWrittenBlocks(volume);
    const std::vector<std::uint8_t> before = volume.image;
    std::string bytes(3000, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7);

    FatEntry file;
    if (sound(volume, createEntry(volume, 0, "NEW.O01", 0x22, DosStamp{}, file)) == SystemError::None &&
        sound(volume, writeFatFile(volume, file, 0, bytes.data(), bytes.size())) == SystemError::None) {
        std::string back(bytes.size(), '\0');
        std::size_t got = 0;
        const FatEntry stored = readEntry(volume, file.folder, file.slot);
        require(readFatFile(volume, stored, 0, back.data(), back.size(), got) == SystemError::None);
        require(got == bytes.size() && back == bytes);
        sound(volume, truncateFatFile(volume, file, 1000));
        sound(volume, renameEntry(volume, file, "DONE.O01", 0x20));
    }
    // The first entries of the root folder and of its first sub-folder are cut, grown and removed.
    std::vector<FatEntry> entries;
    listFolder(volume, 0, [&](const FatEntry& entry) {
        entries.push_back(entry);
        return entries.size() < 4;
    });
    for (auto& entry : entries) {
        if (entry.name == "." || entry.name == "..") continue;
        if ((entry.attributes & 0x18) != 0) {
            FatEntry added;
            if ((entry.attributes & 0x18) == 0x10) {
                sound(volume, createEntry(volume, entry.firstCluster, "ADDED", 0x20, DosStamp{}, added));
            }
            continue;
        }
        sound(volume, writeFatFile(volume, entry, entry.size + 100, bytes.data(), 200));
        sound(volume, truncateFatFile(volume, entry, entry.size / 2));
        sound(volume, removeEntry(volume, entry));
    }
    require(volume.image.size() == imageSize);
    requireMarked(volume, before);
    freeBytes(volume);
}

const std::string imagePath = "/disk/floppy.img";

// A host holding the image file in memory, where only a sound volume is
// written and every save leaves it sound.
class CheckingHost : public MemoryFileSystem {
public:
    CheckingHost() : MemoryFileSystem("/disk") {}

    SystemError replace(const std::string& from, const std::string& to) override {
        const MemoryEntry* saved = find(from);
        require(to == imagePath && saved != nullptr);
        FatVolume volume;
        require(mountVolume(std::vector<std::uint8_t>(saved->bytes.begin(), saved->bytes.end()), volume) ==
                    SystemError::None &&
                !volume.damaged);
        return MemoryFileSystem::replace(from, to);
    }
};

// The program's own use of drive A:: list, read, create, write, replace, remove.
void useAsDrive(const std::vector<std::uint8_t>& image) {
    CheckingHost host;
    host.addFile(imagePath, std::string(image.begin(), image.end()));
    ImageOpening opened = openDiskImage(imagePath, host);
    require(opened.image != nullptr);
    // Saved after each change, as the dialogue saves.
    DiskImage& drive = *opened.image;
    std::vector<std::string> names;
    checked(drive.readFolder("A:\\", [&](const FolderEntry& entry) {
        names.emplace_back(entry.name);
        return names.size() < 8;
    }));
    for (const auto& name : names) {
        FileHandle handle = -1;
        if (checked(drive.open("A:\\" + name, OpenAccess::ReadWrite, handle)) != SystemError::None) continue;
        char buffer[300];
        std::size_t got = 0;
        checked(drive.readAt(handle, buffer, sizeof buffer, 0, got));
        checked(drive.truncate(handle, 0));
        checked(drive.write(handle, "group", 5));
        checked(drive.close(handle));
        checked(drive.save());
    }
    FileHandle handle = -1;
    if (checked(drive.createExclusive("A:\\MISSING.S01", handle)) == SystemError::None) checked(drive.close(handle));
    checked(drive.save());
    std::string temporary;
    if (checked(drive.createTemporary("A:\\", handle, temporary)) == SystemError::None) {
        checked(drive.write(handle, "replaced", 8));
        checked(drive.close(handle));
        checked(drive.replace(temporary, "A:\\" + (names.empty() ? std::string("NEW.O01") : names.back())));
        checked(drive.save());
    }
    if (!names.empty()) checked(drive.remove("A:\\" + names.front()));
    checked(drive.save());
    std::int64_t bytes = 0;
    checked(drive.freeSpace("A:\\", bytes));
    // The image file keeps its size; nothing else is left on the host.
    int files = 0;
    for (const MemoryEntry& entry : host.entries) files += entry.kind == FileKind::Regular ? 1 : 0;
    require(files == 1 && host.find(imagePath)->bytes.size() == image.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    std::vector<std::uint8_t> image(data + 1, data + size);
    if (data[0] >= 1 && data[0] <= 5) image.resize(floppySizes[data[0] - 1], 0);
    // The seam copies the image at every change; the larger floppies would
    // only slow the search down.
    if (image.size() <= 368640) useAsDrive(image);
    FatVolume volume;
    if (mountVolume(image, volume) != SystemError::None) return 0;
    visit(volume, "", 0);
    change(volume);
    visit(volume, "", 0);
    return 0;
}
