// One PATH of a batch run: a folder, or a floppy image opened as `--disk`
// opens it, whose every listed voice is converted as the dialogue converts it
// on a fresh copy of the disk, with the dialogue's own readers, builder and
// writer. What happens is said through the report; nothing is asked.
#pragma once

#include <filesystem>
#include <set>
#include <string>

#include "app/batch_command_line.h"
#include "app/batch_report.h"
#include "files/system.h"

// What holds for the whole run.
struct BatchRun {
    FileSystem& platform;               // the computer's own file system
    BatchRequest request;
    std::filesystem::path startFolder;  // where relative PATHs, --out and a template's fallback start
    std::filesystem::path outFolder;    // --out DIR made absolute; empty without it
    std::set<std::string> takenBases;   // the folders under --out that PATHs took
};

// Converts the disk `path`; its problems and files are counted in `report`.
// Returns with the start folder current again.
void convertDisk(BatchRun& run, const BatchPath& path, BatchReport& report);
