/*
 * Carries one safe replace through a FileSystem, with the Replacement record holding the state
 * between calls. A successful start fills in the handle and any temporary path, completing clears
 * each once it is used up, and abandoning cleans up whatever the record still holds.
 */
#include "files/safe_replace.h"

SystemError startReplacement(FileSystem& system, Replacement& replacement) {
    SystemError error = system.createTemporary(replacement.folder, replacement.handle, replacement.temporaryPath);
    if (error != SystemError::None) {
        replacement.handle = -1;
        replacement.temporaryPath.clear();
    }
    return error;
}

SystemError completeReplacement(FileSystem& system, Replacement& replacement, ReplaceStep& failed) {
    // Set ahead of each step, so after success it reads FlushingFolder: only the returned error
    // tells failure.
    failed = ReplaceStep::Flushing;
    if (SystemError error = system.flush(replacement.handle); error != SystemError::None) return error;
    failed = ReplaceStep::Finishing;
    if (SystemError error =
            system.finishTemporary(replacement.handle, replacement.finalPath, replacement.temporaryPath);
        error != SystemError::None) {
        return error;
    }
    failed = ReplaceStep::Closing;
    SystemError closed = system.close(replacement.handle);
    // Cleared even when the close failed, so that abandonReplacement does not close the handle
    // again.
    replacement.handle = -1;
    if (closed != SystemError::None) return closed;
    failed = ReplaceStep::Replacing;
    if (replacement.identifyNewFile) {
        if (SystemError error = system.identify(replacement.temporaryPath, replacement.newFile);
            error != SystemError::None) {
            return error;
        }
    }
    if (SystemError error = system.replace(replacement.temporaryPath, replacement.finalPath);
        error != SystemError::None) {
        return error;
    }
    // The temporary name is gone: if flushFolder fails, abandonReplacement finds nothing to
    // remove.
    replacement.temporaryPath.clear();
    failed = ReplaceStep::FlushingFolder;
    return system.flushFolder(replacement.folder);
}

void abandonReplacement(FileSystem& system, Replacement& replacement) {
    if (replacement.handle >= 0) system.close(replacement.handle);
    replacement.handle = -1;
    if (!replacement.temporaryPath.empty()) system.remove(replacement.temporaryPath);
    replacement.temporaryPath.clear();
}
