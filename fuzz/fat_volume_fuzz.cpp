// Mutated floppy images through the FAT engine: mounting, listing every
// folder, reading every file, then creating, writing, cutting, renaming and
// removing. Every failure must be a SystemError; nothing may crash, hang or
// change the image's size, and a file that was written reads back as written.
//
// The first input byte picks the image size: 0 takes the rest of the input as
// the whole image, 1 to 5 a standard floppy size whose first bytes are the
// rest of the input (boot sector, FATs and root folder fit in a short input),
// the remainder zero.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "files/fat_file.h"
#include "files/fat_folder.h"
#include "files/fat_volume.h"

namespace {

constexpr std::size_t floppySizes[] = {368640, 737280, 1228800, 1474560, 2949120};

void require(bool condition) {
    if (!condition) std::abort();
}

// Lists a folder and reads its files; descends a few levels into sub-folders.
void visit(const FatVolume& volume, const std::string& path, int depth) {
    FatEntry folder;
    if (findPath(volume, path, folder) != SystemError::None) return;
    std::vector<FatEntry> entries;
    listFolder(volume, folder.firstCluster, [&](const FatEntry& entry) {
        entries.push_back(entry);
        return entries.size() < 64;
    });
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
            if (readFatFile(volume, entry, offset, buffer, sizeof buffer, got) != SystemError::None || got == 0) break;
            require(got <= sizeof buffer);
        }
    }
}

void change(FatVolume& volume) {
    const std::size_t imageSize = volume.image.size();
    std::string bytes(3000, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7);

    FatEntry file;
    if (createEntry(volume, 0, "NEW.O01", 0x22, DosStamp{}, file) == SystemError::None &&
        writeFatFile(volume, file, 0, bytes.data(), bytes.size()) == SystemError::None) {
        std::string back(bytes.size(), '\0');
        std::size_t got = 0;
        const FatEntry stored = readEntry(volume, file.folder, file.slot);
        require(readFatFile(volume, stored, 0, back.data(), back.size(), got) == SystemError::None);
        require(got == bytes.size() && back == bytes);
        truncateFatFile(volume, file, 1000);
        renameEntry(volume, file, "DONE.O01", 0x20);
    }
    // The first entries of the root folder and of its first sub-folder are cut, grown and removed.
    std::vector<FatEntry> entries;
    listFolder(volume, 0, [&](const FatEntry& entry) {
        entries.push_back(entry);
        return entries.size() < 4;
    });
    for (auto& entry : entries) {
        if ((entry.attributes & 0x18) != 0) {
            FatEntry added;
            if ((entry.attributes & 0x10) != 0) createEntry(volume, entry.firstCluster, "ADDED", 0x20, DosStamp{}, added);
            continue;
        }
        writeFatFile(volume, entry, entry.size + 100, bytes.data(), 200);
        truncateFatFile(volume, entry, entry.size / 2);
        removeEntry(volume, entry);
    }
    require(volume.image.size() == imageSize);
    freeBytes(volume);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    std::vector<std::uint8_t> image(data + 1, data + size);
    if (data[0] >= 1 && data[0] <= 5) image.resize(floppySizes[data[0] - 1], 0);
    FatVolume volume;
    if (mountVolume(image, volume) != SystemError::None) return 0;
    visit(volume, "", 0);
    change(volume);
    visit(volume, "", 0);
    return 0;
}
