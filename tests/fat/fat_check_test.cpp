// The consistency walk at mounting, on images that mformat makes and mcopy
// fills, each patched to show one case; a damaged volume takes no change.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "fat/fat_check.h"
#include "fat/fat_file.h"
#include "fat/fat_folder.h"
#include "fat/fat_table.h"
#include "fat/fat_volume.h"
#include "support/disk_tools.h"
#include "support/program_run.h"

namespace {

// One row of the table: `apply` edits the mounted image in memory, and `damaged` is the verdict
// expected both from a direct check and from a new mount of the edited bytes.
struct Patch {
    const char* what;
    bool damaged;
    std::function<void(FatVolume&)> apply;
};

// A failed lookup is reported but does not stop the test, so the callers below use the slot of an
// entry only where the path is known to exist.
FatEntry entryAt(const FatVolume& volume, const std::string& path) {
    FatEntry entry;
    EXPECT_EQ(findPath(volume, path, entry), SystemError::None) << path;
    return entry;
}

// Bytes 26 and 27 of a directory entry hold the first cluster, low byte first: cluster 100 is
// stored as 0x64, 0x00. Written straight into the image, so the engine gets no chance to refuse
// it.
void putCluster(FatVolume& volume, const std::string& path, std::uint32_t cluster) {
    const FatEntry entry = entryAt(volume, path);
    volume.image[entry.slot + 26] = cluster & 0xFF;
    volume.image[entry.slot + 27] = static_cast<std::uint8_t>(cluster >> 8);
}

// Gives the entry at `path` a stored name of 11 bytes as it is, one that no
// name given to the engine could make.
void putRawName(FatVolume& volume, const std::string& path, const char* name) {
    const FatEntry entry = entryAt(volume, path);
    // Copies exactly 11 bytes, so `name` must be padded: eight for the name, three for the
    // extension, no dot between them.
    std::copy(name, name + 11, volume.image.begin() + static_cast<std::ptrdiff_t>(entry.slot));
}

// Stores the new size alone and leaves the chain as it is, which is how size and chain come to
// disagree.
void putSize(FatVolume& volume, const std::string& path, std::uint32_t size) {
    FatEntry entry = entryAt(volume, path);
    entry.size = size;
    storeEntry(volume, entry);
}

class FatCheckTest : public ::testing::Test {
protected:
    TempDir folder;
    // Built from `folder`, so it must stay declared after it.
    std::filesystem::path image = folder.path / "disk.img";

    // 720K, 1024-byte clusters: LONG.S01 in clusters 2 to 4, ONE.S01 in 5,
    // SUB in 6 with DEEP in 7 and X.S01 in 8, EMPTY.S01 without a cluster.
    void SetUp() override {
        formatFloppy(image, 720);
        // 3000 bytes need three 1024-byte clusters (3072 bytes), which is why 3073 is the first
        // size too long for this chain. The patches name clusters by number, so another order or
        // size of these copies would shift them all.
        copyIntoImage(image, "Long name.s01", patternBytes(3000, 1));
        copyIntoImage(image, "ONE.S01", patternBytes(1000, 2));
        copyIntoImage(image, "SUB/DEEP/X.S01", "x");
        copyIntoImage(image, "EMPTY.S01", "");
    }

    // Damage is no mount error: the mount succeeds and tells it through the volume's `damaged`
    // flag.
    FatVolume mounted(const std::vector<std::uint8_t>& bytes) {
        FatVolume volume;
        EXPECT_EQ(mountVolume(bytes, volume), SystemError::None);
        return volume;
    }
};

}  // namespace

TEST_F(FatCheckTest, TheWalkTellsDamageFromWhatACrashLeaves) {
    const std::vector<Patch> patches{
        {"as made", false, [](FatVolume&) {}},
        {"a cluster in two chains", true, [](FatVolume& v) { putCluster(v, "ONE.S01", 4); }},
        {"a chain that meets itself", true, [](FatVolume& v) { writeFatEntry(v, 4, 3); }},
        {"a cluster of a chain marked free", true, [](FatVolume& v) { writeFatEntry(v, 3, 0); }},
        {"a first cluster marked free", true, [](FatVolume& v) { writeFatEntry(v, 5, 0); }},
        {"a chain off the disk", true, [](FatVolume& v) { writeFatEntry(v, 3, 3000); }},
        {"a chain shorter than the size", true, [](FatVolume& v) { putSize(v, "LONGNA~1.S01", 3073); }},
        {"a size without a chain", true, [](FatVolume& v) { putSize(v, "EMPTY.S01", 1); }},
        {"a folder that holds itself", true, [](FatVolume& v) { putCluster(v, "SUB\\DEEP", 6); }},
        {"a folder that holds the root", true, [](FatVolume& v) { putCluster(v, "SUB", 0); }},
        {"a folder in a file's chain", true, [](FatVolume& v) { putCluster(v, "SUB\\DEEP", 3); }},
        // Only the whole names "." and ".." are the folder's own entries; a
        // file whose name starts like one is a file, listed and changed.
        {"a cluster in two chains, one a file named like .", true,
         [](FatVolume& v) {
             // Cluster 4 is the last of the long file's chain. The cluster is patched before the
             // name, because the entry is found by its old name.
             putCluster(v, "ONE.S01", 4);
             putRawName(v, "ONE.S01", ".       S01");
         }},
        {"a cluster in two chains, one a file named like ..", true,
         [](FatVolume& v) {
             putCluster(v, "ONE.S01", 4);
             putRawName(v, "ONE.S01", "..      S01");
         }},
        {"a lost cluster", false, [](FatVolume& v) { writeFatEntry(v, 100, endOfChain(v)); }},
        {"a chain longer than the size needs", false,
         [](FatVolume& v) {
             // ONE.S01 needs one cluster for its 1000 bytes and now has two, 5 and 100.
             writeFatEntry(v, 5, 100);
             writeFatEntry(v, 100, endOfChain(v));
         }},
        {"a size-0 file with a first cluster", false,
         [](FatVolume& v) {
             putCluster(v, "EMPTY.S01", 100);
             writeFatEntry(v, 100, endOfChain(v));
         }},
        {"a deleted entry that names a used cluster", false,
         [](FatVolume& v) {
             putCluster(v, "ONE.S01", 2);
             // The mark goes on last: once the first byte is 0xE5 the path is no longer found.
             v.image[entryAt(v, "ONE.S01").slot] = 0xE5;
         }},
    };
    const auto made = loadImage(image);
    for (const auto& patch : patches) {
        // A new mount for every row, so no patch adds to an earlier one.
        FatVolume volume = mounted(made);
        patch.apply(volume);
        EXPECT_EQ(isDamagedVolume(volume), patch.damaged) << patch.what;
        EXPECT_EQ(mounted(volume.image).damaged, patch.damaged) << patch.what;
        if (patch.damaged) {
            // The oracle agrees.
            saveImage(image, volume.image);
            // fsck reads the file, so the patched bytes are saved first. Rows expected undamaged
            // are not put to it.
            EXPECT_NE(fsckComplaints(image), "") << patch.what;
        }
    }
}

TEST_F(FatCheckTest, ADamagedVolumeIsReadButNeverChanged) {
    FatVolume volume = mounted(loadImage(image));
    writeFatEntry(volume, 3, 0);  // LONG.S01 broken in the middle
    // Mounted again because it is the mount that sets the flag the changes below are refused by.
    volume = mounted(volume.image);
    ASSERT_TRUE(volume.damaged);
    const auto before = volume.image;
    FatEntry one = entryAt(volume, "ONE.S01");
    std::string bytes(1000, '\0');
    std::size_t got = 0;
    EXPECT_EQ(readFatFile(volume, one, 0, bytes.data(), bytes.size(), got), SystemError::None);
    EXPECT_EQ(bytes, patternBytes(1000, 2));
    // The 1000 bytes asked for all lie in the first cluster, which is intact; the read fails all
    // the same, because the chain breaks further on.
    EXPECT_EQ(readFatFile(volume, entryAt(volume, "LONGNA~1.S01"), 0, bytes.data(), bytes.size(), got),
              SystemError::DeviceFault);
    FatEntry created;
    EXPECT_EQ(createEntry(volume, 0, "NEW.O01", 0x20, DosStamp{}, created), SystemError::DeviceFault);
    // ONE.S01 itself is sound, as the read above shows. Changes to it are refused because the flag
    // covers the whole volume.
    EXPECT_EQ(writeFatFile(volume, one, 0, "x", 1), SystemError::DeviceFault);
    EXPECT_EQ(truncateFatFile(volume, one, 0), SystemError::DeviceFault);
    EXPECT_EQ(renameEntry(volume, one, "TWO.S01", 0x20), SystemError::DeviceFault);
    EXPECT_EQ(removeEntry(volume, one), SystemError::DeviceFault);
    EXPECT_TRUE(volume.image == before);
}
