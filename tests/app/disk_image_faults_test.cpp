// The whole program on floppy images whose host fails or dies at a save: a
// file-size limit and a really full medium end in the image file's own error
// with the last save kept, and a kill at any save leaves an image that
// fsck.fat passes, with no temporary entry and each group file old or new.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/disk_tools.h"
#include "support/program_run.h"

namespace {

namespace fs = std::filesystem;

// Voices 1, 2 and 3 with the default template each, then leave.
const std::string threeConversions = "k\n1\n\n2\n\n3\n\n0\ny\n";
const std::vector<std::string> groupFiles = {"GRAND_PN.O01", "STRINGS.O01", "PAD_MIX.O01"};
const std::string oldGroupFile = "the old group file";

// A 360K image of the demo files, GRAND_PN.O01 there already, at `image`.
void makeImage(const fs::path& image) {
    TempDir demo;
    const std::string command =
        std::string(TX2VELKARA_DEMO_GENERATOR) + " " + quoted(demo.path.string()) + " >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    formatFloppy(image, 360);
    for (const char* name : {"DEMO.O01", "SETUP.S01", "SETUP.V01"}) {
        copyIntoImage(image, name, readFile(demo.path / name));
    }
    copyIntoImage(image, "GRAND_PN.O01", oldGroupFile);
}

std::map<std::string, std::string> filesOf(const fs::path& image) {
    std::map<std::string, std::string> files;
    for (const char* name : {"DEMO.O01", "SETUP.S01", "SETUP.V01"}) files[name] = copyOutOfImage(image, name);
    for (const auto& name : groupFiles) {
        const bool there = runTool("mdir -i " + quoted(image.string()) + " ::" + name).exitStatus == 0;
        files[name] = there ? copyOutOfImage(image, name) : "(none)";
    }
    return files;
}

bool holdsATemporaryEntry(const fs::path& image) {
    return runTool("mdir -a -i " + quoted(image.string()) + " ::").output.find("TX2V") != std::string::npos;
}

const std::string errorScreen = "Error somewhere.  Please check the following:\n";

}  // namespace

TEST(DiskImageFaults, AFileSizeLimitAtTheSaveIsTheImageFilesDiskFull) {
    TempDir work;
    fs::create_directory(work.path / "in");
    const fs::path image = work.path / "in" / "demo.img";
    makeImage(image);
    const std::string before = readFile(image);
    RunOptions options;
    options.input = threeConversions;
    options.arguments = {"--disk", "in/demo.img"};
    options.shellLine = "ulimit -f 0 && exec \"$@\"";
    const ProgramRun run = runProgram(work.path, options);
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.errors, "tx2velkara: Disk full (in/demo.img)\n");
    EXPECT_NE(run.output.find(errorScreen), std::string::npos) << run.output;
    EXPECT_TRUE(readFile(image) == before);
    EXPECT_EQ(folderEntries(work.path / "in"), std::vector<std::string>{"demo.img"});
}

TEST(DiskImageFaults, AKillAtAnySaveLeavesASoundImageWithEachGroupFileOldOrNew) {
    if (runTool("strace -V").exitStatus != 0) GTEST_SKIP() << "needs strace";
    TempDir work;
    const fs::path image = work.path / "demo.img";
    makeImage(image);
    const std::string made = readFile(image);
    const auto old = filesOf(image);
    const CommandRun whole = runCommand(TX2VELKARA_BINARY, {"-d", image.string()}, work.path, threeConversions);
    ASSERT_EQ(whole.exitStatus, 0) << whole.output;
    const auto done = filesOf(image);
    ASSERT_NE(done.at("GRAND_PN.O01"), oldGroupFile);
    // Each save is one rename: killed on the way into rename `kill`, the
    // image holds the conversions before it and nothing of the later ones.
    for (int kill = 1; kill <= 3; ++kill) {
        SCOPED_TRACE("killed at save " + std::to_string(kill));
        writeFile(image, made);
        const CommandRun run = runCommand(
            "/usr/bin/strace",
            {"-f", "-o", "/dev/null", "-e", "trace=rename,renameat,renameat2",
             "-e", "inject=rename,renameat,renameat2:signal=KILL:when=" + std::to_string(kill), TX2VELKARA_BINARY,
             "-d", image.string()},
            work.path, threeConversions);
        EXPECT_NE(run.exitStatus, 0);
        EXPECT_EQ(fsckComplaints(image), "");
        EXPECT_FALSE(holdsATemporaryEntry(image));
        auto expected = old;
        for (int saved = 0; saved < kill - 1; ++saved) expected[groupFiles[saved]] = done.at(groupFiles[saved]);
        EXPECT_EQ(filesOf(image), expected);
    }
}

namespace {

// A memory file system of `size` on `where`, unmounted at the end.
struct SmallFileSystem {
    fs::path where;
    bool mounted = false;
    SmallFileSystem(fs::path folder, const std::string& size) : where(std::move(folder)) {
        fs::create_directory(where);
        mounted = ::mount("tmpfs", where.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, ("size=" + size).c_str()) == 0;
    }
    ~SmallFileSystem() {
        if (mounted) ::umount2(where.c_str(), MNT_DETACH);
    }
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;
};

}  // namespace

TEST(DiskImageFaults, AReallyFullHostDiskIsTheImageFilesDiskFull) {
    if (::geteuid() != 0) GTEST_SKIP() << "skipped: needs root to mount a small file system";
    TempDir work;
    // Room for the image, not for the new image beside it.
    SmallFileSystem disk(work.path / "disk", "512k");
    if (!disk.mounted) GTEST_SKIP() << "skipped: mounting a small file system failed here";
    const fs::path image = disk.where / "demo.img";
    makeImage(image);
    const std::string before = readFile(image);
    writeFile(image, before);  // every block taken: mformat leaves holes
    const CommandRun run =
        runCommand(TX2VELKARA_BINARY, {"--disk", "disk/demo.img"}, work.path, threeConversions);
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.errors, "tx2velkara: Disk full (disk/demo.img)\n");
    EXPECT_NE(run.output.find(errorScreen), std::string::npos) << run.output;
    EXPECT_TRUE(readFile(image) == before);
    EXPECT_EQ(folderEntries(disk.where), std::vector<std::string>{"demo.img"});
    EXPECT_EQ(fsckComplaints(image), "");
}
