// The file allocation table of a mounted volume: cluster chains, allocation
// and freeing. Every FAT copy is written alike; reads use the first copy.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "fat/fat_volume.h"

// The value stored for `cluster` (which must lie in 0 .. clusterCount + 1).
std::uint32_t readFatEntry(const FatVolume& volume, std::uint32_t cluster);

// Stores `value` for `cluster` in every FAT copy.
void writeFatEntry(FatVolume& volume, std::uint32_t cluster, std::uint32_t value);

// The clusters of the chain starting at `first` (none when `first` is 0).
// DeviceFault for a chain that loops, leaves the disk, or meets a free or bad
// cluster.
SystemError followChain(const FatVolume& volume, std::uint32_t first, std::vector<std::uint32_t>& clusters);

// Takes the first free cluster, marks it as the end of a chain and zeroes its
// bytes. NoSpace when none is free.
SystemError allocateCluster(FatVolume& volume, std::uint32_t& cluster);

// Marks every cluster of `clusters` free.
void freeClusters(FatVolume& volume, const std::vector<std::uint32_t>& clusters);

std::uint32_t countFreeClusters(const FatVolume& volume);

// Whether at least `wanted` clusters are free; the count stops there, so
// that a file written a block at a time does not count the whole disk for
// each block.
bool hasFreeClusters(const FatVolume& volume, std::uint64_t wanted);

// The end-of-chain mark for the volume's FAT type.
std::uint32_t endOfChain(const FatVolume& volume);

// The byte offset of a data cluster (2 .. clusterCount + 1) in the image.
std::size_t clusterOffset(const FatVolume& volume, std::uint32_t cluster);
