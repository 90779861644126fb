// The commit is a copy of the image (at most 32 MiB), taken whole once; after
// that the image and the commit differ only in the blocks written since
// (fat_volume.h), and a commit or a rollback copies only those one way or
// the other.
#include "files/fat_transaction.h"

#include <algorithm>

namespace {

// Copies the written blocks from `from` to `to` (both the image's size) and
// clears their marks: the two are alike again.
void copyWrittenBlocks(FatVolume& volume, const std::vector<std::uint8_t>& from, std::vector<std::uint8_t>& to) {
    for (std::uint32_t block : volume.written.blocks) {
        const std::size_t at = block * writtenBlockBytes;
        const std::size_t end = std::min(at + writtenBlockBytes, from.size());
        std::copy(from.begin() + static_cast<std::ptrdiff_t>(at), from.begin() + static_cast<std::ptrdiff_t>(end),
                  to.begin() + static_cast<std::ptrdiff_t>(at));
    }
    clearWrittenBlocks(volume);
}

}  // namespace

void startTransactions(FatTransaction& transaction, FatVolume& volume) {
    transaction = FatTransaction{};
    transaction.committed = volume.image;
    clearWrittenBlocks(volume);
}

void noteChange(FatTransaction& transaction) { transaction.changed = true; }

void commitOperation(FatTransaction& transaction, FatVolume& volume) {
    if (transaction.changed) {
        copyWrittenBlocks(volume, volume.image, transaction.committed);
        transaction.lastCommitted = transaction.operation;
    }
    transaction.changed = false;
    ++transaction.operation;
}

std::uint64_t rollBack(FatTransaction& transaction, FatVolume& volume) {
    if (transaction.changed) copyWrittenBlocks(volume, transaction.committed, volume.image);
    transaction.changed = false;
    return transaction.operation++;
}

void noteSaved(FatTransaction& transaction) { transaction.lastSaved = transaction.lastCommitted; }

std::uint64_t rollBackToSaved(FatTransaction& transaction, FatVolume& volume, const std::vector<std::uint8_t>& saved) {
    volume.image = saved;
    transaction.committed = saved;
    clearWrittenBlocks(volume);
    transaction.changed = false;
    transaction.lastCommitted = transaction.lastSaved;
    ++transaction.operation;
    return transaction.lastSaved + 1;
}
