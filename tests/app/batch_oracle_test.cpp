// The batch run against its oracle, the dialogue: on every kind of disk,
// `--all` must leave exactly the files that the piped dialogue leaves when it
// converts each voice alone on a fresh copy of the disk, and say what the
// dialogue refused in the lines the dialogue's error line gives.
#include <gtest/gtest.h>

#include <set>

#include "app/batch_plan.h"
#include "support/dialogue_oracle.h"
#include "support/disk_tools.h"
#include "support/program_run.h"

namespace {

using Files = std::map<std::string, std::string>;

struct DiskCase {
    const char* name;  // for the test's name
    std::vector<std::string> generator;  // make-demo-disk's options before the disk
    bool image = false;
};

void PrintTo(const DiskCase& c, std::ostream* out) { *out << c.name; }

void makeDisk(const DiskCase& c, const std::filesystem::path& disk) {
    std::vector<std::string> arguments = c.generator;
    if (c.image) arguments.push_back("--image");
    arguments.push_back(disk.string());
    TempDir anywhere;
    ASSERT_EQ(runCommand(TX2VELKARA_DEMO_GENERATOR, arguments, anywhere.path, "").exitStatus, 0);
}

// The group file that the dialogue refused to write over the template it had
// just read ("Permission denied (DEMO.O01 is the template)"); empty for any
// other end.
std::string refusedOverTemplate(const OracleRun& run) {
    const std::string tail = " is the template)\n";
    const std::size_t open = run.errors.find(" (");
    if (run.exitStatus == 0 || open == std::string::npos || !run.errors.ends_with(tail)) return "";
    return run.errors.substr(open + 2, run.errors.size() - tail.size() - open - 2);
}

// What the batch run must give, put together from the oracle's runs: the
// disk's files before, each successful run's files over them in the run's
// order, a name already written skipped; a voice the dialogue refused to
// write over the template is skipped when the files go into the disk, and
// written (bytes the oracle cannot give) under --out.
struct Expected {
    Files files;        // the disk after the run
    std::set<std::string> unknownBytes;  // files written whose bytes only the batch gives
    std::string lines;  // standard error without the summary
    BatchCounts counts;
};

Expected expectedOf(const std::vector<OracleRun>& runs, const Files& before, const std::string& pathText,
                    bool intoDisk) {
    Expected expected;
    expected.files = before;
    expected.counts.disks = 1;
    expected.counts.disksDone = 1;
    GroupFileClaims claims;
    for (const OracleRun& run : runs) {
        const std::string voice = voiceText(run.setupName, run.voice, run.voiceName);
        if (const std::string name = refusedOverTemplate(run); !name.empty()) {
            if (intoDisk) {
                expected.lines += skippedLine(pathText, voice, name, {ClaimConflict::IsTemplate, ""});
                ++expected.counts.problems;
            } else if (findClaimConflict(claims, name, {}).kind == ClaimConflict::None) {
                claimGroupFile(claims, name, voice);
                expected.unknownBytes.insert(name);
                ++expected.counts.filesWritten;
            } else {
                expected.lines += skippedLine(pathText, voice, name, findClaimConflict(claims, name, {}));
                ++expected.counts.problems;
            }
            continue;
        }
        if (run.exitStatus != 0) {
            // The dialogue's line, after its "tx2velkara: ".
            const std::string message = run.errors.substr(std::string("tx2velkara: ").size());
            expected.lines += "tx2velkara: " + pathText + ": " + voice + ": " + message;
            ++expected.counts.problems;
            continue;
        }
        EXPECT_EQ(run.changedFiles.size(), 1u) << voice;
        for (const auto& [name, bytes] : run.changedFiles) {
            const ClaimConflict conflict = findClaimConflict(claims, name, {});
            if (conflict.kind != ClaimConflict::None) {
                expected.lines += skippedLine(pathText, voice, name, conflict);
                ++expected.counts.problems;
                continue;
            }
            claimGroupFile(claims, name, voice);
            expected.files[name] = bytes;
            ++expected.counts.filesWritten;
        }
    }
    return expected;
}

class BatchOracle : public testing::TestWithParam<DiskCase> {};

TEST_P(BatchOracle, WritesWhatTheDialogueWritesForEachVoiceAlone) {
    const DiskCase& c = GetParam();
    TempDir work;
    const std::filesystem::path pristine = work.path / (c.image ? "pristine.img" : "pristine");
    makeDisk(c, pristine);
    const std::vector<OracleRun> runs = runDialogueOracle(pristine);
    const Files before = diskFiles(pristine);
    ASSERT_FALSE(runs.empty());
    const Expected expected = expectedOf(runs, before, c.image ? "disk.img" : "disk", true);

    for (bool asDisk : c.image ? std::vector<bool>{false, true} : std::vector<bool>{false}) {
        SCOPED_TRACE(asDisk ? "--disk" : "PATH");
        const std::filesystem::path copy = work.path / (c.image ? "disk.img" : "disk");
        std::filesystem::remove_all(copy);
        std::filesystem::copy(pristine, copy, std::filesystem::copy_options::recursive);
        const std::vector<std::string> arguments =
            asDisk ? std::vector<std::string>{"--all", "--disk", copy.filename().string()}
                   : std::vector<std::string>{"--all", copy.filename().string()};
        const CommandRun batch = runCommand(TX2VELKARA_BINARY, arguments, work.path, "");
        EXPECT_EQ(diskFiles(copy), expected.files);
        if (c.image) {
            EXPECT_EQ(fsckComplaints(copy), "");
        }
        EXPECT_EQ(batch.output, "");
        EXPECT_EQ(batch.errors, expected.lines + summaryLine(expected.counts));
        EXPECT_EQ(batch.exitStatus, batchExitStatus(expected.counts));
    }
}

TEST_P(BatchOracle, UnderOutEverySuccessfulVoiceIsWrittenThereAndTheDiskStaysAsItWas) {
    const DiskCase& c = GetParam();
    TempDir work;
    const std::filesystem::path disk = work.path / (c.image ? "lib.ima" : "lib");
    makeDisk(c, disk);
    const std::vector<OracleRun> runs = runDialogueOracle(disk);
    const Files before = diskFiles(disk);
    const std::vector<std::uint8_t> imageBefore = c.image ? loadImage(disk) : std::vector<std::uint8_t>{};
    // Nothing there is the template: a voice named like it is written too.
    const std::string pathText = disk.filename().string();
    const Expected expected = expectedOf(runs, {}, pathText, false);

    const CommandRun batch = runCommand(TX2VELKARA_BINARY, {"--all", "--out", "out/x", pathText}, work.path, "");
    Files written = diskFiles(work.path / "out" / "x" / "lib");
    for (const std::string& name : expected.unknownBytes) EXPECT_EQ(written.erase(name), 1u) << name;
    EXPECT_EQ(written, expected.files);
    EXPECT_EQ(diskFiles(disk), before);
    if (c.image) {
        EXPECT_EQ(loadImage(disk), imageBefore);
    }
    EXPECT_EQ(batch.output, "");
    EXPECT_EQ(batch.errors, expected.lines + summaryLine(expected.counts));
    EXPECT_EQ(batch.exitStatus, batchExitStatus(expected.counts));
}

const DiskCase diskCases[] = {
    {"Demo", {}, false},
    {"DemoImage", {}, true},
    {"Full", {"--full"}, false},
    {"Seed1", {"--seed", "1"}, false},
    {"Seed1Image", {"--seed", "1"}, true},
    {"Seed2", {"--seed", "2"}, false},
    {"Seed2Image", {"--seed", "2"}, true},
    {"Seed3", {"--seed", "3"}, false},
    {"Seed3Image", {"--seed", "3"}, true},
    {"Seed31337", {"--seed", "31337"}, false},
    {"Seed31337Image", {"--seed", "31337"}, true},
};

INSTANTIATE_TEST_SUITE_P(Disks, BatchOracle, testing::ValuesIn(diskCases),
                         [](const testing::TestParamInfo<DiskCase>& disk) { return std::string(disk.param.name); });

}  // namespace
