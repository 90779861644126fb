// The FAT engine on images that mformat and mkfs.fat make and mcopy fills;
// what it writes is checked back with mcopy, mdir and fsck.fat.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "fat/fat_check.h"
#include "fat/fat_file.h"
#include "fat/fat_folder.h"
#include "fat/fat_table.h"
#include "fat/fat_volume.h"
#include "support/disk_tools.h"
#include "support/program_run.h"

namespace {

// Packed DOS date and time: years since 1980 from bit 9, month from bit 5, then the day; hours
// from bit 11, minutes from bit 5. 46, 12, 24 and 22, 30 make 2026-12-24 22:30, which a test below
// looks for in mdir's listing.
constexpr DosStamp someStamp{static_cast<std::uint16_t>((46 << 9) | (12 << 5) | 24),
                             static_cast<std::uint16_t>((22 << 11) | (30 << 5))};

// The disk exists twice here: as a file, which the mtools and fsck work on, and as `volume` in
// memory, which the engine works on. mount() carries the file into memory and save() carries it
// back, so a tool sees the engine's changes only after save(), and the engine sees a tool's only
// after mount().
class FatVolumeTest : public ::testing::Test {
protected:
    TempDir folder;
    // Initialized from `folder`, so the two must keep this order.
    std::filesystem::path image = folder.path / "disk.img";
    FatVolume volume;

    // The assertion ends only this helper, not the test that called it.
    void mount() { ASSERT_EQ(mountVolume(loadImage(image), volume), SystemError::None); }
    void save() { saveImage(image, volume.image); }

    FatEntry find(const std::string& path) {
        FatEntry entry;
        EXPECT_EQ(findPath(volume, path, entry), SystemError::None) << path;
        return entry;
    }

    // Folder cluster 0 stands for the root folder. The entries come in the order of their slots,
    // which some tests compare.
    std::vector<std::pair<std::string, unsigned>> entriesOf(std::uint32_t folderCluster) {
        std::vector<std::pair<std::string, unsigned>> entries;
        EXPECT_EQ(listFolder(volume, folderCluster,
                             [&](const FatEntry& entry) {
                                 entries.emplace_back(entry.name, entry.attributes);
                                 return true;
                             }),
                  SystemError::None);
        return entries;
    }

    std::string readAll(const FatEntry& file) {
        // Ten bytes more than the file's size, so that a read running past the end shows up as
        // extra bytes instead of being cut off by the buffer.
        std::string bytes(file.size + 10, '\0');
        std::size_t got = 0;
        EXPECT_EQ(readFatFile(volume, file, 0, bytes.data(), bytes.size(), got), SystemError::None);
        bytes.resize(got);
        return bytes;
    }

    // The returned entry carries the first cluster and size that the writes gave it. With empty
    // `bytes` the loop never runs and the file stays without a cluster.
    FatEntry createWith(std::uint32_t folderCluster, const std::string& name, const std::string& bytes,
                        unsigned attributes = attributeArchive) {
        FatEntry file;
        EXPECT_EQ(createEntry(volume, folderCluster, name, attributes, someStamp, file), SystemError::None) << name;
        // In pieces, as a program writes: each one continues where the last ended.
        for (std::size_t at = 0; at < bytes.size(); at += 700) {
            // 1500 bytes go out as 700, 700 and 100. The pieces do not line up with 1024-byte
            // clusters, so the second one already crosses a border.
            const std::size_t piece = std::min<std::size_t>(700, bytes.size() - at);
            EXPECT_EQ(writeFatFile(volume, file, at, bytes.data() + at, piece), SystemError::None);
        }
        return file;
    }

    // Compares every further FAT with the first one, byte for byte; on a volume with a single FAT
    // there is nothing to compare. A change written to one copy only would fail here.
    void expectFatCopiesEqual() {
        const auto& g = volume.geometry;
        for (std::uint32_t copy = 1; copy < g.fatCount; ++copy) {
            EXPECT_TRUE(std::equal(volume.image.begin() + g.fatStart, volume.image.begin() + g.fatStart + g.fatBytes,
                                   volume.image.begin() + g.fatStart + copy * g.fatBytes));
        }
    }

    // createWith uses this as a default argument further up, which C++ allows inside a class
    // because default arguments are looked up in the finished class.
    static constexpr unsigned attributeArchive = 0x20;
};

// The word IMG in `command` is a placeholder; the test puts the quoted path of its image there
// before running it.
struct MadeImage {
    std::string command;  // makes IMG
    unsigned fatBits;
};

}  // namespace

TEST_F(FatVolumeTest, MountsTheImagesOfBothToolsWithTheFreeFigureOfMdir) {
    const std::vector<MadeImage> images{
        {"mformat -C -f 360 -i IMG ::", 12},   {"mformat -C -f 720 -i IMG ::", 12},
        {"mformat -C -f 1200 -i IMG ::", 12},  {"mformat -C -f 1440 -i IMG ::", 12},
        {"mformat -C -f 2880 -i IMG ::", 12},  {"mkfs.fat -C -F 12 IMG 4096", 12},
        {"mkfs.fat -C -F 16 IMG 16384", 16},   {"mkfs.fat -C -F 16 -s 1 IMG 32768", 16},
    };
    for (const auto& made : images) {
        // The commands create the image file themselves, so the one from the row before has to go
        // first.
        std::filesystem::remove(image);
        std::string command = made.command;
        command.replace(command.find("IMG"), 3, quoted(image.string()));
        ASSERT_EQ(runTool(command).exitStatus, 0) << command;
        // Filled before the mount, so that the free figure is compared on a disk with used
        // clusters and not just on an empty one.
        copyIntoImage(image, "SETUP.S01", patternBytes(5000, 1));
        mount();
        EXPECT_EQ(volume.geometry.fatBits, made.fatBits) << command;
        // The engine has changed nothing since the mount, so mdir may read the file without a
        // save.
        EXPECT_EQ(freeBytes(volume), freeBytesByMdir(image)) << command;
        EXPECT_EQ(readAll(find("SETUP.S01")), patternBytes(5000, 1)) << command;
    }
}

TEST_F(FatVolumeTest, TheFatTypeFollowsTheClusterCountNotTheTypeString) {
    ASSERT_EQ(runTool("mkfs.fat -C -F 16 " + quoted(image.string()) + " 16384").exitStatus, 0);
    auto bytes = loadImage(image);
    // Overwrites the eight-byte type label in the boot sector, blanks included. The number of
    // clusters still makes it FAT16, and that must win.
    std::copy_n("FAT12   ", 8, bytes.begin() + 54);
    ASSERT_EQ(mountVolume(bytes, volume), SystemError::None);
    EXPECT_EQ(volume.geometry.fatBits, 16u);
}

TEST_F(FatVolumeTest, AnImageWithoutABootSectorIsTakenByItsFloppySizeAndMediaByte) {
    for (int kilobytes : {360, 720, 1200, 1440, 2880}) {
        formatFloppy(image, kilobytes);
        copyIntoImage(image, "SETUP.S01", patternBytes(3000, 2));
        auto bytes = loadImage(image);
        // Clears the parameter block but leaves the FAT behind it, whose first byte, at 512, is
        // the media byte.
        std::fill_n(bytes.begin(), 512, std::uint8_t{0});
        ASSERT_EQ(mountVolume(bytes, volume), SystemError::None) << kilobytes;
        EXPECT_EQ(readAll(find("SETUP.S01")), patternBytes(3000, 2)) << kilobytes;

        // With the block gone, the size alone must not be enough: this one byte decides whether
        // the standard layout is taken.
        bytes[512] = 0xF8;  // not the media byte of any floppy of this size
        EXPECT_EQ(mountVolume(bytes, volume), SystemError::UnknownMedium) << kilobytes;
    }
}

TEST_F(FatVolumeTest, AnythingElseIsAnUnknownMedium) {
    formatFloppy(image, 720);
    auto floppy = loadImage(image);
    auto shortened = floppy;
    // Shorter than the 737280 bytes its own parameter block claims, and not a floppy size either,
    // so neither way of mounting it is left.
    shortened.resize(700000);
    auto oversized = floppy;
    // One sector above the largest image the engine takes.
    oversized.resize(largestFatImage + 512);
    auto noClusters = floppy;
    // Makes the parameter block implausible while size and media byte stay right.
    noClusters[13] = 0;  // sectors per cluster
    // In turn: nothing at all, too few bytes for any floppy, the size of a 720K floppy but zeros
    // where its media byte should be, and the two resized images.
    const std::vector<std::vector<std::uint8_t>> images{
        {}, std::vector<std::uint8_t>(1000, 0xF9), std::vector<std::uint8_t>(737280, 0), shortened, oversized,
    };
    for (const auto& bytes : images) EXPECT_EQ(mountVolume(bytes, volume), SystemError::UnknownMedium) << bytes.size();
    // The size and media byte still make it a standard 720K floppy.
    EXPECT_EQ(mountVolume(noClusters, volume), SystemError::None);
}

namespace {

// The fields of a boot sector's parameter block, by default a 720K floppy
// with 224 root entries (data from sector 21, where the standard 720K layout
// has it at 14) and no jump before it.
struct BootSector {
    // 1440 sectors of 512 bytes, in step with `totalSectors16`. A case that changes the sector
    // size must change the counts with it.
    std::size_t imageSize = 737280;
    bool block = true;  // false: the sector is all zeros
    std::vector<std::uint8_t> jump;
    std::uint32_t bytesPerSector = 512;
    std::uint32_t sectorsPerCluster = 2;
    std::uint32_t reservedSectors = 1;
    std::uint32_t fatCount = 2;
    // 224 entries of 32 bytes fill 14 sectors. With one reserved sector and two FATs of three
    // sectors the data starts at 1 + 6 + 14 = 21; the standard 112 entries fill 7 and give 14, so
    // the data start tells which layout was used.
    std::uint32_t rootEntryCount = 224;
    std::uint32_t totalSectors16 = 1440;
    // Counts only when the 16-bit field is 0, so the cases that use it clear the other one.
    std::uint32_t totalSectors32 = 0;
    // Three sectors hold 1024 entries of 12 bits, enough for the roughly 700 clusters. One sector
    // holds 341, which is the case of FATs too short.
    std::uint32_t sectorsPerFat = 3;
    std::uint8_t media = 0xF9;
    std::uint8_t fatMedia = 0xF9;  // the first byte of the block's first FAT and of the standard layout's
};

// Low byte first: 1440 is 0x05A0 and is stored as A0 05. The caller must leave room for `count`
// bytes.
void putLittle(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value, int count) {
    for (int i = 0; i < count; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// Builds the image from zeros: first the FAT starts, then, unless the case has no block, the
// parameter block over the boot sector. The root folder stays all zeros, which is an empty folder.
std::vector<std::uint8_t> imageWith(const BootSector& boot) {
    std::vector<std::uint8_t> image(boot.imageSize, 0);
    // Marks the FAT both where the standard layout has it and where the block puts it, so that
    // neither layout fails just for want of a FAT. With two reserved sectors these are 512 and
    // 1024; by default both are 512.
    for (std::size_t fat : {std::size_t{512}, std::size_t{boot.reservedSectors} * boot.bytesPerSector}) {
        // An offset below 64 would land on the parameter block itself, as with no reserved
        // sectors, and one near or past the end would be written outside the image.
        if (fat < 64 || fat + 3 > image.size()) continue;
        image[fat] = boot.fatMedia;
        image[fat + 1] = image[fat + 2] = 0xFF;
    }
    if (!boot.block) return image;
    // An empty jump copies nothing and leaves zeros. The case without reserved sectors uses these
    // three bytes as the start of its FAT.
    std::copy(boot.jump.begin(), boot.jump.end(), image.begin());
    putLittle(image, 11, boot.bytesPerSector, 2);
    image[13] = static_cast<std::uint8_t>(boot.sectorsPerCluster);
    putLittle(image, 14, boot.reservedSectors, 2);
    image[16] = static_cast<std::uint8_t>(boot.fatCount);
    putLittle(image, 17, boot.rootEntryCount, 2);
    putLittle(image, 19, boot.totalSectors16, 2);
    image[21] = boot.media;
    putLittle(image, 22, boot.sectorsPerFat, 2);
    putLittle(image, 32, boot.totalSectors32, 4);
    return image;
}

// What the mount must settle on: the geometry the block describes, the fixed one for the image's
// size, or a refusal.
enum class Layout { OfTheBlock, StandardForTheSize, None };

// `change` edits a default BootSector, so a row states only what differs from it. `dataSector`
// counts 512-byte sectors even where the block has larger ones.
struct BootCase {
    const char* what;
    std::function<void(BootSector&)> change;
    Layout layout;
    std::size_t dataSector;  // where cluster 2 starts, in 512-byte sectors, when mounted
    std::uint32_t rootEntries;
};

// An image of `imageSize` with a zeroed boot sector, its FAT starting with `media`.
std::function<void(BootSector&)> noBlock(std::size_t imageSize, std::uint8_t media) {
    // Captures by value, because the returned function is called long after the parameters are
    // gone.
    return [=](BootSector& b) { b.imageSize = imageSize, b.block = false, b.fatMedia = media; };
}

}  // namespace

// A plausible parameter block is used whether or not a jump comes before it;
// each rule it breaks leaves the standard layout of the image's size where the
// FAT starts with that format's media byte, and nothing on any other size.
TEST_F(FatVolumeTest, APlausibleParameterBlockIsUsedWithOrWithoutTheJump) {
    const auto ofTheBlock = Layout::OfTheBlock;
    const auto standard = Layout::StandardForTheSize;
    const std::vector<BootCase> cases{
        {"no jump", [](BootSector&) {}, ofTheBlock, 21, 224},
        {"a short jump", [](BootSector& b) { b.jump = {0xEB, 0x3C, 0x90}; }, ofTheBlock, 21, 224},
        {"a near jump", [](BootSector& b) { b.jump = {0xE9, 0x00, 0x00}; }, ofTheBlock, 21, 224},
        {"total sectors in the 32-bit field", [](BootSector& b) { b.totalSectors16 = 0, b.totalSectors32 = 1440; },
         ofTheBlock, 21, 224},
        {"one FAT", [](BootSector& b) { b.fatCount = 1; }, ofTheBlock, 18, 224},
        {"two reserved sectors", [](BootSector& b) { b.reservedSectors = 2; }, ofTheBlock, 22, 224},
        {"media byte 0xF0", [](BootSector& b) { b.media = b.fatMedia = 0xF0; }, ofTheBlock, 21, 224},
        {"4096-byte sectors",
         [](BootSector& b) {
             // 180 sectors of 4096 bytes are again 737280 bytes, and 128 root entries fill one of
             // them. The data starts after 1 + 2 + 1 = 4 large sectors, which is 32 of 512 bytes.
             b.bytesPerSector = 4096, b.sectorsPerCluster = 1, b.rootEntryCount = 128, b.totalSectors16 = 180;
             b.sectorsPerFat = 1;
         },
         ofTheBlock, 32, 128},
        // Each of these breaks one rule alone: the rest of the block is made to fit.
        {"256-byte sectors", [](BootSector& b) { b.bytesPerSector = 256, b.sectorsPerFat = 6; }, standard, 14, 112},
        {"768-byte sectors",
         [](BootSector& b) { b.bytesPerSector = 768, b.rootEntryCount = 240, b.totalSectors16 = 960; }, standard, 14,
         112},
        {"8192-byte sectors",
         [](BootSector& b) {
             // 90 sectors of 8192 bytes keep the image size and 256 root entries fill one sector
             // exactly, so nothing but the sector size is left to object to.
             b.bytesPerSector = 8192, b.sectorsPerCluster = 1, b.rootEntryCount = 256, b.totalSectors16 = 90;
             b.sectorsPerFat = 1;
         },
         standard, 14, 112},
        {"no sectors per cluster", [](BootSector& b) { b.sectorsPerCluster = 0; }, standard, 14, 112},
        {"3 sectors per cluster", [](BootSector& b) { b.sectorsPerCluster = 3; }, standard, 14, 112},
        {"no reserved sector (the FAT on the block, which starts with the media byte)",
         [](BootSector& b) { b.reservedSectors = 0, b.jump = {0xF9, 0xFF, 0xFF}; }, standard, 14, 112},
        {"no FAT", [](BootSector& b) { b.fatCount = 0; }, standard, 14, 112},
        {"three FATs", [](BootSector& b) { b.fatCount = 3; }, standard, 14, 112},
        {"no root entries", [](BootSector& b) { b.rootEntryCount = 0; }, standard, 14, 112},
        {"a root folder of part of a sector", [](BootSector& b) { b.rootEntryCount = 220; }, standard, 14, 112},
        {"FATs too short for the clusters", [](BootSector& b) { b.sectorsPerFat = 1; }, standard, 14, 112},
        {"more sectors than the image", [](BootSector& b) { b.totalSectors16 = 2880, b.sectorsPerFat = 5; }, standard,
         14, 112},
        {"more sectors than the image in the 32-bit field",
         [](BootSector& b) { b.totalSectors16 = 0, b.totalSectors32 = 2880, b.sectorsPerFat = 5; }, standard, 14, 112},
        {"media byte below 0xF0, the FAT's too", [](BootSector& b) { b.media = b.fatMedia = 0xE5; }, Layout::None, 0,
         0},
        {"media byte not the FAT's", [](BootSector& b) { b.media = 0xF8; }, standard, 14, 112},
        {"FAT's media byte not the format's", [](BootSector& b) { b.fatMedia = 0xF0; }, Layout::None, 0, 0},
        {"no block, 360K", noBlock(368640, 0xFD), standard, 12, 112},
        {"no block, 720K", noBlock(737280, 0xF9), standard, 14, 112},
        {"no block, 1.2M", noBlock(1228800, 0xF9), standard, 29, 224},
        {"no block, 1.44M", noBlock(1474560, 0xF0), standard, 33, 224},
        {"no block, 2.88M", noBlock(2949120, 0xF0), standard, 34, 240},
        {"no block, 720K, another media byte", noBlock(737280, 0xF0), Layout::None, 0, 0},
    };
    for (const auto& bootCase : cases) {
        // Starts from the defaults for every case, so no change carries over.
        BootSector boot;
        bootCase.change(boot);
        // The same image grown to a size that no standard floppy has.
        for (std::size_t grown : {0, 4096}) {
            SCOPED_TRACE(std::string(bootCase.what) + (grown == 0 ? "" : ", grown"));
            BootSector sized = boot;
            sized.imageSize += grown;
            // Growing takes the fallback away: 737280 + 4096 bytes is no floppy size, so a case
            // that relied on the standard layout must now be refused. A plausible block still
            // mounts, since the image may be larger than the block says.
            const Layout layout = grown != 0 && bootCase.layout == standard ? Layout::None : bootCase.layout;
            const SystemError mounted = mountVolume(imageWith(sized), volume);
            EXPECT_EQ(mounted, layout == Layout::None ? SystemError::UnknownMedium : SystemError::None);
            // A refused image has no geometry worth checking, and a mount that failed against
            // expectation was already reported above.
            if (layout == Layout::None || mounted != SystemError::None) continue;
            EXPECT_EQ(volume.geometry.dataStart, bootCase.dataSector * 512);
            EXPECT_EQ(volume.geometry.rootEntryCount, bootCase.rootEntries);
            EXPECT_FALSE(volume.damaged);
        }
    }
}

TEST_F(FatVolumeTest, ListsTheEntriesInTheirOrderWithTheirAttributes) {
    ASSERT_EQ(runTool("mformat -C -f 720 -v DEMODISK -i " + quoted(image.string()) + " ::").exitStatus, 0);
    copyIntoImage(image, "SETUP.S01", "a");
    copyIntoImage(image, "GONE.S01", "b");
    ASSERT_EQ(runTool("mmd -i " + quoted(image.string()) + " ::SUB").exitStatus, 0);
    copyIntoImage(image, "A long name.o01", "c");
    copyIntoImage(image, "SECRET.S01", "d");
    copyIntoImage(image, "SUB/INNER.S01", "e");
    ASSERT_EQ(runTool("mattrib +h -i " + quoted(image.string()) + " ::SECRET.S01").exitStatus, 0);
    // Deleted only after the other files were copied, so that its slot stays as a gap in the
    // middle of the folder and no later copy can take it. The listing must step over it.
    ASSERT_EQ(runTool("mdel -i " + quoted(image.string()) + " ::GONE.S01").exitStatus, 0);
    mount();
    // The volume label is listed like any entry, told apart by attribute 0x08. The long name shows
    // only as its short alias, without its long-name slots, and 0x22 is archive (0x20) plus hidden
    // (0x02).
    const std::vector<std::pair<std::string, unsigned>> root{
        {"DEMODISK", 0x08}, {"SETUP.S01", 0x20}, {"SUB", 0x10}, {"ALONGN~1.O01", 0x20}, {"SECRET.S01", 0x22}};
    EXPECT_EQ(entriesOf(0), root);
    // A subfolder's own two entries are listed as well, so callers that count files must allow for
    // them.
    const std::vector<std::pair<std::string, unsigned>> sub{{".", 0x10}, {"..", 0x10}, {"INNER.S01", 0x20}};
    EXPECT_EQ(entriesOf(find("SUB").firstCluster), sub);
}

TEST_F(FatVolumeTest, FindsPathsWithoutRegardToCase) {
    ASSERT_EQ(runTool("mformat -C -f 720 -v DEMODISK -i " + quoted(image.string()) + " ::").exitStatus, 0);
    copyIntoImage(image, "SETUP.S01", "setup");
    copyIntoImage(image, "SUB/INNER.S01", "inner");
    mount();
    struct Lookup {
        std::string path;
        SystemError error;
        std::string name;
    };
    // The edges: an empty path is the root folder with an empty name, `..` works inside SUB but is
    // not found in the root, the volume label is listed but cannot be opened by name, and going on
    // below a file is NotAFolder where a missing folder is NotFound.
    const std::vector<Lookup> lookups{
        {"SETUP.S01", SystemError::None, "SETUP.S01"},   {"setup.s01", SystemError::None, "SETUP.S01"},
        {"\\SETUP.S01", SystemError::None, "SETUP.S01"}, {"sub\\inner.s01", SystemError::None, "INNER.S01"},
        {"SUB/INNER.S01", SystemError::None, "INNER.S01"}, {"SUB\\..\\SETUP.S01", SystemError::None, "SETUP.S01"},
        {"SUB", SystemError::None, "SUB"},               {"", SystemError::None, ""},
        {"SETUP.S02", SystemError::NotFound, ""},        {"DEMODISK", SystemError::NotFound, ""},
        {"SETUP.S01\\X", SystemError::NotAFolder, ""},   {"..", SystemError::NotFound, ""},
        {"NO\\SETUP.S01", SystemError::NotFound, ""},
    };
    for (const auto& lookup : lookups) {
        FatEntry entry;
        EXPECT_EQ(findPath(volume, lookup.path, entry), lookup.error) << lookup.path;
        // The name comes back as stored, in capitals, however the path was typed. After an error
        // the entry is not looked at.
        if (lookup.error == SystemError::None) {
            EXPECT_EQ(entry.name, lookup.name) << lookup.path;
        }
    }
}

TEST_F(FatVolumeTest, ReadsAtAnyOffsetThroughAFragmentedChain) {
    formatFloppy(image, 720);  // clusters of 1024 bytes
    copyIntoImage(image, "FIRST", patternBytes(2500, 3));
    copyIntoImage(image, "SECOND", "x");
    // Leaves a hole of three clusters in front of SECOND. The 9000 bytes copied next need nine, so
    // they can be split around it.
    ASSERT_EQ(runTool("mdel -i " + quoted(image.string()) + " ::FIRST").exitStatus, 0);
    const std::string content = patternBytes(9000, 4);
    copyIntoImage(image, "SPLIT.V01", content);
    mount();
    const FatEntry file = find("SPLIT.V01");
    std::vector<std::uint32_t> chain;
    ASSERT_EQ(followChain(volume, file.firstCluster, chain), SystemError::None);
    // Makes sure the chain really jumps somewhere; with consecutive clusters the reads below would
    // prove nothing about following it.
    ASSERT_NE(std::adjacent_find(chain.begin(), chain.end(), [](auto a, auto b) { return b != a + 1; }), chain.end());
    for (auto [offset, count] : std::vector<std::pair<std::size_t, std::size_t>>{
             {0, 1}, {1023, 2}, {2047, 1500}, {8999, 5}, {100, 9000}, {9000, 1}, {20000, 3}}) {
        std::string bytes(count, '\0');
        // Preset to a wrong value, so a read that forgets to set it is caught. At offset 9000 it
        // must become 0, or the substr below would not be empty.
        std::size_t got = 99;
        ASSERT_EQ(readFatFile(volume, file, offset, bytes.data(), count, got), SystemError::None);
        // The check keeps substr from throwing for an offset past the end, such as 20000. A read
        // that starts inside the file is cut at its end: {8999, 5} gives one byte.
        const std::string expected = offset < content.size() ? content.substr(offset, count) : std::string{};
        EXPECT_EQ(bytes.substr(0, got), expected) << offset << "+" << count;
    }
}

TEST_F(FatVolumeTest, WrittenFilesComeBackByMcopyAndPassFsck) {
    formatFloppy(image, 720);
    copyIntoImage(image, "OLD.S01", patternBytes(3000, 5));
    copyIntoImage(image, "KEEP.S01", "keep");
    ASSERT_EQ(runTool("mmd -i " + quoted(image.string()) + " ::SUB").exitStatus, 0);
    ASSERT_EQ(runTool("mdel -i " + quoted(image.string()) + " ::OLD.S01").exitStatus, 0);
    mount();
    // Taken before anything is created. The search starts at 2 because the first two FAT entries
    // belong to no cluster.
    const std::uint32_t lowestFree = [&] {
        std::uint32_t cluster = 2;
        while (readFatEntry(volume, cluster) != 0) ++cluster;
        return cluster;
    }();
    // 4321 bytes need five clusters, more than the three that OLD.S01 gave up, so the new chain
    // cannot fit in that hole alone.
    const FatEntry written = createWith(0, "new.o01", patternBytes(4321, 6));
    EXPECT_EQ(written.firstCluster, lowestFree);
    EXPECT_EQ(written.name, "NEW.O01");
    createWith(find("SUB").firstCluster, "INNER.O01", patternBytes(10, 7));
    createWith(0, "EMPTY", "");
    FatEntry gap;
    ASSERT_EQ(createEntry(volume, 0, "GAP", 0x20, someStamp, gap), SystemError::None);
    // Starts 2000 bytes into an empty file. The skipped part must read back as zeros, not as
    // whatever the clusters held before.
    ASSERT_EQ(writeFatFile(volume, gap, 2000, "end", 3), SystemError::None);
    expectFatCopiesEqual();
    save();
    EXPECT_EQ(fsckComplaints(image), "");
    EXPECT_EQ(copyOutOfImage(image, "NEW.O01"), patternBytes(4321, 6));
    EXPECT_EQ(copyOutOfImage(image, "SUB/INNER.O01"), patternBytes(10, 7));
    EXPECT_EQ(copyOutOfImage(image, "EMPTY"), "");
    EXPECT_EQ(copyOutOfImage(image, "GAP"), std::string(2000, '\0') + "end");
    EXPECT_EQ(copyOutOfImage(image, "KEEP.S01"), "keep");
    EXPECT_EQ(freeBytes(volume), freeBytesByMdir(image));
    const auto listing = runTool("mdir -i " + quoted(image.string()) + " ::").output;
    // Only the stamp passed to createEntry can put this date into the listing.
    EXPECT_NE(listing.find("2026-12-24  22:30"), std::string::npos) << listing;

    FatEntry taken;
    // Names are compared without regard to case, so this one is NEW.O01 again.
    EXPECT_EQ(createEntry(volume, 0, "New.O01", 0x20, someStamp, taken), SystemError::Exists);
    // Empty, eleven letters without an extension, two dots, a wildcard and a leading blank: a name
    // that does not fit 8.3 gets the same error whatever is wrong with it.
    for (const char* bad : {"", "TOOLONGNAME", "A.B.C", "BAD*", " LEAD"}) {
        EXPECT_EQ(createEntry(volume, 0, bad, 0x20, someStamp, taken), SystemError::NameTooLong) << bad;
    }
}

TEST_F(FatVolumeTest, RemovingAFileAlsoRemovesItsLongName) {
    formatFloppy(image, 720);
    copyIntoImage(image, "A rather long name.o01", patternBytes(2000, 8));
    copyIntoImage(image, "KEEP.S01", "keep");
    mount();
    const auto freeBefore = freeBytes(volume);
    ASSERT_EQ(removeEntry(volume, find("arathe~1.o01")), SystemError::None);
    // The 2000 bytes took two clusters of 1024, and both come back.
    EXPECT_EQ(freeBytes(volume), freeBefore + 2048);
    expectFatCopiesEqual();
    save();
    EXPECT_EQ(fsckComplaints(image), "");
    const auto listing = runTool("mdir -i " + quoted(image.string()) + " ::").output;
    // mdir prints long names too, so a long-name slot left behind could show here.
    EXPECT_EQ(listing.find("long"), std::string::npos) << listing;
    EXPECT_EQ(copyOutOfImage(image, "KEEP.S01"), "keep");
    // The root folder has no slot of its own to delete and is refused as a folder.
    EXPECT_EQ(removeEntry(volume, rootFolderEntry()), SystemError::IsAFolder);
}

// A rollback puts back only the blocks marked written, as they were before:
// every byte that a change writes must lie in one of them.
TEST_F(FatVolumeTest, EveryByteAChangeWritesLiesInABlockMarkedWritten) {
    formatFloppy(image, 720);
    copyIntoImage(image, "A rather long name.o01", patternBytes(3000, 22));
    copyIntoImage(image, "KEEP.S01", patternBytes(5000, 23));
    ASSERT_EQ(runTool("mmd -i " + quoted(image.string()) + " ::SUB").exitStatus, 0);
    struct Change {
        const char* what;
        std::function<void()> make;
    };
    const std::vector<Change> changes{
        {"a file made and written", [&] { createWith(0, "NEW.O01", patternBytes(5000, 24)); }},
        {"a file grown past a gap",
         [&] {
             // The file grows from 5000 to 7001 bytes, from five clusters to seven, so this
             // touches the FATs, the gap, the data and the folder entry.
             FatEntry file = find("KEEP.S01");
             EXPECT_EQ(writeFatFile(volume, file, 7000, "x", 1), SystemError::None);
         }},
        {"a file cut short",
         [&] {
             // Goes from five clusters to one, which frees four in both FATs and rewrites the
             // entry.
             FatEntry file = find("KEEP.S01");
             EXPECT_EQ(truncateFatFile(volume, file, 100), SystemError::None);
         }},
        {"a file with a long name removed",
         [&] { EXPECT_EQ(removeEntry(volume, find("ARATHE~1.O01")), SystemError::None); }},
        {"a file with a long name renamed",
         [&] {
             FatEntry file = find("ARATHE~1.O01");
             EXPECT_EQ(renameEntry(volume, file, "SHORT.O01", attributeArchive), SystemError::None);
         }},
        {"a folder grown by a cluster",
         [&] {
             // With `.` and `..` that makes 42 entries, while a cluster holds 32, so the folder
             // has to take a second one.
             for (int i = 0; i < 40; ++i) createWith(find("SUB").firstCluster, numberedName(i, ".S01"), "x");
         }},
    };
    for (const auto& change : changes) {
        SCOPED_TRACE(change.what);
        // None of the changes is saved to the file, so every row begins with the same bytes.
        mount();
        const auto before = volume.image;
        change.make();
        // A change that did nothing would pass every check below.
        ASSERT_FALSE(volume.image == before);
        const auto& marked = volume.written.marked;
        std::size_t unmarked = 0;
        for (std::size_t at = 0; at < before.size(); ++at) {
            const std::size_t block = at / writtenBlockBytes;
            // `marked` may be shorter than the image; a changed byte in a block beyond its end
            // counts as unmarked.
            if (volume.image[at] != before[at] && (block >= marked.size() || !marked[block])) ++unmarked;
        }
        EXPECT_EQ(unmarked, 0u);
        // One kept block for each mark: none is kept twice and none is marked without its old
        // bytes.
        EXPECT_EQ(static_cast<std::size_t>(std::count(marked.begin(), marked.end(), true)), volume.written.blocks.size());
        // Gives the old image without undoing anything, so it has to be asked before the restore
        // on the next line, which also empties the list of blocks.
        EXPECT_TRUE(imageBeforeWrites(volume) == before);
        restoreWrittenBlocks(volume);
        EXPECT_TRUE(volume.image == before);
        EXPECT_TRUE(volume.written.blocks.empty());
    }
}

TEST_F(FatVolumeTest, ASafeReplaceIsARenameOfAHiddenEntry) {
    formatFloppy(image, 720);
    copyIntoImage(image, "Voice group.o01", patternBytes(3000, 9));
    mount();
    FatEntry temporary = createWith(0, "TX2V0001.TMP", patternBytes(1500, 10), 0x22);
    const auto entries = entriesOf(0);
    EXPECT_EQ(std::count_if(entries.begin(), entries.end(), [](auto& e) { return e.second == 0x22; }), 1);
    FatEntry target = find("VOICEG~1.O01");
    // A rename does not overwrite, so a replace has to remove the target first. The refusal leaves
    // `temporary` usable for the second try below.
    EXPECT_EQ(renameEntry(volume, temporary, "VOICEG~1.O01", 0x20), SystemError::Exists);
    ASSERT_EQ(removeEntry(volume, target), SystemError::None);
    // The new attributes drop the hidden bit in the same step as the name changes; the name is
    // stored in capitals.
    ASSERT_EQ(renameEntry(volume, temporary, "voiceg~1.o01", 0x20), SystemError::None);
    const std::vector<std::pair<std::string, unsigned>> root{{"VOICEG~1.O01", 0x20}};
    EXPECT_EQ(entriesOf(0), root);
    save();
    EXPECT_EQ(fsckComplaints(image), "");
    EXPECT_EQ(copyOutOfImage(image, "VOICEG~1.O01"), patternBytes(1500, 10));
    EXPECT_EQ(freeBytes(volume), freeBytesByMdir(image));
}

TEST_F(FatVolumeTest, ASubFolderGrowsByAZeroedCluster) {
    formatFloppy(image, 720);  // 32 entries to a cluster
    ASSERT_EQ(runTool("mmd -i " + quoted(image.string()) + " ::SUB").exitStatus, 0);
    mount();
    const std::uint32_t sub = find("SUB").firstCluster;
    // Leftovers where the folder will grow must not show up as entries.
    std::fill_n(volume.image.begin() + static_cast<std::ptrdiff_t>(clusterOffset(volume, sub + 1)), 1024,
                std::uint8_t{'Q'});
    // 40 files and the two own entries need 42 slots, ten more than one cluster has.
    for (int i = 0; i < 40; ++i) createWith(sub, numberedName(i, ".S01"), std::to_string(i));
    std::vector<std::uint32_t> chain;
    ASSERT_EQ(followChain(volume, sub, chain), SystemError::None);
    EXPECT_EQ(chain.size(), 2u);
    // The 40 files plus `.` and `..`. Any of the leftover bytes taken for an entry would make it
    // more.
    EXPECT_EQ(entriesOf(sub).size(), 42u);
    save();
    EXPECT_EQ(fsckComplaints(image), "");
    EXPECT_EQ(copyOutOfImage(image, "SUB/F39.S01"), "39");
}

TEST_F(FatVolumeTest, AFullRootFolderHasNoSpace) {
    formatFloppy(image, 360);  // 112 root entries
    copyIntoImage(image, "A name.o01", "x");  // a long-name entry and its short one
    mount();
    int created = 0;
    FatEntry file;
    SystemError error = SystemError::None;
    // Ends at the first refusal, whatever it is; the line after the loop checks that it is the
    // right one. A root folder has a fixed size and cannot grow by a cluster as a subfolder does.
    while ((error = createEntry(volume, 0, numberedName(created), 0x20, someStamp, file)) ==
           SystemError::None) {
        ++created;
    }
    EXPECT_EQ(error, SystemError::NoSpace);
    // 112 slots less the two that the long-named file takes.
    EXPECT_EQ(created, 110);
    save();
    EXPECT_EQ(fsckComplaints(image), "");
}

TEST_F(FatVolumeTest, AWriteBeyondTheFreeSpaceChangesNothing) {
    formatFloppy(image, 360);
    mount();
    FatEntry file = createWith(0, "BIG.O01", patternBytes(1000, 11));
    const auto before = volume.image;
    // The file's 1000 bytes leave 24 unused in its 1024-byte cluster. This write needs 1001 bytes
    // more than those 24 and the free space together, so it is one cluster too many.
    const std::string tooMuch = patternBytes(static_cast<std::size_t>(freeBytes(volume)) + 1025, 12);
    EXPECT_EQ(writeFatFile(volume, file, 1000, tooMuch.data(), tooMuch.size()), SystemError::NoSpace);
    // Nothing may be written before the refusal, not even into the 24 spare bytes.
    EXPECT_TRUE(volume.image == before);
    // Fills those 24 bytes and every free cluster to the last byte, so the limit is tested from
    // both sides.
    const std::string exactly = patternBytes(static_cast<std::size_t>(freeBytes(volume)) + 24, 13);
    EXPECT_EQ(writeFatFile(volume, file, 1000, exactly.data(), exactly.size()), SystemError::None);
    EXPECT_EQ(freeBytes(volume), 0);
    FatEntry more;
    // An empty file in the root takes only a slot, so it can be made on a full disk; its first
    // byte then needs a cluster and fails.
    EXPECT_EQ(createEntry(volume, 0, "MORE", 0x20, someStamp, more), SystemError::None);
    EXPECT_EQ(writeFatFile(volume, more, 0, "x", 1), SystemError::NoSpace);
    save();
    EXPECT_EQ(fsckComplaints(image), "");
}

TEST_F(FatVolumeTest, TruncatingFreesTheClustersNoLongerNeeded) {
    formatFloppy(image, 720);
    copyIntoImage(image, "CUT.O01", patternBytes(5000, 14));
    copyIntoImage(image, "ZERO.O01", patternBytes(3000, 15));
    mount();
    FatEntry cut = find("CUT.O01");
    FatEntry zero = find("ZERO.O01");
    // 1500 bytes keep two of the five clusters.
    ASSERT_EQ(truncateFatFile(volume, cut, 1500), SystemError::None);
    ASSERT_EQ(truncateFatFile(volume, zero, 0), SystemError::None);
    // A file cut to nothing names no cluster at all, as a newly made empty one does.
    EXPECT_EQ(zero.firstCluster, 0u);
    // A length above the present 1500 bytes is no error and changes nothing, as the copy taken out
    // below shows.
    ASSERT_EQ(truncateFatFile(volume, cut, 4000), SystemError::None);  // never longer
    save();
    EXPECT_EQ(fsckComplaints(image), "");
    EXPECT_EQ(copyOutOfImage(image, "CUT.O01"), patternBytes(5000, 14).substr(0, 1500));
    EXPECT_EQ(copyOutOfImage(image, "ZERO.O01"), "");
    EXPECT_EQ(freeBytes(volume), freeBytesByMdir(image));
}

namespace {

// `apply` gets the entries as they were before the damage: their slots tell where to patch, their
// first clusters which chain.
struct Damage {
    const char* what;
    std::function<void(FatVolume&, const FatEntry& file, const FatEntry& sub)> apply;
};

void putFat(FatVolume& volume, std::uint32_t cluster, std::uint32_t value) { writeFatEntry(volume, cluster, value); }

// `slot` is the entry's byte offset in the image. Patching the bytes directly allows numbers the
// engine would not store, such as 1 or 4000.
void putEntryCluster(FatVolume& volume, std::size_t slot, std::uint32_t cluster) {
    volume.image[slot + 26] = cluster & 0xFF;
    volume.image[slot + 27] = static_cast<std::uint8_t>(cluster >> 8);
}

}  // namespace

TEST_F(FatVolumeTest, DamageIsADeviceFaultNeverACrash) {
    formatFloppy(image, 720);
    copyIntoImage(image, "FILE.S01", patternBytes(3000, 16));  // clusters 2, 3, 4
    copyIntoImage(image, "SUB/DEEP/X.S01", "x");
    // The first five rows hit FILE.S01, the last three a folder on the way to X.S01. The wrong
    // size changes only its second byte: 3000 (0x0BB8) becomes 0x20B8, which is 8376 bytes on a
    // chain of 3072.
    const std::vector<Damage> damages{
        {"chain that loops", [](FatVolume& v, const FatEntry& f, auto&) { putFat(v, f.firstCluster + 2, f.firstCluster); }},
        {"chain that leaves the disk", [](FatVolume& v, const FatEntry& f, auto&) { putFat(v, f.firstCluster + 1, 3000); }},
        {"chain through a free cluster", [](FatVolume& v, const FatEntry& f, auto&) { putFat(v, f.firstCluster + 1, 0); }},
        {"first cluster out of range", [](FatVolume& v, const FatEntry& f, auto&) { putEntryCluster(v, f.slot, 1); }},
        {"size beyond its chain",
         [](FatVolume& v, const FatEntry& f, auto&) { v.image[f.slot + 29] = 0x20; }},
        {"folder that holds itself",
         [](FatVolume& v, auto&, const FatEntry& sub) {
             // Has to be looked up before its cluster is patched to lead back into SUB.
             FatEntry deep;
             ASSERT_EQ(findInFolder(v, sub.firstCluster, "DEEP", deep), SystemError::None);
             putEntryCluster(v, deep.slot, sub.firstCluster);
         }},
        {"folder that holds the root", [](FatVolume& v, auto&, const FatEntry& sub) { putEntryCluster(v, sub.slot, 0); }},
        {"folder chain out of range", [](FatVolume& v, auto&, const FatEntry& sub) { putEntryCluster(v, sub.slot, 4000); }},
    };
    for (const auto& damage : damages) {
        mount();
        const FatEntry file = find("FILE.S01");
        const FatEntry sub = find("SUB");
        damage.apply(volume, file, sub);
        // Read again from its slot, because `file` is a copy from before the damage.
        const FatEntry damaged = readEntry(volume, 0, file.slot);
        // Tells the two kinds of row apart by what changed: the entry's first cluster or size, or
        // a link in its chain 2, 3, 4. If all are as before, the damage is in a folder.
        const bool fileDamaged = damaged.firstCluster != file.firstCluster || damaged.size != file.size ||
                                 readFatEntry(volume, file.firstCluster + 1) != file.firstCluster + 2 ||
                                 readFatEntry(volume, file.firstCluster + 2) != endOfChain(volume);
        if (fileDamaged) {
            FatEntry copy = damaged;
            char buffer[16];
            std::size_t got = 0;
            // Sixteen bytes would fit in the first cluster, yet a chain that breaks later or is
            // too short for the size already fails the read.
            EXPECT_EQ(readFatFile(volume, copy, 0, buffer, sizeof buffer, got), SystemError::DeviceFault) << damage.what;
            EXPECT_EQ(writeFatFile(volume, copy, 0, "x", 1), SystemError::DeviceFault) << damage.what;
            EXPECT_EQ(truncateFatFile(volume, copy, 0), SystemError::DeviceFault) << damage.what;
            // A wrong size leaves a chain that can still be freed.
            const bool sizeOnly = damaged.size != file.size;
            EXPECT_EQ(removeEntry(volume, copy), sizeOnly ? SystemError::None : SystemError::DeviceFault)
                << damage.what;
        } else {
            FatEntry entry;
            // Where DEEP leads back into SUB there is no X.S01 to find, but the answer must be the
            // fault and not NotFound.
            EXPECT_EQ(findPath(volume, "SUB\\DEEP\\X.S01", entry), SystemError::DeviceFault) << damage.what;
        }
    }
}

TEST_F(FatVolumeTest, FormattedFloppiesPassFsckAndMdirReadsWhatWasWritten) {
    for (std::size_t size : {368640u, 737280u, 1228800u, 1474560u, 2949120u}) {
        // The engine formats these images itself, so here the tools judge its boot sector and FATs
        // as well as its writes.
        ASSERT_EQ(mountVolume(formatFloppyImage(size), volume), SystemError::None) << size;
        createWith(0, "SETUP.S01", patternBytes(2000, 17));
        save();
        EXPECT_EQ(fsckComplaints(image), "") << size;
        EXPECT_EQ(copyOutOfImage(image, "SETUP.S01"), patternBytes(2000, 17)) << size;
        EXPECT_EQ(freeBytes(volume), freeBytesByMdir(image)) << size;
        // Without its boot sector the same image is still the same floppy.
        auto bytes = volume.image;
        std::fill_n(bytes.begin(), 512, std::uint8_t{0});
        FatVolume guessed;
        ASSERT_EQ(mountVolume(bytes, guessed), SystemError::None) << size;
        // The layout guessed from size and media byte must be the one the formatted boot sector
        // states, or the files would be looked for in the wrong place.
        EXPECT_EQ(guessed.geometry.dataStart, volume.geometry.dataStart) << size;
        EXPECT_EQ(guessed.geometry.clusterCount, volume.geometry.clusterCount) << size;
    }
    // A size that no standard floppy has gives an empty image, not an error code.
    EXPECT_TRUE(formatFloppyImage(1000000).empty());
}

TEST_F(FatVolumeTest, ANewEntryNeverSitsBehindTheLongNameOfADeletedFile) {
    formatFloppy(image, 720);
    copyIntoImage(image, "A rather long name.o01", patternBytes(2000, 18));
    copyIntoImage(image, "SUB/Another long name.o01", patternBytes(100, 19));
    copyIntoImage(image, "KEEP.S01", "keep");
    mount();
    // Deleted the DOS way: the short entry marked and its chain freed, the long-name entries left.
    for (const char* path : {"ARATHE~1.O01", "SUB\\ANOTHE~1.O01"}) {
        const FatEntry old = find(path);
        std::vector<std::uint32_t> chain;
        // The chain has to be read while its links still stand; freeing the clusters clears them.
        ASSERT_EQ(followChain(volume, old.firstCluster, chain), SystemError::None);
        freeClusters(volume, chain);
        volume.image[old.slot] = 0xE5;
    }
    save();
    ASSERT_NE(fsckComplaints(image), "");  // the left long names are a fault to fsck too
    mount();
    // One new file in each folder that has leftovers, since the root and a subfolder are stored
    // differently.
    createWith(0, "NEW.S01", patternBytes(10, 20));
    createWith(find("SUB").firstCluster, "NEW.S01", patternBytes(10, 21));
    save();
    EXPECT_EQ(fsckComplaints(image), "");
    const auto listing = runTool("mdir -i " + quoted(image.string()) + " ::").output +
                         runTool("mdir -i " + quoted(image.string()) + " ::SUB").output;
    // Both deleted names contain this word, and the listing covers both folders.
    EXPECT_EQ(listing.find("long"), std::string::npos) << listing;
    EXPECT_EQ(copyOutOfImage(image, "NEW.S01"), patternBytes(10, 20));
    EXPECT_EQ(copyOutOfImage(image, "SUB/NEW.S01"), patternBytes(10, 21));
    EXPECT_EQ(copyOutOfImage(image, "KEEP.S01"), "keep");
}

TEST_F(FatVolumeTest, DeviceNamesAreRefusedForNewEntriesAndExistingOnesStayFiles) {
    formatFloppy(image, 720);
    // mcopy itself gives a device name a long name: the short name is patched in.
    copyIntoImage(image, "XON.S01", "a file here");
    mount();
    // Turns the stored XON into CON, making a file that the engine itself would refuse to create.
    volume.image[find("XON.S01").slot] = 'C';
    const auto before = volume.image;
    FatEntry file;
    // Case and extension make no difference: NUL.S01 is refused just as CON is.
    for (std::string name : {"CON", "nul.s01", "Aux", "PRN.O01", "COM1", "lpt9.txt", "Com5.o01"}) {
        EXPECT_EQ(createEntry(volume, 0, name, 0x20, someStamp, file), SystemError::NotPermitted) << name;
        // Found anew for each name, which also shows that an existing file with a device name can
        // still be opened; only the new name of a rename is checked.
        FatEntry existing = find("CON.S01");
        EXPECT_EQ(renameEntry(volume, existing, name, 0x20), SystemError::NotPermitted) << name;
    }
    EXPECT_TRUE(volume.image == before);
    // Near misses that must pass: a longer name, two digits, the digit 0, and CO.N, where only the
    // part before the dot counts.
    for (std::string name : {"CONS.S01", "COM10", "LPT0", "NULL.O01", "CO.N"}) {
        EXPECT_EQ(createEntry(volume, 0, name, 0x20, someStamp, file), SystemError::None) << name;
    }
    EXPECT_EQ(readAll(find("con.s01")), "a file here");
    const auto entries = entriesOf(0);
    EXPECT_EQ(entries.front().first, "CON.S01");
}

TEST_F(FatVolumeTest, WhatLiesAfterTheEndOfAFolderNeverSurfaces) {
    formatFloppy(image, 720);
    copyIntoImage(image, "ONE.S01", "one");
    mount();
    // Leftovers after the end mark: a slot that would pass for a folder off the disk.
    const std::size_t end = volume.geometry.rootStart + 2 * 32;
    // Slot 0 holds ONE.S01 and slot 1 is the end mark, so these 64 bytes fill slots 2 and 3.
    std::fill_n(volume.image.begin() + static_cast<std::ptrdiff_t>(end), 64, std::uint8_t{0xFF});
    // Takes the slot of the end mark, so the end has to be set again in the next slot, over the
    // leftovers; THREE.S01 then does the same one slot further on.
    createWith(0, "TWO.S01", "two");
    createWith(0, "THREE.S01", "three");
    const std::vector<std::pair<std::string, unsigned>> root{
        {"ONE.S01", 0x20}, {"TWO.S01", 0x20}, {"THREE.S01", 0x20}};
    EXPECT_EQ(entriesOf(0), root);
    // The walk has to stop at the end mark too, or it would take the leftovers for a folder with
    // an impossible cluster.
    EXPECT_FALSE(isDamagedVolume(volume));
    save();
    EXPECT_EQ(fsckComplaints(image), "");
}
