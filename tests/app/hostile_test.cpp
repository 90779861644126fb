// Hostile disks and hostile surroundings: special files under the names the
// program opens, voice names that try to leave the folder, huge sparse files,
// input that stops at any question, output that goes away. Each ends as the
// dialogue says, with its exit status, and nothing is written where it should
// not be.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/program_run.h"
#include "support/sampler_fixtures.h"

namespace {

namespace fs = std::filesystem;

const std::string errorHeading = "Error somewhere.  Please check the following:\n";

// One voice named `voiceName` playing wave 5, on a disk with a template.
void writeDisk(const fs::path& folder, const std::string& voiceName = "GRAND PNO") {
    writeFile(folder / "SETUP.S01", buildSetupFile('2', {"PIANO1", "", "", "", "", "BASSLOW"}));
    std::vector<FixtureVoice> voices(32, FixtureVoice{"init", {}, 0});
    voices[0] = {voiceName, {{5, 36}}, 0};
    writeFile(folder / "SETUP.V01", buildVoiceFile('2', voices, {{5, 5}}));
    writeFile(folder / "DEMO.O01", buildTemplateFile());
}

void makeSocket(const fs::path& path) {
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(path.string().size(), sizeof address.sun_path);
    path.string().copy(address.sun_path, sizeof address.sun_path - 1);
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    close(fd);
}

TEST(Hostile, SpecialFilesUnderTheNamesOpenedEndInTheErrorScreenWithoutHanging) {
    struct Case {
        std::string what;
        std::string file;   // replaced by the special file ("" for none)
        std::string input;  // answers from the first key on
    };
    const std::vector<Case> cases = {
        {"fifo", "SETUP.S01", "k\n"},           {"fifo", "SETUP.V01", "k\n"},
        {"fifo", "DEMO.O01", "k\n1\n\n"},       {"folder", "SETUP.V01", "k\n"},
        {"folder", "DEMO.O01", "k\n1\n\n"},     {"socket", "SETUP.S01", "k\n"},
        {"socket", "DEMO.O01", "k\n1\n\n"},     {"none", "", "k/dev/null\n"},
        {"none", "", "k/dev/zero\n"},           {"none", "", "k/dev/tty\n"},
        {"none", "", "k\n1\n/dev/zero\n"},      {"none", "", "k\n1\n/dev/tty\n"},
    };
    for (const Case& c : cases) {
        TempDir disk;
        writeDisk(disk.path);
        if (!c.file.empty()) {
            fs::remove(disk.path / c.file);
            if (c.what == "fifo") {
                ASSERT_EQ(mkfifo((disk.path / c.file).c_str(), 0644), 0);
            }
            if (c.what == "folder") fs::create_directory(disk.path / c.file);
            if (c.what == "socket") makeSocket(disk.path / c.file);
        }
        ProgramRun run = runProgram(disk.path, c.input);
        SCOPED_TRACE(c.what + " " + c.file + " " + c.input);
        EXPECT_FALSE(run.timedOut);
        EXPECT_EQ(run.exitStatus, 1);
        EXPECT_EQ(run.errors.rfind("tx2velkara: ", 0), 0u) << run.errors;
        EXPECT_NE(run.output.find(errorHeading), std::string::npos) << run.output;
    }
}

TEST(Hostile, VoiceNamesNeverPlaceTheGroupFileOutsideTheFolder) {
    const std::vector<std::string> names = {"../UP",  "..",      "A\\B",    "C:XX", std::string("Z\0Z", 3),
                                            "/ROOT",  "SUB/X",   " .. ",    "\x1b[2J", "   "};
    for (const std::string& name : names) {
        TempDir outer;
        fs::path disk = outer.path / "disk";
        fs::create_directory(disk);
        fs::create_directory(disk / "SUB");
        writeDisk(disk, name);
        ProgramRun run = runProgram(disk, "k\n1\n\n0\ny\n");
        SCOPED_TRACE("voice name '" + name + "'");
        EXPECT_EQ(run.exitStatus, 1);
        EXPECT_NE(run.output.find(errorHeading), std::string::npos) << run.output;
        std::vector<std::string> outside;
        for (const auto& entry : fs::recursive_directory_iterator(outer.path)) {
            std::string relative = fs::relative(entry.path(), outer.path).string();
            if (relative != "disk" && relative != "disk/SUB" && relative != "disk/SETUP.S01" &&
                relative != "disk/SETUP.V01" && relative != "disk/DEMO.O01")
                outside.push_back(relative);
        }
        EXPECT_TRUE(outside.empty()) << outside.front();
    }
}

TEST(Hostile, ASparseSetupFileOfGigabytesReadsOnlyWhatItNeeds) {
    TempDir disk;
    writeDisk(disk.path);
    fs::resize_file(disk.path / "SETUP.S01", 6ull << 30);
    ProgramRun run = runProgram(disk.path, "k\n1\n\n0\ny\n");
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.output.find(errorHeading), std::string::npos) << run.output;
    EXPECT_EQ(fs::file_size(disk.path / "GRAND_PN.O01"), 264u);
}

TEST(Hostile, InputEndingAtAnyQuestionEndsAfterTheErrorScreen) {
    // Setup name, voice number, template name, leave question: each cut off.
    for (std::string input : {"k", "k\n", "k\n1\n", "k\n1\n\n", "k\n0\n", "k\n0\ny"}) {
        TempDir disk;
        writeDisk(disk.path);
        ProgramRun run = runProgram(disk.path, input);
        SCOPED_TRACE(input);
        EXPECT_FALSE(run.timedOut);
        EXPECT_EQ(run.exitStatus, 1);
        EXPECT_EQ(run.errors, "tx2velkara: Input past end of file\n");
        EXPECT_NE(run.output.find(errorHeading), std::string::npos) << run.output;
        EXPECT_EQ(run.output.substr(run.output.size() - 15), "Hit key to exit");
    }
}

// Runs a shell line in `folder`; its exit status.
int shell(const fs::path& folder, const std::string& line) {
    std::string command = "cd " + shellQuote(folder.string()) + " && bash -c " + shellQuote(line) + " >/dev/null 2>&1";
    int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(Hostile, OutputThatGoesAwayEndsTheProgramQuietlyButNotAsSuccess) {
    TempDir disk;
    writeDisk(disk.path);
    const std::string program = shellQuote(TX2VELKARA_BINARY);
    // Standard output closed from the start.
    EXPECT_EQ(shell(disk.path, "printf \"k\\n1\\n\\n0\\ny\\n\" | " + program + " >&-"), 1);
    EXPECT_EQ(shell(disk.path, "printf \"k\\n1\\n\\n0\\ny\\n\" | " + program + " >/dev/full"), 1);
    // Standard input closed from the start: the first key wait meets its end.
    const std::string limit = "timeout " + std::to_string(hangSeconds) + " ";
    EXPECT_EQ(shell(disk.path, limit + program + " <&- >/dev/null"), 0);
    EXPECT_EQ(shell(disk.path, limit + program + " <&- >&-"), 1);
    // A pipe whose reader has gone before the program starts: the first
    // write meets the broken pipe, and the program ends without a word.
    RunOptions readerGone;
    readerGone.input = "k\n1\n\n1\n\n0\ny\n";
    readerGone.outputReaderGone = true;
    ProgramRun run = runProgram(disk.path, readerGone);
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.errors, "");
}

TEST(Hostile, AReadOnlyDiskIsReadAndTheGroupFileFailsWithTheErrorScreen) {
    if (geteuid() != 0) GTEST_SKIP() << "mounting a read-only file system needs root";
    TempDir disk;
    if (mount("tx2velkara", disk.path.c_str(), "tmpfs", 0, "size=1m") != 0)
        GTEST_SKIP() << "tmpfs cannot be mounted here";
    writeDisk(disk.path);
    bool readOnly = mount(nullptr, disk.path.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    ProgramRun run;
    if (readOnly) run = runProgram(disk.path, "k\n1\n\n0\ny\n");
    umount2(disk.path.c_str(), MNT_DETACH);
    if (!readOnly) GTEST_SKIP() << "the file system cannot be made read-only here";
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.errors, "tx2velkara: Permission denied (" + disk.path.string() + "/GRAND_PN.O01)\n");
    // The waves and voices were read, then writing the group file failed.
    EXPECT_NE(run.output.find(" 5 -BASSLOW"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find(" 1 -GRAND PNO"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find(std::string("BASSLOW\0\n", 9) + errorHeading), std::string::npos) << run.output;
}

}  // namespace
