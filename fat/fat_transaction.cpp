// No copy of the image is kept: the blocks written since the last commit keep
// what they held before (fat_volume.h), a commit forgets it and a rollback
// puts it back; the blocks written since the last save keep what the image
// file holds, for the save's compare and a failed save's rollback.
#include "fat/fat_transaction.h"

void startTransactions(FatTransaction& transaction, FatVolume& volume) {
    transaction = FatTransaction{};
    clearWrittenBlocks(volume);
}

const std::vector<std::uint8_t>& committedImage(const FatVolume& volume, std::vector<std::uint8_t>& copy) {
    if (volume.written.blocks.empty()) return volume.image;
    copy = imageBeforeWrites(volume);
    return copy;
}

void noteChange(FatTransaction& transaction) { transaction.changed = true; }

void commitOperation(FatTransaction& transaction, FatVolume& volume) {
    if (transaction.changed) {
        clearWrittenBlocks(volume);
        transaction.lastCommitted = transaction.operation;
    }
    transaction.changed = false;
    ++transaction.operation;
}

std::uint64_t rollBack(FatTransaction& transaction, FatVolume& volume) {
    if (transaction.changed) restoreWrittenBlocks(volume);
    transaction.changed = false;
    return transaction.operation++;
}

void noteSaved(FatTransaction& transaction, FatVolume& volume) {
    transaction.lastSaved = transaction.lastCommitted;
    markCommitSaved(volume);
}

std::uint64_t rollBackToSaved(FatTransaction& transaction, FatVolume& volume) {
    restoreUnsavedBlocks(volume);
    transaction.changed = false;
    transaction.lastCommitted = transaction.lastSaved;
    ++transaction.operation;
    return transaction.lastSaved + 1;
}
