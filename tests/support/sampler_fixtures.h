// Sampler files as byte strings, for tests: setup files, voice files and
// templates laid out at the offsets the converter reads, everything else zero.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "files/files.h"
#include "files/platform_system.h"
#include "memory_host.h"
#include "program_run.h"

// A setup file of 1273 bytes (versioned) or 1271 (version mark 0): the version
// mark at offset 8, then wave n's name at 249 + 16n (247 + 16n for mark 0).
// `waveNames[n]` is filled up with blanks to 8 bytes (cut at 8); waves beyond
// the vector, and empty names, are eight blanks (empty slots).
std::string buildSetupFile(char versionMark, const std::vector<std::string>& waveNames);

struct FixtureSplit {
    int timbre = 0;
    int keyByte = 0;  // the stored key byte, not a note
};

struct FixtureVoice {
    std::string name;  // filled up with blanks to 10 bytes (cut at 10)
    std::vector<FixtureSplit> splits;
    int terminatorTimbre = 0;  // first byte of the entry that ends the list
};

// A voice file: the version mark at 8, voice v (1..32, from voices[v - 1];
// missing voices have a blank name and no splits) at 146(v - 1) + 16 with its
// split entries (timbre, key, 0, 0), then the entry (terminatorTimbre, 255,
// 0, 0) unless there are 32 splits, and its name at 146v + 4; then timbre
// records of 56 bytes from 4688, timbre t starting with timbreWaves[t] (the
// file ends after the highest timbre given, or at 4688 without any).
std::string buildVoiceFile(char versionMark, const std::vector<FixtureVoice>& voices,
                           const std::map<int, int>& timbreWaves);

// A template of `length` bytes: "FORM" at 0, "VLKVV" at 8 when `signed_` and
// the length allows, every other byte (offset mod 199) + 1 so copied bytes
// can be recognised.
std::string buildTemplateFile(std::size_t length = 240, bool signed_ = true);

// A test's own folder as the current directory (of the process and of the
// platform's file system the session's files go through), and the console
// attached to fixed input with its output captured. Closes every channel and
// goes back to the previous directory at the end.
struct FolderSession {
    TempDir folder;
    PlatformFileSystem system;
    Files files{system, {}};
    std::filesystem::path previous;
    std::string output;
    ConsoleGuard console;

    explicit FolderSession(std::string input = "");
    ~FolderSession();
    FolderSession(const FolderSession&) = delete;
    FolderSession& operator=(const FolderSession&) = delete;

    // Writes `bytes` to `name` inside the folder.
    void put(const std::string& name, const std::string& bytes) const;
    // Everything printed so far (the console's buffer written out first).
    const std::string& screen();
};

// Expected redirected console output built with the console's layout rules
// (80 columns, print zones of 14, the fit test before each item; no inserted
// line ends), so tests can state long listings by their items rather than by
// counting blanks.
struct ExpectedScreen {
    std::string bytes;
    int column = 0;

    ExpectedScreen& text(std::string_view item);    // as printText
    ExpectedScreen& zoned(std::string_view item);   // as printZoned
    ExpectedScreen& line(std::string_view item = "");  // as printLine
    ExpectedScreen& integer(long long value);       // as printInteger
    // A numbered list entry: the number, "-", the name in its zone.
    ExpectedScreen& entry(long long number, std::string_view name);
};
