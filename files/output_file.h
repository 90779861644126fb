// Output files are never written where the old file stands: the bytes go
// into a new temporary file in the same folder, which replaces the final
// name once it is complete and on the medium (safe_replace.h). A link under the final name is
// replaced as a directory entry, so nothing it points to is touched; on any
// failure the old file stays as it was. Every failure raises its numbered
// error; nothing here returns a status.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "files/names.h"
#include "files/safe_replace.h"
#include "files/system.h"

struct OutputFile {
    std::string about;  // what an error names: the name as typed, or as resolved
    Replacement file;   // the temporary file
};

// Opens the output for `resolved`. Refuses (PathFileAccessError) a folder,
// FIFO, socket or device under the final name, and any existing regular file
// that may not be opened for writing (tried without following a link). Where
// the folder refuses the temporary file for permission, raises
// PermissionDenied about the folder: nothing is ever written in place of the
// old file. Raises the numbered error on failure, about `about` (the
// resolved name when empty). Another spelling of the name is looked for in
// `kept` when it is the record of the name's folder.
OutputFile openOutputTarget(FileSystem& system, const ResolvedName& resolved, std::string about = {},
                            const FolderNames* kept = nullptr);

// Writes `bytes` (all of them) to the output; on failure the output is
// abandoned before the error is raised.
void writeOutput(FileSystem& system, OutputFile& output, std::string_view bytes);

// Completes the output: flushed, closed, moved over the final name, the
// folder flushed. On failure the output is abandoned before the error is
// raised, except that a folder that cannot be flushed is reported with the
// new file left in place.
void finishOutput(FileSystem& system, OutputFile& output);

// Closes the output and removes the temporary file. The old file under the
// final name stays.
void abandonOutput(FileSystem& system, OutputFile& output);
