// The commit is a copy of the image: at most 32 MiB, and taken once per
// operation, which the dialogue makes once per file.
#include "files/fat_transaction.h"

void startTransactions(FatTransaction& transaction, const FatVolume& volume) {
    transaction = FatTransaction{};
    transaction.committed = volume.image;
}

void noteChange(FatTransaction& transaction) { transaction.changed = true; }

void commitOperation(FatTransaction& transaction, const FatVolume& volume) {
    if (transaction.changed) {
        transaction.committed = volume.image;
        transaction.lastCommitted = transaction.operation;
    }
    transaction.changed = false;
    ++transaction.operation;
}

std::uint64_t rollBack(FatTransaction& transaction, FatVolume& volume) {
    if (transaction.changed) volume.image = transaction.committed;
    transaction.changed = false;
    return transaction.operation++;
}

void noteSaved(FatTransaction& transaction) { transaction.lastSaved = transaction.lastCommitted; }

std::uint64_t rollBackToSaved(FatTransaction& transaction, FatVolume& volume, const std::vector<std::uint8_t>& saved) {
    volume.image = saved;
    transaction.committed = saved;
    transaction.changed = false;
    transaction.lastCommitted = transaction.lastSaved;
    ++transaction.operation;
    return transaction.lastSaved + 1;
}
