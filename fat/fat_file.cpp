// A file's bytes lie in its chain, cluster after cluster; the size in its
// entry says how many of them count.
#include "fat/fat_file.h"

#include <algorithm>
#include <vector>

#include "fat/fat_table.h"

namespace {

// The chain of `file`, checked to hold its size.
SystemError fileChain(const FatVolume& volume, const FatEntry& file, std::vector<std::uint32_t>& clusters) {
    if (auto error = followChain(volume, file.firstCluster, clusters); error != SystemError::None) return error;
    // Callers index the chain by offset without a bounds check, so this test is what keeps their
    // reads and writes inside it. A chain longer than the size needs passes. The product is taken
    // in 64 bits so that it cannot wrap.
    if (std::uint64_t{file.size} > std::uint64_t{clusters.size()} * volume.geometry.clusterBytes) {
        return SystemError::DeviceFault;
    }
    return SystemError::None;
}

// Calls `each(imageOffset, done, piece)` for the pieces of the file's bytes
// [offset, offset + count), one per cluster they touch.
template <typename Each>
void forEachPiece(const FatVolume& volume, const std::vector<std::uint32_t>& clusters, std::uint64_t offset,
                  std::size_t count, Each each) {
    const std::uint32_t clusterBytes = volume.geometry.clusterBytes;
    for (std::size_t done = 0; done < count;) {
        const std::size_t index = static_cast<std::size_t>(offset / clusterBytes);
        const std::size_t within = static_cast<std::size_t>(offset % clusterBytes);
        // Only the first piece can start inside a cluster; later ones start at a cluster's first
        // byte. With 512-byte clusters, offset 1000 and count 600 give pieces of 24, 512 and 64
        // bytes from the chain's clusters 1, 2 and 3, counted from 0.
        const std::size_t piece = std::min<std::size_t>(count - done, clusterBytes - within);
        each(clusterOffset(volume, clusters[index]) + within, done, piece);
        offset += piece;
        done += piece;
    }
}

void copyIn(FatVolume& volume, const std::vector<std::uint32_t>& clusters, std::uint64_t offset, const char* bytes,
            std::size_t count) {
    forEachPiece(volume, clusters, offset, count, [&](std::size_t at, std::size_t done, std::size_t piece) {
        std::copy(bytes + done, bytes + done + piece, writableBytes(volume, at, piece));
    });
}

}  // namespace

SystemError readFatFile(const FatVolume& volume, const FatEntry& file, std::uint64_t offset, char* buffer,
                     std::size_t count, std::size_t& got) {
    got = 0;
    std::vector<std::uint32_t> clusters;
    if (auto error = fileChain(volume, file, clusters); error != SystemError::None) return error;
    readFatFileInChain(volume, file, clusters, offset, buffer, count, got);
    return SystemError::None;
}

SystemError readFatChain(const FatVolume& volume, const FatEntry& file, std::vector<std::uint32_t>& clusters) {
    return fileChain(volume, file, clusters);
}

void readFatFileInChain(const FatVolume& volume, const FatEntry& file, const std::vector<std::uint32_t>& clusters,
                        std::uint64_t offset, char* buffer, std::size_t count, std::size_t& got) {
    got = 0;
    // Leaving here also keeps the unsigned subtraction below from wrapping.
    if (offset >= file.size) return;
    // The entry's size is the limit, not the chain: with size 1000, a read of 512 at 900 gets 100
    // bytes, and what follows in the cluster is not handed out.
    got = static_cast<std::size_t>(std::min<std::uint64_t>(count, file.size - offset));
    forEachPiece(volume, clusters, offset, got, [&](std::size_t at, std::size_t done, std::size_t piece) {
        // Byte to byte of the same type: one block move, not a loop.
        std::copy(volume.image.data() + at, volume.image.data() + at + piece,
                  reinterpret_cast<std::uint8_t*>(buffer) + done);
    });
}

SystemError writeFatFile(FatVolume& volume, FatEntry& file, std::uint64_t offset, const char* bytes,
                      std::size_t count) {
    if (volume.damaged) return SystemError::DeviceFault;
    std::vector<std::uint32_t> clusters;
    if (auto error = fileChain(volume, file, clusters); error != SystemError::None) return error;
    // Writing nothing never grows the file, even at an offset beyond its end.
    if (count == 0) return SystemError::None;
    const std::uint64_t end = offset + count;
    // The entry stores the size in 32 bits; past this test the cast of the new size loses nothing.
    if (end > 0xFFFFFFFFu) return SystemError::TooLarge;
    const std::uint32_t clusterBytes = volume.geometry.clusterBytes;
    // Rounded up: with 512-byte clusters, an end of 1024 needs 2 clusters and 1025 needs 3.
    const std::uint64_t needed = (end + clusterBytes - 1) / clusterBytes;
    // Asked for the whole growth before the first cluster is taken, so a full disk leaves the
    // chain as it was. The first condition also keeps the subtraction from wrapping.
    if (needed > clusters.size() && !hasFreeClusters(volume, needed - clusters.size())) return SystemError::NoSpace;
    while (clusters.size() < needed) {
        std::uint32_t added = 0;
        if (auto error = allocateCluster(volume, added); error != SystemError::None) return error;
        if (clusters.empty()) {
            // An empty file has no cluster to link from: its chain starts in the entry, which
            // reaches the image only with storeEntry below.
            file.firstCluster = added;
        } else {
            writeFatEntry(volume, clusters.back(), added);
        }
        clusters.push_back(added);
    }
    if (offset > file.size) {
        // What lay beyond the old end in its last cluster is left over from before.
        const std::vector<char> zeros(static_cast<std::size_t>(offset - file.size), 0);
        // Must follow the growth above, as the gap may reach into clusters just added: size 100
        // and offset 700 put 600 zeros from byte 100 on.
        copyIn(volume, clusters, file.size, zeros.data(), zeros.size());
    }
    copyIn(volume, clusters, offset, bytes, count);
    // A write inside the file leaves its size alone.
    file.size = static_cast<std::uint32_t>(std::max<std::uint64_t>(file.size, end));
    storeEntry(volume, file);
    return SystemError::None;
}

SystemError truncateFatFile(FatVolume& volume, FatEntry& file, std::uint32_t length) {
    if (volume.damaged) return SystemError::DeviceFault;
    std::vector<std::uint32_t> clusters;
    if (auto error = fileChain(volume, file, clusters); error != SystemError::None) return error;
    // A greater length does not extend the file.
    if (length >= file.size) return SystemError::None;
    const std::uint32_t clusterBytes = volume.geometry.clusterBytes;
    // Below the chain's length or equal to it, since the length is less than a size the chain was
    // checked to hold. With 512-byte clusters, length 600 keeps 2.
    const std::size_t kept = (length + clusterBytes - 1) / clusterBytes;
    freeClusters(volume, std::vector<std::uint32_t>(clusters.begin() + static_cast<std::ptrdiff_t>(kept), clusters.end()));
    if (kept == 0) {
        file.firstCluster = 0;
    } else {
        // The last kept cluster still names the next one, perhaps just freed; without the end mark
        // the chain would run on into it.
        writeFatEntry(volume, clusters[kept - 1], endOfChain(volume));
    }
    file.size = length;
    storeEntry(volume, file);
    return SystemError::None;
}
