// The safe replace, for output files and for a disk image's own file: the
// bytes go into a new temporary file in the final name's folder, which is
// flushed, given what it keeps of the old file (its mode, owner and
// attributes: the file system's `finishTemporary`) and a name if it has
// none, closed and moved over the final name; then the folder is flushed.
// Until the move the old file stays as it was.
#pragma once

#include <string>

#include "files/system.h"

struct Replacement {
    std::string folder;         // where the temporary file goes
    std::string finalPath;      // the name it ends under
    FileHandle handle = -1;     // the temporary file while it is open
    std::string temporaryPath;  // until it has replaced the final name; empty while it has no name
    // Asked for, the identity of the new file, taken just before the move:
    // the file that then stands under the final name.
    bool identifyNewFile = false;
    FileIdentity newFile;
};

// Where completing a replacement stopped.
enum class ReplaceStep { Flushing, Finishing, Closing, Replacing, FlushingFolder };

// Creates the temporary file in `replacement.folder`.
SystemError startReplacement(FileSystem& system, Replacement& replacement);

// Flushes, finishes, closes and moves the temporary file over the final name, then
// flushes the folder. On failure `failed` tells the step; before the move the
// replacement is to be abandoned, after it the new file stands.
SystemError completeReplacement(FileSystem& system, Replacement& replacement, ReplaceStep& failed);

// Closes the temporary file if it is open and removes it.
void abandonReplacement(FileSystem& system, Replacement& replacement);
