// File contents on a mounted volume: positioned reads and writes through the
// cluster chain, and cutting a file short.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "fat/fat_folder.h"

// Reads up to `count` bytes at `offset`, never past the file's size; `got` is
// 0 at the end. DeviceFault when the size reaches beyond the chain.
SystemError readFatFile(const FatVolume& volume, const FatEntry& file, std::uint64_t offset, char* buffer,
                     std::size_t count, std::size_t& got);

// The file's chain, checked to hold its size (DeviceFault when it does not):
// what readFatFile follows on every call, for a reader of many small pieces
// to keep while the image stays as it is.
SystemError readFatChain(const FatVolume& volume, const FatEntry& file, std::vector<std::uint32_t>& clusters);

// readFatFile over a chain that readFatChain gave for `file` on the volume as
// it is now.
void readFatFileInChain(const FatVolume& volume, const FatEntry& file, const std::vector<std::uint32_t>& clusters,
                        std::uint64_t offset, char* buffer, std::size_t count, std::size_t& got);

// The changes below are refused with DeviceFault on a damaged volume.

// Writes `count` bytes at `offset`, growing the file (clusters taken from the
// first free one; a gap reads as zeros) and storing its new size in its
// entry. NoSpace, with nothing changed, when the clusters it needs are not
// free.
SystemError writeFatFile(FatVolume& volume, FatEntry& file, std::uint64_t offset, const char* bytes,
                      std::size_t count);

// Cuts the file to `length` bytes (no longer than it is), freeing the
// clusters it no longer needs.
SystemError truncateFatFile(FatVolume& volume, FatEntry& file, std::uint32_t length);
