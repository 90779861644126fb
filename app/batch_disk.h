// One PATH of a batch run: a folder, or a floppy image opened as `--disk`
// opens it, whose every listed voice is converted as the dialogue converts it
// on a fresh copy of the disk, with the dialogue's own readers, builder and
// writer. What happens is said through the report; nothing is asked.
#pragma once

#include <set>
#include <string>

#include "app/batch_command_line.h"
#include "app/batch_report.h"
#include "console/interruptions.h"
#include "files/system.h"

// What holds for the whole run.
struct BatchRun {
    FileSystem& platform;              // the computer's own file system
    const BatchRequest& request;       // the command line's, held once for however many PATHs
    std::string startFolder;           // where relative PATHs, --out and a template's fallback start
    std::string outFolder;             // --out DIR from the start folder; empty without it
    std::set<std::string> takenBases;  // the folders under --out that PATHs took
    Interruptions interruptions;       // the signals that end the run at its next safe point
};

// The signal that asks the run to end, 0 while none has.
int interruption(const BatchRun& run);

// `path` taken from `folder` as a relative name is taken from the current
// directory: a full path as it is, one with another drive's prefix as it is,
// one from the root on `folder`'s drive. An empty `folder` leaves it as given.
std::string pathFrom(const FileSystem& system, const std::string& folder, const std::string& path);

// Converts the disk `path`; its problems and files are counted in `report`.
// Once an interruption has come, no further group file is begun and an image
// is not saved: what was written stays whole, an image keeps its old bytes.
void convertDisk(BatchRun& run, const BatchPath& path, BatchReport& report);
