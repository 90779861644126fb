// Whole operations on a volume in memory, as a database's transactions: the
// image changes only by operations that end in a commit (an in-memory
// checkpoint), and a failed one goes back to the last commit. The image
// changes only through writableBytes (fat_volume.h), so that a rollback puts
// back only the blocks written since the last commit. Each operation
// has a number; whatever belongs to an abandoned one (an open file made or
// written in it) is dead, never a way into the state that replaced it.
#pragma once

#include <cstdint>
#include <vector>

#include "fat/fat_volume.h"

// The image at the last commit is the volume's image with its written
// blocks put back (fat_volume.h).
struct FatTransaction {
    std::uint64_t operation = 1;          // the number of the operation under way
    bool changed = false;                 // the operation under way changed the image
    std::uint64_t lastCommitted = 0;      // the number of the operation committed last
    std::uint64_t lastSaved = 0;          // the number of the last commit on the host
};

// The volume as loaded is the first commit, and saved.
void startTransactions(FatTransaction& transaction, FatVolume& volume);

// The image at the last commit: the volume's own while nothing was written
// since, else a copy made into `copy`.
const std::vector<std::uint8_t>& committedImage(const FatVolume& volume, std::vector<std::uint8_t>& copy);

// The operation under way has changed the image.
void noteChange(FatTransaction& transaction);

// The image as it is becomes the last commit; the next operation begins.
void commitOperation(FatTransaction& transaction, FatVolume& volume);

// The image goes back to the last commit; the next operation begins. Returns
// the number of the operation abandoned.
std::uint64_t rollBack(FatTransaction& transaction, FatVolume& volume);

// The last commit has reached the host.
void noteSaved(FatTransaction& transaction, FatVolume& volume);

// The last commit could not be saved: the image goes back to the last commit
// that reached the host (the volume's unsaved blocks put back), which is the
// last commit again. Returns the number of the first operation abandoned
// (every later one is, too).
std::uint64_t rollBackToSaved(FatTransaction& transaction, FatVolume& volume);
