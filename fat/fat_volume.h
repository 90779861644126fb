// A FAT12 or FAT16 volume held whole in memory: the image bytes and the
// geometry read from its boot sector (or, where that is missing, from the
// standard floppy size it has). Everything here works on the bytes alone, with
// no call to the operating system.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "files/seam_errors.h"

struct FatGeometry {
    std::uint32_t bytesPerSector = 0;
    std::uint32_t sectorsPerCluster = 0;
    std::uint32_t reservedSectors = 0;
    std::uint32_t fatCount = 0;
    std::uint32_t rootEntryCount = 0;
    std::uint32_t totalSectors = 0;
    std::uint32_t sectorsPerFat = 0;
    // Derived from the above.
    std::size_t fatStart = 0;    // byte offset of the first FAT
    std::size_t fatBytes = 0;    // bytes of one FAT
    std::size_t rootStart = 0;   // byte offset of the root folder
    std::size_t dataStart = 0;   // byte offset of cluster 2
    std::uint32_t clusterBytes = 0;
    std::uint32_t clusterCount = 0;  // clusters 2 .. clusterCount + 1 exist
    unsigned fatBits = 0;            // 12 or 16
};

// The blocks of the image written since the marks were last cleared, with
// what they held before: a rollback puts back only these, and a commit only
// clears the marks, instead of keeping a copy of the whole image
// (fat_transaction.h).
struct WrittenBlocks {
    std::vector<bool> marked;           // one per block of the image
    std::vector<std::uint32_t> blocks;  // the marked ones
    std::vector<std::uint8_t> before;   // their bytes when first marked, block after block
};
constexpr std::size_t writtenBlockBytes = 512;

struct FatVolume {
    std::vector<std::uint8_t> image;  // changed only through writableBytes
    FatGeometry geometry;
    WrittenBlocks written;  // since the last commit (fat_transaction.h)
    // Since the image was loaded or last saved, with what the image file
    // holds there: the save's compare and a failed save's rollback need no
    // second copy of the image.
    WrittenBlocks unsaved;
    std::uint64_t writes = 0;  // the image was handed out for writing so many times
    // Found so by the consistency walk at mounting (see fat_check.h): every
    // change is then refused with DeviceFault and the image stays as it is,
    // while reads go on as far as the chains hold.
    bool damaged = false;
};

// The largest image taken.
constexpr std::size_t largestFatImage = 32u * 1024 * 1024;

// Reads the geometry of `image` and keeps both in `volume`. It comes from the
// boot sector's parameter block when that is plausible, with or without a
// jump before it: sectors of 512 to 4096 bytes and clusters of sectors, both
// powers of two; at least one reserved sector; one or two FATs, long enough
// for the clusters; a root folder of whole sectors; no more sectors than the
// image holds; a media byte of 0xF0 or more that the first FAT starts with.
// Else from a standard floppy size with its media byte at the start of the
// FAT. UnknownMedium when neither holds. A volume that fails the consistency
// walk is mounted, and marked damaged.
SystemError mountVolume(std::vector<std::uint8_t> image, FatVolume& volume);

// An empty volume in the DOS format of a standard floppy of `imageSize`
// bytes (360K, 720K, 1.2M, 1.44M, 2.88M); empty when there is no such size.
std::vector<std::uint8_t> formatFloppyImage(std::size_t imageSize);

// The bytes [at, at + count) of the image, marked as written: every change to
// the image goes through here.
std::uint8_t* writableBytes(FatVolume& volume, std::size_t at, std::size_t count);

// No block of the image counts as written any more since the last commit.
void clearWrittenBlocks(FatVolume& volume);

// The marked blocks get back what they held before, and lose their marks.
void restoreWrittenBlocks(FatVolume& volume);

// The image as it was before the marked blocks were written.
std::vector<std::uint8_t> imageBeforeWrites(const FatVolume& volume);

// The image file now holds the last commit: the blocks written since, with
// what they held before, are all that it lacks.
void markCommitSaved(FatVolume& volume);

// The image goes back to what the image file holds; no block is marked.
void restoreUnsavedBlocks(FatVolume& volume);

// What block `block` of an image of `imageSize` bytes held when `blocks`
// first marked it; null when it is not marked.
const std::uint8_t* blockBefore(const WrittenBlocks& blocks, std::size_t imageSize, std::size_t block);

// Free clusters times the cluster size.
std::int64_t freeBytes(const FatVolume& volume);
