// The whole program on floppy images (`--disk`): the same session as in a
// folder holding the same files, checked back with mtools and fsck.fat; the
// image file's refusals at the start; damage, a full disk and a
// write-protected one.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/disk_tools.h"
#include "support/program_run.h"

namespace {

namespace fs = std::filesystem;

// Runs the built program as a child process on floppy images and judges it by its output, its exit
// status and the bytes it leaves in the image. In the parity tests makeDemoFolder fills a folder,
// copyIntoImage puts the same bytes into an image, one scripted session runs on each, and
// comparable brings both outputs to one form before they are compared. The results are read back
// with outside tools, so the check does not rest on the program's own reading. The later tests
// build a special image or start from demoImage, and compare its bytes or directory around one
// session.
const std::vector<std::string> demoFiles = {"DEMO.O01", "SETUP.S01", "SETUP.V01"};

// Key, the default setup file, voice 2 with the default template, voice 3
// the same, then leave.
const std::string twoConversions = "k\n2\n\n3\n\n0\ny\n";

// The same through the sub-folder: typed names with both separators.
const std::string twoConversionsInSub = "kSUB\\SETUP.S01\n2\nsub/demo.o01\n3\nSUB\\DEMO.O01\n0\ny\n";

// Returns void because ASSERT_EQ leaves the function with a bare return. The callers do not create
// the folder first, so the generator has to.
void makeDemoFolder(const fs::path& folder) {
    const std::string command = std::string(TX2VELKARA_DEMO_GENERATOR) + " " + quoted(folder.string()) + " >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
}

// The folder's or the image's directory line as "DIR", the free figure as
// "N", and the cells of each listing in byte order: each directory holds
// its entries in an order of its own.
std::string comparable(const std::string& output, const std::string& directoryLine) {
    std::istringstream lines(maskFreeSpace(output));
    std::string result;
    std::vector<std::string> cells;
    // A listing line is a whole number of 18-character cells: 12 for the padded name and 6 for the
    // tag, blank or "<DIR> ". "SETUP   .S01      " is one such cell. The empty line needs its own
    // test, since 0 % 18 is 0 and the loop would accept it.
    auto isCellLine = [](const std::string& line) {
        if (line.empty() || line.size() % 18 != 0) return false;
        for (std::size_t at = 0; at < line.size(); at += 18) {
            const std::string tag = line.substr(at + 12, 6);
            if (tag != "      " && tag != "<DIR> ") return false;
        }
        return true;
    };
    for (std::string line; std::getline(lines, line);) {
        if (isCellLine(line)) {
            // Cells are gathered over consecutive lines, so sorting covers the whole listing and
            // not just one row.
            for (std::size_t at = 0; at < line.size(); at += 18) cells.push_back(line.substr(at, 18));
            continue;
        }
        // The first line that is not a row of cells ends the listing: the sorted cells go out as
        // one line ahead of it.
        if (!cells.empty()) {
            std::sort(cells.begin(), cells.end());
            for (const auto& cell : cells) result += cell;
            result += "\n";
            cells.clear();
        }
        result += (line == directoryLine ? "DIR" : line) + "\n";
    }
    return result;
}

// Sorted because directory_iterator gives no fixed order and the callers compare whole vectors.
// Sub-folders are left out, as filesInImageRoot leaves them out too.
std::vector<std::string> regularFilesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.is_regular_file()) names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> filesInImageRoot(const fs::path& image) {
    std::istringstream lines(runTool("mdir -b -i " + quoted(image.string()) + " ::").output);
    std::vector<std::string> names;
    for (std::string line; std::getline(lines, line);) {
        // mdir -b prints full paths, so "::/SETUP.S01" gives "SETUP.S01" while "::/SUB/" is
        // dropped for its final slash. The prefix test comes first and so keeps back() from being
        // called on an empty line.
        if (line.rfind("::/", 0) == 0 && line.back() != '/') names.push_back(line.substr(3));
    }
    std::sort(names.begin(), names.end());
    return names;
}

struct Layout {
    int kilobytes;
    bool inSub;  // the demo files also in SUB, and the session types SUB's names
};

}  // namespace

TEST(DiskImageProgram, TheImageSessionMatchesTheFolderSession) {
    const std::vector<Layout> layouts{{360, false}, {720, false}, {1200, false}, {1440, false},
                                      {2880, false}, {720, true},  {1440, true}};
    for (const auto& layout : layouts) {
        SCOPED_TRACE(std::to_string(layout.kilobytes) + (layout.inSub ? "K, in SUB" : "K"));
        TempDir work;
        const fs::path folder = work.path / "folder";
        // The image session starts in this empty folder, so a file written to the working
        // directory instead of the image shows up in the is_empty check below.
        const fs::path elsewhere = work.path / "elsewhere";
        const fs::path image = work.path / "disk.img";
        makeDemoFolder(folder);
        fs::create_directory(elsewhere);
        formatFloppy(image, layout.kilobytes);
        for (const auto& name : demoFiles) copyIntoImage(image, name, readFile(folder / name));
        if (layout.inSub) {
            makeDemoFolder(folder / "SUB");
            // These copies come from the root files, not from folder/SUB, so the two sessions
            // match only if the generator writes the same bytes on each run.
            for (const auto& name : demoFiles) copyIntoImage(image, "SUB/" + name, readFile(folder / name));
        }
        // Taken before the session, because the first listing shows the free space as it is before
        // the conversions use some of it.
        const long long freeBefore = freeBytesByMdir(image);
        const std::string input = layout.inSub ? twoConversionsInSub : twoConversions;

        const CommandRun inFolder = runCommand(TX2VELKARA_BINARY, {}, folder, input);
        const CommandRun onImage = runCommand(TX2VELKARA_BINARY, {"--disk", image.string()}, elsewhere, input);
        EXPECT_EQ(inFolder.exitStatus, 0);
        EXPECT_EQ(onImage.exitStatus, 0);
        EXPECT_EQ(onImage.errors, "");
        EXPECT_EQ(comparable(onImage.output, "A:\\"), comparable(inFolder.output, folder.string()));
        // Checked on the raw output, since comparable masks the free figure and would hide a wrong
        // one.
        EXPECT_NE(onImage.output.find("\nA:\\\nSETUP   .S01      \n " + std::to_string(freeBefore) + " Bytes free\n"),
                  std::string::npos)
            << onImage.output;

        // The same files with the same bytes; the image sound; nothing written beside it.
        const auto written = regularFilesIn(folder);
        // Three demo files and one new file per conversion make 5. Without this count, two
        // sessions that both wrote nothing would still match. The new files are expected in the
        // root even when the typed names lie in SUB.
        EXPECT_EQ(written.size(), demoFiles.size() + 2);
        EXPECT_EQ(filesInImageRoot(image), written);
        for (const auto& name : written) EXPECT_EQ(copyOutOfImage(image, name), readFile(folder / name)) << name;
        EXPECT_EQ(fsckComplaints(image), "");
        EXPECT_TRUE(fs::is_empty(elsewhere));
        // The folder that holds the image is checked as well, so a temporary file left beside it
        // fails the test.
        EXPECT_EQ(regularFilesIn(work.path), std::vector<std::string>{"disk.img"});
    }
}

// Without the x86 jump the parameter block still holds, as mtools and
// fsck.fat take it: 224 root entries put the data at sector 21, where the
// standard 720K layout (whose media byte this image has) would put it at 14.
TEST(DiskImageProgram, ABootSectorWithoutTheJumpIsReadByItsParameterBlock) {
    TempDir work;
    const fs::path folder = work.path / "folder";
    const fs::path elsewhere = work.path / "elsewhere";
    const fs::path image = work.path / "disk.img";
    makeDemoFolder(folder);
    fs::create_directory(elsewhere);
    // With -r 14 the root directory takes 14 sectors of 512 bytes, which is 14 * 16 = 224 entries
    // of 32 bytes. After 1 boot sector and two FATs of 3 sectors each, the data starts at 1 + 6 +
    // 14 = 21.
    const auto made = runTool("mformat -C -f 720 -r 14 -m 0xF9 -i " + quoted(image.string()) + " ::");
    ASSERT_EQ(made.exitStatus, 0) << made.output;
    for (const auto& name : demoFiles) copyIntoImage(image, name, readFile(folder / name));
    std::string bytes = readFile(image);
    // Overwrites the three jump bytes with zeros in place, so the length and every later offset
    // stay the same.
    bytes.replace(0, 3, 3, '\0');
    writeFile(image, bytes);
    // The outside tools must accept the edited image first; otherwise a failure below would say
    // nothing about the program.
    ASSERT_EQ(fsckComplaints(image), "");
    ASSERT_EQ(copyOutOfImage(image, "SETUP.V01"), readFile(folder / "SETUP.V01"));

    const CommandRun inFolder = runCommand(TX2VELKARA_BINARY, {}, folder, twoConversions);
    const CommandRun onImage = runCommand(TX2VELKARA_BINARY, {"--disk", image.string()}, elsewhere, twoConversions);
    EXPECT_EQ(inFolder.exitStatus, 0);
    EXPECT_EQ(onImage.exitStatus, 0);
    EXPECT_EQ(onImage.errors, "");
    EXPECT_EQ(comparable(onImage.output, "A:\\"), comparable(inFolder.output, folder.string()));
    const auto written = regularFilesIn(folder);
    EXPECT_EQ(written.size(), demoFiles.size() + 2);
    EXPECT_EQ(filesInImageRoot(image), written);
    for (const auto& name : written) EXPECT_EQ(copyOutOfImage(image, name), readFile(folder / name)) << name;
    EXPECT_EQ(fsckComplaints(image), "");
    // The bytes were saved after the jump was cleared, so the session may neither put a jump back
    // nor alter the parameter block.
    EXPECT_EQ(readFile(image).substr(0, 512), bytes.substr(0, 512));
}

TEST(DiskImageProgram, AnImageFileThatCannotServeIsRefusedBeforeTheTerminalIsTouched) {
    TempDir work;
    fs::create_directory(work.path / "folder");
    // The link exists but its target is never created; the expected message is the one for a
    // missing file, with the link's own name.
    fs::create_symlink(work.path / "gone.img", work.path / "dangling.img");
    const fs::path large = work.path / "large.img";
    writeFile(large, "");
    fs::resize_file(large, 33u * 1024 * 1024);
    struct Refusal {
        std::vector<std::string> arguments;
        std::string errors;  // standard error, exactly
        int status;
    };
    const std::string usage = "Try 'tx2velkara --help'.\n";
    const std::string missing = (work.path / "none.img").string();
    const std::string dangling = (work.path / "dangling.img").string();
    const std::string folder = (work.path / "folder").string();
    // Mistakes in the options end with status 2 and the usage hint; a well-formed option whose
    // file cannot serve ends with status 1 and no hint.
    const std::vector<Refusal> refusals{
        {{"--disk"}, "tx2velkara: option '--disk' needs an image file\n" + usage, 2},
        {{"-d"}, "tx2velkara: option '-d' needs an image file\n" + usage, 2},
        {{"--disk="}, "tx2velkara: an empty image file name\n" + usage, 2},
        {{"--disk", missing}, "tx2velkara: " + missing + ": no such file\n", 1},
        {{"-d", dangling}, "tx2velkara: " + dangling + ": no such file\n", 1},
        {{"--disk=" + folder}, "tx2velkara: " + folder + ": a folder, not a disk image file\n", 1},
        {{"--disk", "/dev/null"}, "tx2velkara: /dev/null: not a regular file\n", 1},
        {{"--disk", large.string()}, "tx2velkara: " + large.string() + ": larger than 32 MiB, which no floppy image is\n",
         1},
    };
    for (const auto& refusal : refusals) {
        // A full session is supplied as input, so a run that got past the refusal would show
        // output and fail the empty-output check.
        const CommandRun run = runCommand(TX2VELKARA_BINARY, refusal.arguments, work.path, twoConversions);
        EXPECT_EQ(run.errors, refusal.errors) << refusal.arguments[0];
        EXPECT_EQ(run.exitStatus, refusal.status) << refusal.arguments[0];
        EXPECT_EQ(run.output, "") << refusal.arguments[0];
    }
}

namespace {

// An image of the demo disk as make-demo-disk writes it.
fs::path demoImage(const TempDir& work) {
    const fs::path image = work.path / "demo.img";
    const std::string command =
        std::string(TX2VELKARA_DEMO_GENERATOR) + " --image " + quoted(image.string()) + " >/dev/null";
    // EXPECT_EQ and not ASSERT_EQ, whose bare return does not compile in a function that returns a
    // value.
    EXPECT_EQ(std::system(command.c_str()), 0);
    return image;
}

const std::string errorScreen = "Error somewhere.  Please check the following:\n";

}  // namespace

TEST(DiskImageProgram, TheDemoImageWorksAndALinkToItIsFollowed) {
    TempDir work;
    const fs::path image = demoImage(work);
    // 720 * 1024 = 737280 bytes, the size of a 720K floppy.
    EXPECT_EQ(fs::file_size(image), 737280u);
    EXPECT_EQ(fsckComplaints(image), "");
    fs::create_directory(work.path / "links");
    fs::create_symlink(image, work.path / "links" / "floppy.ima");
    const CommandRun run = runCommand(TX2VELKARA_BINARY, {"-d", "links/floppy.ima"}, work.path, twoConversions);
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.output.find(errorScreen), std::string::npos) << run.output;
    // A save that put a new file at the link's own path would turn the link into a regular file
    // and leave demo.img without the new group files.
    EXPECT_TRUE(fs::is_symlink(work.path / "links" / "floppy.ima"));
    EXPECT_EQ(filesInImageRoot(image),
              (std::vector<std::string>{"DEMO.O01", "PAD_MIX.O01", "SETUP.S01", "SETUP.V01", "STRINGS.O01"}));
    EXPECT_EQ(fsckComplaints(image), "");
}

TEST(DiskImageProgram, AFileWithALongNameIsListedByItsShortNameAndReplacedCleanly) {
    TempDir work;
    const fs::path image = demoImage(work);
    copyIntoImage(image, "Template with a long name.o01", copyOutOfImage(image, "DEMO.O01"));
    // The short name is STRINGS.O01, which is the file that converting voice 2 writes. The
    // mixed-case name is kept in long-name entries, which must go with the replaced file for
    // fsck.fat to stay silent.
    copyIntoImage(image, "Strings.o01", "the old group file");
    const CommandRun run = runCommand(TX2VELKARA_BINARY, {"-d", image.string()}, work.path, "k\n2\n\n0\ny\n");
    EXPECT_NE(run.output.find("TEMPLA~1.O01      "), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("STRINGS .O01      "), std::string::npos) << run.output;
    EXPECT_EQ(fsckComplaints(image), "");
    EXPECT_NE(copyOutOfImage(image, "STRINGS.O01"), "the old group file");
}

TEST(DiskImageProgram, UnrecognisedContentsStartTheSessionAndTheFirstListingFails) {
    TempDir work;
    const fs::path image = work.path / "blank.img";
    // The size is that of a 720K image, so only the contents can give it away, and those are not
    // looked at until the first listing.
    writeFile(image, std::string(737280, '\0'));
    const CommandRun run = runCommand(TX2VELKARA_BINARY, {"-d", image.string()}, work.path, twoConversions);
    EXPECT_NE(run.output.find("A:\\\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find(errorScreen), std::string::npos) << run.output;
    EXPECT_EQ(readFile(image), std::string(737280, '\0'));
}

TEST(DiskImageProgram, AFullDiskEndsInTheErrorScreenWithTheImageFileUnchanged) {
    TempDir work;
    const fs::path image = demoImage(work);
    // One file of exactly the free size takes every free cluster; the assertion below confirms
    // that nothing is left.
    copyIntoImage(image, "FILLER", std::string(static_cast<std::size_t>(freeBytesByMdir(image)), 'f'));
    ASSERT_EQ(freeBytesByMdir(image), 0);
    const std::string before = readFile(image);
    const CommandRun run = runCommand(TX2VELKARA_BINARY, {"-d", image.string()}, work.path, twoConversions);
    EXPECT_NE(run.output.find(errorScreen), std::string::npos) << run.output;
    // Compared inside EXPECT_TRUE so that a failure does not print two whole images.
    EXPECT_TRUE(readFile(image) == before);
}

TEST(DiskImageProgram, AWriteProtectedImageIsReadAndNeverWritten) {
    TempDir work;
    const fs::path image = demoImage(work);
    // The folder may be written, the image file may not: only the file's own
    // protection keeps it as it is.
    fs::permissions(work.path, fs::perms::all);
    fs::permissions(image, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    // Root writes any file: the session runs as an unprivileged user then,
    // from a copy of the program that such a user may run wherever the build is.
    std::string program = TX2VELKARA_BINARY;
    std::vector<std::string> arguments{"-d", image.string()};
    if (::geteuid() == 0) {
        fs::create_directory(work.path / "bin");
        fs::copy_file(program, work.path / "bin" / "tx2velkara");
        // All permissions less write for group and others is 0755: the unprivileged user can enter
        // the folder and run the copy but not change it.
        fs::permissions(work.path / "bin", fs::perms::all & ~fs::perms::group_write & ~fs::perms::others_write);
        program = (work.path / "bin" / "tx2velkara").string();
        // A trial run with --version shows whether setpriv can switch users here at all, before
        // the real session depends on it.
        if (runTool("setpriv --reuid=65534 --regid=65534 --clear-groups " + program + " --version").exitStatus != 0) {
            GTEST_SKIP() << "cannot run the program as an unprivileged user here";
        }
        // The command becomes setpriv, its three options, the program's path, then -d and the
        // image. The path has to be inserted before program is reassigned on the next line.
        arguments.insert(arguments.begin(), {"--reuid=65534", "--regid=65534", "--clear-groups", program});
        program = "/usr/bin/setpriv";
    }
    const std::string before = readFile(image);
    const CommandRun run = runCommand(program, arguments, work.path, twoConversions);
    // This text shows that the voice was read from the image, so the error screen comes after
    // reading worked and not from a failure to open the file.
    EXPECT_NE(run.output.find("Waves in STRINGS"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find(errorScreen), std::string::npos) << run.output;
    EXPECT_TRUE(readFile(image) == before);
    EXPECT_EQ(regularFilesIn(work.path), std::vector<std::string>{"demo.img"});
}
