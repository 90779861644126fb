/*
 * Replays the dialogue once for each voice that setupFileOrder and voicesToConvert select, and
 * collects the files each run changes. The disk is first read whole into a map, and that snapshot
 * supplies the setup names, the voice names and the old bytes to compare with. Every run then
 * works on a fresh copy, so no run sees another's output and the given disk is only read.
 */
#include "dialogue_oracle.h"

#include <gtest/gtest.h>

#include "app/batch_plan.h"
#include "disk_tools.h"
#include "program_run.h"
#include "tx16w/voice_file.h"
#include "tx16w/voice_layout.h"

namespace {

// A name the setup listing "*.s??" shows: a base of one to eight bytes, a dot
// and an extension of one to three starting with S.
bool isSetupFileName(const std::string& name) {
    const std::size_t dot = name.find('.');
    if (dot == std::string::npos || dot == 0 || dot > 8 || name.find('.', dot + 1) != std::string::npos) return false;
    // For "PIANO.S01" the dot is at 5 and the length 9, so the extension has 9 - 5 - 1 = 3 bytes.
    const std::size_t extension = name.size() - dot - 1;
    return extension >= 1 && extension <= 3 && (name[dot + 1] == 'S' || name[dot + 1] == 's');
}

// The file of `files` that `name` means, as the program finds it: that
// spelling, else the first that differs only in case.
const std::string* findFile(const std::map<std::string, std::string>& files, const std::string& name) {
    // The exact spelling is tried first because the loop below would return whichever case variant
    // sorts first in the map.
    if (auto exact = files.find(name); exact != files.end()) return &exact->second;
    for (const auto& [file, bytes] : files)
        if (foldUpper(file) == foldUpper(name)) return &bytes;
    return nullptr;
}

// Slot 0 stays an empty string, so that a voice's number is its index. An empty file gives every
// voice a name of zero bytes.
std::vector<std::string> voiceNamesOf(const std::string& voiceFile) {
    std::vector<std::string> names(voiceCount + 1);
    for (int v = 1; v <= voiceCount; ++v) {
        const std::size_t at = static_cast<std::size_t>(voiceNameOffset(v));
        // The test keeps substr from throwing when the name starts beyond the end of the file; a
        // name cut off by the end keeps the bytes it has.
        std::string name = at < voiceFile.size() ? voiceFile.substr(at, voiceNameLength) : "";
        name.resize(voiceNameLength, '\0');  // a short file reads as zero bytes
        names[static_cast<std::size_t>(v)] = name;
    }
    return names;
}

}  // namespace

std::map<std::string, std::string> diskFiles(const std::filesystem::path& disk) {
    std::map<std::string, std::string> files;
    TempDir copied;
    std::filesystem::path folder = disk;
    if (std::filesystem::is_regular_file(disk)) {
        folder = copied.path;
        // The copy takes subfolders along, but the loop below keeps regular files of the top
        // folder only. A failing mcopy is reported without stopping, and whatever was copied is
        // still read.
        const ToolRun run = runTool("mcopy -s -n -i " + quoted(disk.string()) + " '::*' " + quoted(folder.string() + "/"));
        EXPECT_EQ(run.exitStatus, 0) << run.output;
    }
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.is_regular_file()) files[entry.path().filename().string()] = readFile(entry.path());
    return files;
}

std::vector<OracleRun> runDialogueOracle(const std::filesystem::path& disk, const std::string& templateAnswer) {
    const bool image = std::filesystem::is_regular_file(disk);
    const std::map<std::string, std::string> before = diskFiles(disk);
    std::vector<std::string> setupNames;
    for (const auto& [name, bytes] : before)
        if (isSetupFileName(name)) setupNames.push_back(name);

    std::vector<OracleRun> runs;
    for (const std::string& setupName : setupFileOrder(setupNames)) {
        // This points into the snapshot, which stays unchanged for the whole function; null, for
        // no voice file, is read as an empty one.
        const std::string* voiceFile = findFile(before, voiceFileName(setupName));
        for (int voice : voicesToConvert(voiceNamesOf(voiceFile ? *voiceFile : ""))) {
            OracleRun run;
            run.setupName = setupName;
            run.voice = voice;
            run.voiceName = voiceNamesOf(voiceFile ? *voiceFile : "")[static_cast<std::size_t>(voice)];

            TempDir fresh;
            const std::filesystem::path copy = fresh.path / (image ? "disk.img" : "disk");
            std::filesystem::copy(disk, copy, std::filesystem::copy_options::recursive);
            // Voice 1 of SETUP.S01 with the default template gives "kSETUP.S01", "1", an empty
            // line, "0" and "y", each ended by a newline.
            const std::string input = "k" + setupName + "\n" + std::to_string(voice) + "\n" + templateAnswer + "\n0\ny\n";
            const std::vector<std::string> arguments =
                image ? std::vector<std::string>{"--disk", copy.string()} : std::vector<std::string>{};
            // An image is named on the command line and run from the folder holding it; a folder
            // copy is itself the working folder.
            CommandRun dialogue = runCommand(TX2VELKARA_BINARY, arguments, image ? fresh.path : copy, input);
            run.exitStatus = dialogue.exitStatus;
            run.errors = dialogue.errors;
            // Files are compared by exact name and whole content, so one rewritten with the same
            // bytes does not count as changed.
            for (const auto& [name, bytes] : diskFiles(copy)) {
                auto old = before.find(name);
                if (old == before.end() || old->second != bytes) run.changedFiles[name] = bytes;
            }
            runs.push_back(run);
        }
    }
    return runs;
}
