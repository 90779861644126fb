// The dialogue as the oracle of a batch run: every voice that a batch run
// converts, converted instead by the piped dialogue alone on a fresh copy of
// the disk, and the files each run leaves changed. A batch run must write
// exactly these bytes.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

struct OracleRun {
    std::string setupName;  // as the folder lists it
    int voice = 0;
    std::string voiceName;  // its 10 stored bytes
    // Every file that the run created or changed, by name, with its bytes
    // (the group file; the template, when the voice is named like it).
    std::map<std::string, std::string> changedFiles;
    int exitStatus = -1;
    std::string errors;  // standard error: the error line of a refused voice
};

// For a folder, or a floppy image (given as a regular file: run with --disk,
// its root taken out with mcopy), in the order a batch run takes them: the
// setup files (*.S??) by their upper-cased names, and each one's listed voices
// that are not empty slots. Each run answers the setup file's name, the
// voice's number, `templateAnswer` ("" takes the default), 0 and y.
std::vector<OracleRun> runDialogueOracle(const std::filesystem::path& disk, const std::string& templateAnswer = "");

// The files of a folder, or of an image's root (by mcopy), by name.
std::map<std::string, std::string> diskFiles(const std::filesystem::path& disk);
