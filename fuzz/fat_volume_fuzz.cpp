// Mutated floppy images through the FAT engine: mounting, listing every
// folder, reading every file, then creating, writing, cutting, renaming and
// removing. Every failure must be one of the engine's own SystemErrors;
// nothing may crash, hang or change the image's size; a file that was written
// reads back as written; after every write that is taken the volume still
// passes the consistency walk of mounting (a damaged one takes none); every
// byte changed lies in a block marked written, and a rollback gives back the
// image as it was. Before that an image given whole is drive A: of the file
// seam, over a host in memory that aborts on any write but the image file's
// safe replace, where every image saved must pass the walk.
//
// The first input byte picks the image size: 0 takes the rest of the input as
// the whole image (the small geometries: a track of 512-byte sectors, a few
// sectors of 4096 bytes); 1 to 10 a size from the table below whose first
// bytes are the rest of the input (boot sector, FATs, root folder and the
// first clusters fit in a short input), the remainder zero. Each run costs
// about what its image weighs, so the sizes are the smallest that reach each
// rule: the 5.25" formats, the other standard sizes a volume without a
// parameter block is known by, the least FAT16 and clusters of 32 KiB.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "fat/fat_check.h"
#include "fat/fat_file.h"
#include "fat/fat_folder.h"
#include "fat/fat_volume.h"
#include "fat/system_disk_image.h"
#include "files/system.h"
#include "support/memory_file_system.h"

namespace {

constexpr std::size_t imageSizes[] = {
    163840, 184320, 327680, 368640,     // 160K, 180K, 320K, 360K
    737280, 1228800, 1474560, 2949120,  // 720K, 1.2M, 1.44M, 2.88M
    2150400,                            // 4,200 sectors: 4,164 clusters of one sector, FAT16
    262144,                             // 512 sectors: 7 clusters of 64 sectors
};

// The image as the input gives it: its first bytes, the remainder zero.
struct Original {
    const std::uint8_t* bytes;
    std::size_t given;  // how many of the image's first bytes the input holds
};

// Whether the image's bytes [at, at + count) are as the input gave them.
bool isOriginal(const Original& original, const std::uint8_t* bytes, std::size_t at, std::size_t count) {
    static const std::uint8_t zeros[writtenBlockBytes] = {};
    const std::size_t given = at < original.given ? std::min(count, original.given - at) : 0;
    if (given > 0 && std::memcmp(bytes, original.bytes + at, given) != 0) return false;
    for (std::size_t done = given; done < count;) {
        const std::size_t piece = std::min(count - done, sizeof zeros);
        if (std::memcmp(bytes + done, zeros, piece) != 0) return false;
        done += piece;
    }
    return true;
}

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

// Folders listed per walk: a few folders whose entries all name one another
// would otherwise make each run list thousands.
constexpr int foldersVisited = 16;

// Lists a folder and reads its files; descends a few levels into sub-folders,
// as many as `folders` allows.
void visit(const FatVolume& volume, const std::string& path, int depth, int& folders) {
    if (folders == 0) return;
    --folders;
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
            if (depth < 3) visit(volume, inner, depth + 1, folders);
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
// that a rollback puts back, and the rollback gives back the image as loaded:
// the blocks are compared with the input, no copy of the image is made.
void requireMarkedAndRestored(FatVolume& volume, const Original& original) {
    const auto& marked = volume.written.marked;
    for (std::size_t at = 0; at < volume.image.size(); at += writtenBlockBytes) {
        const std::size_t block = at / writtenBlockBytes;
        if (block < marked.size() && marked[block]) continue;
        const std::size_t count = std::min(writtenBlockBytes, volume.image.size() - at);
        require(isOriginal(original, volume.image.data() + at, at, count));
    }
    restoreWrittenBlocks(volume);
    require(isOriginal(original, volume.image.data(), 0, volume.image.size()));
}

void change(FatVolume& volume) {
    const std::size_t imageSize = volume.image.size();
    clearWrittenBlocks(volume);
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
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(saved->bytes.data());
        FatVolume volume;
        require(mountVolume(std::vector<std::uint8_t>(bytes, bytes + saved->bytes.size()), volume) ==
                    SystemError::None &&
                !volume.damaged);
        return MemoryFileSystem::replace(from, to);
    }
};

// The program's own use of drive A:: list, read, create, write, replace, remove.
void useAsDrive(const std::vector<std::uint8_t>& image) {
    CheckingHost host;
    host.addFile(imagePath, std::string(reinterpret_cast<const char*>(image.data()), image.size()));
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
    if (size == 0 || data[0] > std::size(imageSizes)) return 0;
    const std::size_t imageSize = data[0] == 0 ? size - 1 : imageSizes[data[0] - 1];
    const Original original{data + 1, std::min(size - 1, imageSize)};
    // The image's memory goes from run to run: a fresh one of a megabyte or
    // two would cost more than the run.
    static std::vector<std::uint8_t> image;
    image.assign(original.bytes, original.bytes + original.given);
    image.resize(imageSize, 0);
    // The seam copies the image several times at every save: it takes the
    // small geometries whole, and the engine's rules that need a size of
    // image are met by the engine alone below.
    if (data[0] == 0) useAsDrive(image);
    FatVolume volume;
    if (mountVolume(std::move(image), volume) != SystemError::None) return 0;
    int folders = foldersVisited;
    visit(volume, "", 0, folders);
    change(volume);
    folders = foldersVisited;
    visit(volume, "", 0, folders);
    requireMarkedAndRestored(volume, original);
    image = std::move(volume.image);
    return 0;
}
