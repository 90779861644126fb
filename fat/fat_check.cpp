// Each cluster may belong to one chain only: one mark per cluster finds a
// cross-link, a loop and a folder that holds one above it alike, and bounds
// the walk by the cluster count.
#include "fat/fat_check.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include "fat/fat_table.h"

namespace {

constexpr std::size_t slotBytes = 32;

struct Walk {
    const FatVolume& volume;
    std::vector<bool> owned;
    std::vector<std::uint32_t> folders;  // sub-folders whose entries are still to be walked
};

bool isDataCluster(const FatVolume& volume, std::uint32_t cluster) {
    return cluster >= 2 && cluster <= volume.geometry.clusterCount + 1;
}

// Marks the chain from `first` owned; false when it is broken or meets a
// cluster owned already.
bool takeChain(Walk& walk, std::uint32_t first, std::vector<std::uint32_t>& clusters) {
    clusters.clear();
    const std::uint32_t end = walk.volume.geometry.fatBits == 12 ? 0xFF8 : 0xFFF8;
    for (std::uint32_t cluster = first;;) {
        if (!isDataCluster(walk.volume, cluster) || walk.owned[cluster]) return false;
        const std::uint32_t next = readFatEntry(walk.volume, cluster);
        walk.owned[cluster] = true;
        clusters.push_back(cluster);
        if (next >= end) return true;
        // A free cluster's 0, the bad mark and the reserved values are no
        // data cluster: the chain is broken there.
        cluster = next;
    }
}

// The folder's own entries are the whole names "." and "..", blanks after the
// dots, as the folder functions take them: a name that only starts so is a
// file's, listed and changed like any other.
bool isDotEntry(const std::uint8_t* slot) {
    return std::memcmp(slot, ".          ", 11) == 0 || std::memcmp(slot, "..         ", 11) == 0;
}

bool isSkipped(const std::uint8_t* slot) {
    if (slot[0] == 0xE5) return true;
    // A long name, the volume label (a label that claims to be a folder too is walked as one).
    if ((slot[11] & 0x3F) == 0x0F || (slot[11] & 0x18) == 0x08) return true;
    return isDotEntry(slot);
}

// Walks the `count` entries from byte `at` on, up to the first that starts
// with byte 0, which ends the folder (`ended`): a folder's chain may be long
// where its entries are few.
bool walkEntries(Walk& walk, std::size_t at, std::size_t count, bool& ended) {
    const FatVolume& volume = walk.volume;
    std::vector<std::uint32_t> clusters;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* slot = volume.image.data() + at + i * slotBytes;
        if (slot[0] == 0) {
            ended = true;
            break;
        }
        if (isSkipped(slot)) continue;
        const std::uint32_t first = slot[26] | (slot[27] << 8);
        const std::uint32_t size = slot[28] | (slot[29] << 8) | (slot[30] << 16) | (std::uint32_t{slot[31]} << 24);
        if ((slot[11] & 0x10) != 0) {
            // A folder at cluster 0 is the root: it holds one above it.
            if (!takeChain(walk, first, clusters)) return false;
            walk.folders.push_back(first);
            continue;
        }
        if (first == 0) {
            if (size != 0) return false;
            continue;
        }
        if (!takeChain(walk, first, clusters)) return false;
        if (std::uint64_t{size} > std::uint64_t{clusters.size()} * volume.geometry.clusterBytes) return false;
    }
    return true;
}

}  // namespace

bool isDamagedVolume(const FatVolume& volume) {
    const auto& g = volume.geometry;
    Walk walk{volume, std::vector<bool>(g.clusterCount + 2, false), {}};
    bool ended = false;
    if (!walkEntries(walk, g.rootStart, g.rootEntryCount, ended)) return true;
    std::vector<std::uint32_t> clusters;
    while (!walk.folders.empty()) {
        const std::uint32_t folder = walk.folders.back();
        walk.folders.pop_back();
        // Its chain was owned when its entry was met; followed again for its slots.
        if (followChain(volume, folder, clusters) != SystemError::None) return true;
        ended = false;
        for (std::uint32_t cluster : clusters) {
            if (!walkEntries(walk, clusterOffset(volume, cluster), g.clusterBytes / slotBytes, ended)) return true;
            if (ended) break;
        }
    }
    return false;
}
