// Mounting: the geometry comes from the BIOS parameter block when it is
// plausible, else from the image size of a standard floppy; the FAT type
// follows from the cluster count alone, as the type string may lie.
#include "fat/fat_volume.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "fat/fat_check.h"
#include "fat/fat_table.h"

namespace {

std::uint32_t little16(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    return bytes[at] | (bytes[at + 1] << 8);
}

std::uint32_t little32(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    return little16(bytes, at) | (little16(bytes, at + 2) << 16);
}

// Zero needs its own test, as it would pass the bit test; deriveGeometry later divides by values
// checked here.
bool isPowerOfTwo(std::uint32_t value) { return value != 0 && (value & (value - 1)) == 0; }

// Fills the derived fields; false when the numbers do not fit the image.
bool deriveGeometry(FatGeometry& g, std::size_t imageSize) {
    if (g.bytesPerSector < 512 || g.bytesPerSector > 4096 || !isPowerOfTwo(g.bytesPerSector)) return false;
    if (!isPowerOfTwo(g.sectorsPerCluster) || g.sectorsPerCluster > 128) return false;
    if (g.reservedSectors == 0 || g.fatCount == 0 || g.fatCount > 2) return false;
    if (g.rootEntryCount == 0 || g.sectorsPerFat == 0 || g.totalSectors == 0) return false;
    // 64-bit arithmetic from here on: a 32-bit sector count times the sector size could overflow
    // 32 bits.
    const std::uint64_t sector = g.bytesPerSector;
    // The root folder fills whole sectors.
    if (std::uint64_t{g.rootEntryCount} * 32 % sector != 0) return false;
    const std::uint64_t rootSectors = std::uint64_t{g.rootEntryCount} * 32 / sector;
    const std::uint64_t metaSectors = g.reservedSectors + std::uint64_t{g.fatCount} * g.sectorsPerFat + rootSectors;
    // Also keeps the subtraction for the cluster count from wrapping.
    if (metaSectors >= g.totalSectors) return false;
    // An image longer than the volume is accepted; the bytes past its end belong to no cluster.
    if (std::uint64_t{g.totalSectors} * sector > imageSize) return false;
    // Sectors left over that fill no whole cluster are dropped by the division.
    const std::uint64_t clusters = (g.totalSectors - metaSectors) / g.sectorsPerCluster;
    if (clusters == 0 || clusters >= 65525) return false;  // FAT32 is not taken
    g.fatBits = clusters < 4085 ? 12 : 16;
    // Entries 0 and 1 stand for no cluster, hence the + 2. A 1.44M floppy has 9 * 512 * 8 / 12 =
    // 3072 entries for 2847 clusters. This check keeps readFatEntry inside the FAT for numbers up
    // to clusterCount + 1.
    const std::uint64_t fatEntries = std::uint64_t{g.sectorsPerFat} * sector * 8 / g.fatBits;
    if (fatEntries < clusters + 2) return false;
    g.fatStart = g.reservedSectors * sector;
    g.fatBytes = g.sectorsPerFat * sector;
    g.rootStart = g.fatStart + g.fatCount * g.fatBytes;
    g.dataStart = g.rootStart + rootSectors * sector;
    g.clusterBytes = static_cast<std::uint32_t>(g.sectorsPerCluster * sector);
    g.clusterCount = static_cast<std::uint32_t>(clusters);
    return true;
}

// No x86 jump is asked for at the start of the sector: mtools and fsck.fat
// take a plausible block without one, and the standard layout guessed in its
// place could put the data elsewhere than the block does.
bool readParameterBlock(const std::vector<std::uint8_t>& image, FatGeometry& g) {
    if (image.size() < 512) return false;
    g.bytesPerSector = little16(image, 11);
    g.sectorsPerCluster = image[13];
    g.reservedSectors = little16(image, 14);
    g.fatCount = image[16];
    g.rootEntryCount = little16(image, 17);
    g.totalSectors = little16(image, 19);
    // A 16-bit count of 0 means that the count is in the 32-bit field.
    if (g.totalSectors == 0) g.totalSectors = little32(image, 32);
    g.sectorsPerFat = little16(image, 22);
    const std::uint8_t media = image[21];
    // deriveGeometry has to succeed before fatStart is used below: it sets the offset and shows
    // that it lies within the image. On failure `g` is left partly filled.
    if (media < 0xF0 || !deriveGeometry(g, image.size())) return false;
    // The first FAT begins with the same media byte.
    return image[g.fatStart] == media;
}

struct FloppyFormat {
    std::size_t imageSize;
    std::uint8_t media;
    std::uint32_t sectorsPerCluster;
    std::uint32_t rootEntryCount;
    std::uint32_t sectorsPerFat;
    std::uint32_t sectorsPerTrack;
};

// The DOS floppy formats: 512-byte sectors, one reserved sector, two FATs,
// two heads.
constexpr FloppyFormat floppyFormats[] = {
    {368640, 0xFD, 2, 112, 2, 9},    // 360K
    {737280, 0xF9, 2, 112, 3, 9},    // 720K
    {1228800, 0xF9, 1, 224, 7, 15},  // 1.2M
    {1474560, 0xF0, 1, 224, 9, 18},  // 1.44M
    {2949120, 0xF0, 2, 240, 9, 36},  // 2.88M
};

void putLittle16(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value) {
    bytes[at] = value & 0xFF;
    bytes[at + 1] = (value >> 8) & 0xFF;
}

bool guessFloppyFormat(const std::vector<std::uint8_t>& image, FatGeometry& g) {
    for (const auto& format : floppyFormats) {
        // The size is compared first, so byte 512, where the first FAT starts after one reserved
        // sector, is read only in an image long enough to have it.
        if (image.size() != format.imageSize || image[512] != format.media) continue;
        // Drops what a failed readParameterBlock left behind.
        g = FatGeometry{};
        g.bytesPerSector = 512;
        g.sectorsPerCluster = format.sectorsPerCluster;
        g.reservedSectors = 1;
        g.fatCount = 2;
        g.rootEntryCount = format.rootEntryCount;
        g.totalSectors = static_cast<std::uint32_t>(format.imageSize / 512);
        g.sectorsPerFat = format.sectorsPerFat;
        return deriveGeometry(g, image.size());
    }
    return false;
}

}  // namespace

// The geometry is worked out in a local before `volume` is touched, so a refused image leaves the
// mounted volume as it was.
SystemError mountVolume(std::vector<std::uint8_t> image, FatVolume& volume) {
    if (image.size() > largestFatImage) return SystemError::UnknownMedium;
    FatGeometry geometry;
    if (!readParameterBlock(image, geometry) && !guessFloppyFormat(image, geometry)) {
        return SystemError::UnknownMedium;
    }
    volume.image = std::move(image);
    clearWrittenBlocks(volume);
    // Old bytes kept from a previous image must not be put back into this one, so both sets are
    // emptied.
    volume.unsaved = WrittenBlocks{};
    volume.geometry = geometry;
    // Comes last, as the walk is given the volume and needs its new image and geometry.
    volume.damaged = isDamagedVolume(volume);
    return SystemError::None;
}

std::vector<std::uint8_t> formatFloppyImage(std::size_t imageSize) {
    for (const auto& format : floppyFormats) {
        if (format.imageSize != imageSize) continue;
        // The zeros already make an empty volume: FAT entries of 0 are free, and a root folder
        // starting with byte 0 has no entries.
        std::vector<std::uint8_t> image(imageSize, 0);
        // A boot sector that only says it is no system disk.
        const std::uint8_t jump[] = {0xEB, 0x3C, 0x90};
        // The jump goes to 2 + 0x3C = 62, where the endless loop is put below.
        std::copy(std::begin(jump), std::end(jump), image.begin());
        const char oem[] = "TX2VELKA";
        // Eight characters without the closing zero fill bytes 3 to 10, right up to the parameter
        // block at 11.
        std::copy(oem, oem + 8, image.begin() + 3);
        putLittle16(image, 11, 512);
        image[13] = static_cast<std::uint8_t>(format.sectorsPerCluster);
        putLittle16(image, 14, 1);
        image[16] = 2;
        putLittle16(image, 17, format.rootEntryCount);
        putLittle16(image, 19, static_cast<std::uint32_t>(imageSize / 512));
        image[21] = format.media;
        putLittle16(image, 22, format.sectorsPerFat);
        putLittle16(image, 24, format.sectorsPerTrack);
        putLittle16(image, 26, 2);
        image[38] = 0x29;  // the extended fields follow
        const char label[] = "NO NAME    FAT12   ";
        // An 11-character label and an 8-character type fill bytes 43 to 61, ending just before
        // the boot code.
        std::copy(label, label + 19, image.begin() + 43);
        const std::uint8_t endless[] = {0xEB, 0xFE};  // a boot that waits forever
        std::copy(std::begin(endless), std::end(endless), image.begin() + 62);
        image[510] = 0x55;
        image[511] = 0xAA;
        for (std::size_t copy = 0; copy < 2; ++copy) {
            const std::size_t fat = 512 + copy * format.sectorsPerFat * 512;
            // These three bytes are entries 0 and 1: with media 0xF0 they read as 0xFF0 and 0xFFF.
            // Mounting compares the first one with the media byte.
            image[fat] = format.media;
            image[fat + 1] = 0xFF;
            image[fat + 2] = 0xFF;
        }
        return image;
    }
    return {};
}

namespace {

// The bytes of a block: the last one may be short.
std::size_t blockBytes(std::size_t imageSize, std::size_t block) {
    // `block` must lie within the image, or the subtraction wraps. In 1300 bytes, block 2 has 1300
    // - 1024 = 276.
    return std::min(writtenBlockBytes, imageSize - block * writtenBlockBytes);
}

// Marks the blocks of [at, at + count) that are not marked yet, keeping what
// they hold now.
void markBlocks(WrittenBlocks& written, const std::vector<std::uint8_t>& image, std::size_t at, std::size_t count) {
    // The marks are sized at the first write, rounded up so that a short last block has one too.
    if (written.marked.size() * writtenBlockBytes < image.size()) {
        written.marked.resize((image.size() + writtenBlockBytes - 1) / writtenBlockBytes, false);
    }
    // With no bytes, `at + count - 1` would name the wrong block, or wrap when `at` is 0.
    if (count == 0) return;
    // A range may straddle blocks: 100 bytes at 1000 touch blocks 1 and 2.
    for (std::size_t block = at / writtenBlockBytes; block <= (at + count - 1) / writtenBlockBytes; ++block) {
        // The first copy is the one to keep; taking another now would save bytes already changed.
        if (written.marked[block]) continue;
        written.marked[block] = true;
        // `blocks` and `before` grow in step, and this shared order is all that tells putBefore
        // and blockBefore whose bytes are whose.
        written.blocks.push_back(static_cast<std::uint32_t>(block));
        const auto start = image.begin() + static_cast<std::ptrdiff_t>(block * writtenBlockBytes);
        written.before.insert(written.before.end(), start,
                              start + static_cast<std::ptrdiff_t>(blockBytes(image.size(), block)));
    }
}

// Unmarks only the listed blocks, so the cost follows what was written and not the image size;
// `marked` keeps its length.
void clearBlocks(WrittenBlocks& written) {
    for (std::uint32_t block : written.blocks) written.marked[block] = false;
    written.blocks.clear();
    written.before.clear();
}

// Copies each marked block's old bytes into `image`.
void putBefore(const WrittenBlocks& written, std::vector<std::uint8_t>& image) {
    // `image` must have the size it had when the blocks were marked, as the length of each piece
    // is worked out again from it.
    auto from = written.before.begin();
    for (std::uint32_t block : written.blocks) {
        const auto bytes = static_cast<std::ptrdiff_t>(blockBytes(image.size(), block));
        std::copy(from, from + bytes, image.begin() + static_cast<std::ptrdiff_t>(block * writtenBlockBytes));
        from += bytes;
    }
}

}  // namespace

// The old bytes are kept before the pointer is handed out, so call this before changing anything.
// Write only within the range asked for: a change in an unmarked block would survive a rollback.
// The two sets are marked separately because a commit empties `written` while `unsaved` goes on
// until a save.
std::uint8_t* writableBytes(FatVolume& volume, std::size_t at, std::size_t count) {
    ++volume.writes;
    markBlocks(volume.written, volume.image, at, count);
    markBlocks(volume.unsaved, volume.image, at, count);
    return volume.image.data() + at;
}

void clearWrittenBlocks(FatVolume& volume) { clearBlocks(volume.written); }

// `unsaved` keeps its marks, since earlier commits may have changed the same blocks since the last
// save.
void restoreWrittenBlocks(FatVolume& volume) {
    putBefore(volume.written, volume.image);
    clearBlocks(volume.written);
}

std::vector<std::uint8_t> imageBeforeWrites(const FatVolume& volume) {
    std::vector<std::uint8_t> image = volume.image;
    putBefore(volume.written, image);
    return image;
}

// What the blocks in `written` held before is the last commit, which is now what the file holds,
// so `unsaved` becomes a copy of `written`. It is cleared first because its old marks can be found
// only through its old block list.
void markCommitSaved(FatVolume& volume) {
    clearBlocks(volume.unsaved);
    const WrittenBlocks& written = volume.written;
    WrittenBlocks& unsaved = volume.unsaved;
    unsaved.marked.resize(written.marked.size(), false);
    for (std::uint32_t block : written.blocks) unsaved.marked[block] = true;
    unsaved.blocks = written.blocks;
    unsaved.before = written.before;
}

// Each block in `written` is in `unsaved` too, so putting back `unsaved` alone also undoes
// uncommitted writes. The bytes in `written` are dropped, as they could bring back the commit
// being abandoned.
void restoreUnsavedBlocks(FatVolume& volume) {
    putBefore(volume.unsaved, volume.image);
    clearBlocks(volume.unsaved);
    clearBlocks(volume.written);
}

// The pointer leads into `before` and holds only until that set next changes.
const std::uint8_t* blockBefore(const WrittenBlocks& blocks, std::size_t imageSize, std::size_t block) {
    if (block >= blocks.marked.size() || !blocks.marked[block]) return nullptr;
    std::size_t offset = 0;
    // Sizes are added up because a short last block may have been marked early: in 1300 bytes with
    // block 2 marked before block 0, the bytes of block 0 start at 276.
    for (std::uint32_t marked : blocks.blocks) {
        if (marked == block) return blocks.before.data() + offset;
        offset += blockBytes(imageSize, marked);
    }
    return nullptr;
}

// Reads the whole table at each call; hasFreeClusters is cheaper when only a minimum matters.
std::int64_t freeBytes(const FatVolume& volume) {
    return std::int64_t{countFreeClusters(volume)} * volume.geometry.clusterBytes;
}
