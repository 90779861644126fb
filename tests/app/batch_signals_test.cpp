// The batch run as a whole program under what comes from outside: a standard
// error without a reader, and SIGTERM, SIGHUP or SIGINT in the middle of a
// run over many disks, which ends at its next safe point with every file whole
// and then dies of the signal, as a shell expects.
#include <gtest/gtest.h>
#include <signal.h>

#include <map>
#include <regex>
#include <string>
#include <vector>

#include "support/dialogue_oracle.h"
#include "support/disk_tools.h"
#include "support/program_run.h"

namespace {

namespace fs = std::filesystem;

void makeDemoDisk(const fs::path& disk, const std::vector<std::string>& options = {}) {
    std::vector<std::string> arguments = options;
    arguments.push_back(disk.string());
    TempDir anywhere;
    ASSERT_EQ(runCommand(TX2VELKARA_DEMO_GENERATOR, arguments, anywhere.path, "").exitStatus, 0);
}

// `tx2velkara --all d1 d2 2>&1 | head -1`: the reader has gone before the
// program starts, so its first line meets the broken pipe.
TEST(BatchSignals, ABrokenStandardErrorDropsTheLinesAndTheRunGoesOn) {
    struct Case {
        std::vector<std::string> arguments;
        int status;  // as without the broken pipe
    };
    const Case cases[] = {
        {{"--all", "--verbose", "d1", "d2"}, 0},
        {{"--all", "d1", "missing", "d2"}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments[1] + " " + c.arguments[2]);
        TempDir work;
        makeDemoDisk(work.path / "d1");
        makeDemoDisk(work.path / "d2");
        RunOptions options;
        options.arguments = c.arguments;
        options.errorsReaderGone = true;
        const ProgramRun run = runProgram(work.path, options);
        EXPECT_EQ(run.endingSignal, 0);
        EXPECT_EQ(run.exitStatus, c.status);
        for (const char* disk : {"d1", "d2"})
            for (const char* name : {"GRAND_PN.O01", "STRINGS.O01", "PAD_MIX.O01"})
                EXPECT_TRUE(fs::exists(work.path / disk / name)) << disk << "/" << name;
    }
}

// Everything under `folder` that a replace leaves while under way: the
// hidden temporary beside a group file or an image.
std::vector<std::string> temporariesUnder(const fs::path& folder) {
    std::vector<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.find("tx2velkara-") != std::string::npos) found.push_back(entry.path().string());
    }
    return found;
}

TEST(BatchSignals, ASignalEndsTheRunAtASafePointAndThenTheProcess) {
    // Folders and images in turn, each with voices of its own.
    constexpr int diskCount = 24;
    TempDir pristine;
    std::vector<std::string> disks;
    for (int n = 1; n <= diskCount; ++n) {
        const bool image = n % 2 == 0;
        const std::string name = "d" + std::to_string(n) + (image ? ".img" : "");
        std::vector<std::string> options{"--seed", std::to_string(n)};
        if (image) options.push_back("--image");
        makeDemoDisk(pristine.path / name, options);
        disks.push_back(name);
    }
    // What a whole run writes.
    TempDir whole;
    fs::copy(pristine.path, whole.path, fs::copy_options::recursive);
    std::vector<std::string> arguments{"--all", "--verbose"};
    arguments.insert(arguments.end(), disks.begin(), disks.end());
    ASSERT_EQ(runCommand(TX2VELKARA_BINARY, arguments, whole.path, "").exitStatus, 1);  // voices named "demo"

    for (int signal : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(strsignal(signal));
        TempDir work;
        fs::copy(pristine.path, work.path, fs::copy_options::recursive);
        RunOptions options;
        options.arguments = arguments;
        options.when = ": wrote ";
        options.whenOnErrors = true;
        options.signal = signal;
        const ProgramRun run = runProgram(work.path, options);
        EXPECT_EQ(run.endingSignal, signal) << run.errors;
        EXPECT_EQ(run.exitStatus, -1);
        std::smatch summary;
        ASSERT_TRUE(std::regex_search(run.errors, summary,
                                      std::regex("\ntx2velkara: interrupted: ([0-9]+) group files? written from "
                                                 "([0-9]+) disks?; [0-9]+ problems?\n$")))
            << run.errors;
        EXPECT_LT(std::stoi(summary[2]), diskCount) << "the run ended before the signal came";
        EXPECT_EQ(temporariesUnder(work.path), std::vector<std::string>{});
        int written = 0;
        for (const std::string& disk : disks) {
            SCOPED_TRACE(disk);
            const auto before = diskFiles(pristine.path / disk);
            const auto after = diskFiles(work.path / disk);
            const auto full = diskFiles(whole.path / disk);
            if (fs::is_regular_file(work.path / disk)) {
                // An image is saved whole or not at all.
                EXPECT_EQ(fsckComplaints(work.path / disk), "");
                if (after != full) {
                    EXPECT_EQ(after, before);
                    EXPECT_EQ(readFile(work.path / disk), readFile(pristine.path / disk));
                }
            } else {
                // Each group file written is the one a whole run writes.
                for (const auto& [name, bytes] : after) {
                    ASSERT_TRUE(full.count(name)) << name;
                    EXPECT_EQ(bytes, full.at(name)) << name;
                }
                for (const auto& [name, bytes] : before) EXPECT_EQ(after.count(name), 1u) << name;
            }
            written += static_cast<int>(after.size() - before.size());
        }
        EXPECT_EQ(std::stoi(summary[1]), written);
    }
}

}  // namespace
