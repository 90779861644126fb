// FAT12 packs two entries into three bytes; FAT16 stores each in two.
#include "fat/fat_table.h"

#include <algorithm>

namespace {

// Cluster numbers start at 2, so 2847 clusters give the numbers 2 to 2848. The marks for free (0)
// and bad (0xFF7, or 0xFFF7 on FAT16) fall outside the range, which is how followChain catches
// them.
bool isDataCluster(const FatVolume& volume, std::uint32_t cluster) {
    return cluster >= 2 && cluster <= volume.geometry.clusterCount + 1;
}

// A chain may end in any value from here up, not only in the one endOfChain writes.
std::uint32_t firstEndMark(const FatVolume& volume) { return volume.geometry.fatBits == 12 ? 0xFF8 : 0xFFF8; }

}  // namespace

std::uint32_t readFatEntry(const FatVolume& volume, std::uint32_t cluster) {
    const auto& g = volume.geometry;
    const std::uint8_t* fat = volume.image.data() + g.fatStart;
    if (g.fatBits == 16) return fat[2 * cluster] | (fat[2 * cluster + 1] << 8);
    // A FAT12 entry starts at one and a half times its number. Clusters 4 and 5 start at bytes 6
    // and 7 and share byte 7: 4 takes the low 12 bits of its pair, 5 the high 12.
    const std::size_t at = cluster + cluster / 2;
    const std::uint32_t pair = fat[at] | (fat[at + 1] << 8);
    return cluster % 2 == 0 ? pair & 0xFFF : pair >> 4;
}

void writeFatEntry(FatVolume& volume, std::uint32_t cluster, std::uint32_t value) {
    const auto& g = volume.geometry;
    for (std::uint32_t copy = 0; copy < g.fatCount; ++copy) {
        const std::size_t fatAt = g.fatStart + copy * g.fatBytes;
        if (g.fatBits == 16) {
            // Stepping back from the marked bytes to the start of this FAT copy lets the same
            // indexes serve as in readFatEntry, while only the two bytes of the entry are marked.
            std::uint8_t* fat = writableBytes(volume, fatAt + 2 * cluster, 2) - 2 * cluster;
            fat[2 * cluster] = value & 0xFF;
            fat[2 * cluster + 1] = (value >> 8) & 0xFF;
            continue;
        }
        const std::size_t at = cluster + cluster / 2;
        std::uint8_t* fat = writableBytes(volume, fatAt + at, 2) - at;
        // The byte shared with the neighbour keeps the neighbour's half. Storing 0xABC for cluster
        // 4 sets byte 6 to 0xBC and the low half of byte 7 to 0xA; for cluster 5 it sets the high
        // half of byte 7 to 0xC and byte 8 to 0xAB.
        if (cluster % 2 == 0) {
            fat[at] = value & 0xFF;
            fat[at + 1] = static_cast<std::uint8_t>((fat[at + 1] & 0xF0) | ((value >> 8) & 0x0F));
        } else {
            fat[at] = static_cast<std::uint8_t>((fat[at] & 0x0F) | ((value << 4) & 0xF0));
            fat[at + 1] = (value >> 4) & 0xFF;
        }
    }
}

// Each number is checked before its entry is read, so a corrupt link cannot index past the table.
// On DeviceFault `clusters` still holds the part walked so far.
SystemError followChain(const FatVolume& volume, std::uint32_t first, std::vector<std::uint32_t>& clusters) {
    clusters.clear();
    if (first == 0) return SystemError::None;
    std::uint32_t cluster = first;
    while (true) {
        // A chain longer than the disk has clusters must loop.
        if (!isDataCluster(volume, cluster) || clusters.size() >= volume.geometry.clusterCount) {
            return SystemError::DeviceFault;
        }
        clusters.push_back(cluster);
        const std::uint32_t next = readFatEntry(volume, cluster);
        // Tested before the loop's range check, which would take an end mark for a fault.
        if (next >= firstEndMark(volume)) return SystemError::None;
        cluster = next;
    }
}

// The new cluster is a chain of its own until the caller links it; `cluster` is set only on
// success.
SystemError allocateCluster(FatVolume& volume, std::uint32_t& cluster) {
    const auto& g = volume.geometry;
    for (std::uint32_t candidate = 2; candidate <= g.clusterCount + 1; ++candidate) {
        if (readFatEntry(volume, candidate) != 0) continue;
        writeFatEntry(volume, candidate, endOfChain(volume));
        std::uint8_t* start = writableBytes(volume, clusterOffset(volume, candidate), g.clusterBytes);
        std::fill(start, start + g.clusterBytes, std::uint8_t{0});
        cluster = candidate;
        return SystemError::None;
    }
    return SystemError::NoSpace;
}

// Takes a list because zeroing the entries destroys the links: the chain has to be collected
// first. The data bytes stay as they are.
void freeClusters(FatVolume& volume, const std::vector<std::uint32_t>& clusters) {
    for (std::uint32_t cluster : clusters) writeFatEntry(volume, cluster, 0);
}

std::uint32_t countFreeClusters(const FatVolume& volume) {
    std::uint32_t free = 0;
    for (std::uint32_t cluster = 2; cluster <= volume.geometry.clusterCount + 1; ++cluster) {
        if (readFatEntry(volume, cluster) == 0) ++free;
    }
    return free;
}

bool hasFreeClusters(const FatVolume& volume, std::uint64_t wanted) {
    std::uint64_t free = 0;
    // With `wanted` 0 the loop reads nothing and the answer is true.
    for (std::uint32_t cluster = 2; free < wanted && cluster <= volume.geometry.clusterCount + 1; ++cluster) {
        if (readFatEntry(volume, cluster) == 0) ++free;
    }
    return free >= wanted;
}

std::uint32_t endOfChain(const FatVolume& volume) { return volume.geometry.fatBits == 12 ? 0xFFF : 0xFFFF; }

std::size_t clusterOffset(const FatVolume& volume, std::uint32_t cluster) {
    // A cluster below 2 would wrap the unsigned subtraction. On a 1.44M floppy data starts at
    // 16896, so cluster 5 lies at 16896 + 3 * 512 = 18432.
    return volume.geometry.dataStart + std::size_t{cluster - 2} * volume.geometry.clusterBytes;
}
