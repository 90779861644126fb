// The group file as the whole program writes it, against what may stand
// under its name and against a medium that cannot take it: files outside the
// folder and the open voice file keep their bytes, a failure keeps the old
// group file and leaves no temporary file, and the run says what failed.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/program_run.h"
#include "support/sampler_fixtures.h"

namespace {

namespace fs = std::filesystem;

const std::string errorHeading = "Error somewhere.  Please check the following:\n";
// Two conversions of voice 1 and the leave question: the second one reads
// the voice file again after the first has written the group file.
const std::string twoConversions = "k\n1\n\n1\n\n0\ny\n";

// Voice 1 "GRAND PNO" plays wave 5; voice 2 "VOICE 1" plays wave 5 too.
void writeDisk(const fs::path& folder) {
    writeFile(folder / "SETUP.S01", buildSetupFile('2', {"PIANO1", "", "", "", "", "BASSLOW"}));
    std::vector<FixtureVoice> voices(32, FixtureVoice{"init", {}, 0});
    voices[0] = {"GRAND PNO", {{5, 36}}, 0};
    voices[1] = {"VOICE 1", {{5, 36}}, 0};
    writeFile(folder / "SETUP.V01", buildVoiceFile('2', voices, {{5, 5}}));
    writeFile(folder / "DEMO.O01", buildTemplateFile());
}

// The group file a plain conversion of voice 1 writes.
std::string expectedGroupFile() {
    TempDir disk;
    writeDisk(disk.path);
    ProgramRun run = runProgram(disk.path, "k\n1\n\n0\ny\n");
    EXPECT_EQ(run.exitStatus, 0);
    return readFile(disk.path / "GRAND_PN.O01");
}

std::vector<std::string> dotNames(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename().string().front() == '.') names.push_back(entry.path().filename().string());
    return names;
}

// Root can become nobody, and nobody can reach the built program.
bool canRunAsNobody() {
    const std::string check = "setpriv --reuid=nobody --regid=nogroup --clear-groups test -x '" +
                              std::string(TX2VELKARA_BINARY) + "' 2>/dev/null";
    return ::geteuid() == 0 && std::system(check.c_str()) == 0;
}

// Runs the program as the unprivileged user nobody, under a file-size
// limit of 0 when `sizeLimited`.
RunOptions asNobody(std::string input, bool sizeLimited = false) {
    RunOptions options;
    options.input = std::move(input);
    options.shellLine = std::string(sizeLimited ? "ulimit -f 0 && " : "") +
                        "exec setpriv --reuid=nobody --regid=nogroup --clear-groups \"$1\"";
    return options;
}

}  // namespace

TEST(OutputSafety, WhatStandsUnderTheOutputNameNeverReceivesTheBytes) {
    const std::string group = expectedGroupFile();
    ASSERT_EQ(group.size(), 264u);
    struct Case {
        std::string what;
        int status;
    };
    for (const Case& c : std::vector<Case>{{"link to an outside file", 0},
                                           {"link to the open voice file", 0},
                                           {"hard link", 0},
                                           {"dangling link", 0},
                                           {"folder", 1},
                                           {"fifo", 1}}) {
        SCOPED_TRACE(c.what);
        TempDir outer;
        const fs::path disk = outer.path / "disk";
        fs::create_directory(disk);
        writeDisk(disk);
        const std::string voiceFile = readFile(disk / "SETUP.V01");
        const fs::path outside = outer.path / "OUTSIDE";
        writeFile(outside, "outside bytes");
        const fs::path name = disk / "GRAND_PN.O01";
        if (c.what == "link to an outside file") fs::create_symlink(outside, name);
        if (c.what == "link to the open voice file") fs::create_symlink("SETUP.V01", name);
        if (c.what == "hard link") fs::create_hard_link(outside, name);
        if (c.what == "dangling link") fs::create_symlink(outer.path / "NOWHERE", name);
        if (c.what == "folder") fs::create_directory(name);
        if (c.what == "fifo") {
            ASSERT_EQ(::mkfifo(name.c_str(), 0644), 0);
        }
        ProgramRun run = runProgram(disk, twoConversions);
        EXPECT_FALSE(run.timedOut);
        EXPECT_EQ(run.exitStatus, c.status);
        EXPECT_EQ(readFile(outside), "outside bytes");
        EXPECT_EQ(readFile(disk / "SETUP.V01"), voiceFile);
        if (c.status == 0) {
            EXPECT_EQ(run.errors, "");
            EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(name)));
            EXPECT_EQ(readFile(name), group);  // the second conversion read the voice file whole
        } else {
            EXPECT_EQ(run.errors, "tx2velkara: Path/File access error (" + fs::canonical(name.parent_path()).string() +
                                      "/GRAND_PN.O01)\n");
            EXPECT_NE(run.output.find(errorHeading), std::string::npos);
        }
        EXPECT_TRUE(dotNames(disk).empty()) << dotNames(disk).front();
    }
}

TEST(OutputSafety, AnUnprivilegedUserGetsNoWayAroundAFilesProtection) {
    if (!canRunAsNobody())
        GTEST_SKIP() << "needs root, setpriv, and a built program that the user nobody can run";
    const std::string group = expectedGroupFile();
    enum class Old { none, readOnly, writable };  // the group file there before
    const std::string convert = "k\n1\n\n0\ny\n";
    struct Case {
        std::string what;
        Old old;
        bool folderWritable;
        bool sizeLimited;   // a file-size limit of 0: not a byte may be written
        std::string input;
        int status;
        std::string errors;
        std::string left;  // what the name holds afterwards ("" for nothing)
    };
    const std::string folderClosed = "tx2velkara: Permission denied ({disk} may not be written)\n";
    // Nothing is ever written in place: a folder that refuses the new file
    // keeps the old one whole, under a file-size limit too.
    const std::vector<Case> cases{
        {"read-only file", Old::readOnly, true, false, convert, 1,
         "tx2velkara: Path/File access error ({disk}/GRAND_PN.O01)\n", "protected"},
        {"writable file, folder closed", Old::writable, false, false, convert, 1, folderClosed, "protected"},
        {"writable file, folder closed, no room for a byte", Old::writable, false, true, convert, 1, folderClosed,
         "protected"},
        {"no file, folder closed", Old::none, false, false, convert, 1, folderClosed, ""},
        {"a setup name to create, folder closed", Old::none, false, false, "kTYPO.S01\n", 1, folderClosed, ""},
        {"writable file", Old::writable, true, false, convert, 0, "", group},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir outer;
        fs::permissions(outer.path, fs::perms(0755));
        const fs::path disk = outer.path / "disk";
        fs::create_directory(disk);
        writeDisk(disk);
        const fs::path name = disk / "GRAND_PN.O01";
        if (c.old != Old::none) {
            writeFile(name, "protected");
            ASSERT_EQ(::chown(name.c_str(), 65534, 65534), 0);
            fs::permissions(name, fs::perms(c.old == Old::readOnly ? 0444 : 0644));
        }
        if (c.folderWritable) {
            ASSERT_EQ(::chown(disk.c_str(), 65534, 65534), 0);
        }
        fs::permissions(disk, fs::perms(c.folderWritable ? 0755 : 0555));
        ProgramRun run = runProgram(disk, asNobody(c.input, c.sizeLimited));
        fs::permissions(disk, fs::perms(0755));
        EXPECT_FALSE(run.timedOut);
        EXPECT_EQ(run.exitStatus, c.status) << run.output;
        std::string errors = c.errors;
        if (std::size_t at = errors.find("{disk}"); at != std::string::npos)
            errors.replace(at, 6, fs::canonical(disk).string());
        EXPECT_EQ(run.errors, errors);
        EXPECT_EQ(readFile(name), c.left);
        EXPECT_FALSE(fs::exists(disk / "TYPO.S01"));
        EXPECT_TRUE(dotNames(disk).empty());
    }
}

TEST(OutputSafety, AFullMediumKeepsTheOldGroupFile) {
    if (::geteuid() != 0 || std::system("command -v unshare >/dev/null") != 0)
        GTEST_SKIP() << "needs root and unshare to mount a tiny file system in a private mount namespace";
    TempDir disk;
    writeDisk(disk.path);
    writeFile(disk.path / "VOICE_1.O01", "old group file");
    TempDir results;
    TempDir mountPoint;
    // In a mount namespace of its own, a tiny memory file system holds the
    // disk; a filler takes every free block before the program runs, and
    // what the folder holds afterwards is copied out.
    RunOptions options;
    options.input = "k\n2\n\n0\ny\n";
    const std::string out = results.path.string();
    options.shellLine = "exec unshare -m --propagation private sh -c '"
                        "mount -t tmpfs -o size=256k tx2velkara-full \"$0\" || exit 90; "
                        "cp -a " + disk.path.string() + "/. \"$0\" && cd \"$0\" || exit 91; "
                        "head -c 1048576 /dev/zero > .filler 2>/dev/null; "
                        "\"$1\"; status=$?; rm -f .filler; ls -A > " + out + "/names; "
                        "cp VOICE_1.O01 " + out + "/VOICE_1.O01; exit $status' " + mountPoint.path.string() +
                        " \"$1\"";
    ProgramRun run = runProgram(disk.path, options);
    if (run.exitStatus == 90) GTEST_SKIP() << "a tiny file system cannot be mounted here";
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitStatus, 1) << run.output;
    EXPECT_EQ(run.errors, "tx2velkara: Disk full (" + fs::canonical(mountPoint.path).string() + "/VOICE_1.O01)\n");
    EXPECT_EQ(readFile(results.path / "VOICE_1.O01"), "old group file");
    EXPECT_EQ(readFile(results.path / "names"), "DEMO.O01\nSETUP.S01\nSETUP.V01\nVOICE_1.O01\n");
}

TEST(OutputSafety, AFileSizeLimitIsADiskFullThatKeepsTheOldGroupFile) {
    TempDir disk;
    writeDisk(disk.path);
    writeFile(disk.path / "VOICE_1.O01", "old group file");
    RunOptions options;
    options.input = "k\n2\n\n0\ny\n";
    options.shellLine = "ulimit -f 0 && exec \"$1\"";
    ProgramRun run = runProgram(disk.path, options);
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitStatus, 1) << run.output;
    EXPECT_EQ(run.errors, "tx2velkara: Disk full (" + fs::canonical(disk.path).string() + "/VOICE_1.O01)\n");
    EXPECT_EQ(readFile(disk.path / "VOICE_1.O01"), "old group file");
    EXPECT_TRUE(dotNames(disk.path).empty());
    // The dialogue went on to the error screen rather than dying halfway.
    EXPECT_NE(run.output.find(errorHeading), std::string::npos);
}
