// The batch run as a whole program: what it says about disks that cannot be
// converted, where a template comes from, the folders under --out, and that
// it never writes to standard output nor creates what it does not convert.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "support/program_run.h"

namespace {

namespace fs = std::filesystem;

void makeDemoDisk(const fs::path& folder, const std::vector<std::string>& options = {}) {
    std::vector<std::string> arguments = options;
    arguments.push_back(folder.string());
    TempDir anywhere;
    ASSERT_EQ(runCommand(TX2VELKARA_DEMO_GENERATOR, arguments, anywhere.path, "").exitStatus, 0);
}

// A copy of `file` in `folder`, under its own name.
void copyInto(const fs::path& file, const fs::path& folder) { fs::copy_file(file, folder / file.filename()); }

// Every file under `folder`, by its path below it, with its bytes.
std::map<std::string, std::string> treeOf(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file()) files[fs::relative(entry.path(), folder).generic_string()] = readFile(entry.path());
    return files;
}

TEST(BatchProgram, EachDiskThatCannotBeConvertedIsOneLineAndTheRunGoesOn) {
    TempDir work;
    makeDemoDisk(work.path / "good");
    fs::create_directory(work.path / "empty");
    // A setup file without its voice file; a disk without the template; a
    // template without the signature.
    fs::create_directory(work.path / "novoice");
    copyInto(work.path / "good" / "SETUP.S01", work.path / "novoice");
    copyInto(work.path / "good" / "DEMO.O01", work.path / "novoice");
    fs::create_directory(work.path / "notemplate");
    for (const char* name : {"SETUP.S01", "SETUP.V01"}) copyInto(work.path / "good" / name, work.path / "notemplate");
    fs::create_directory(work.path / "badtemplate");
    for (const char* name : {"SETUP.S01", "SETUP.V01"}) copyInto(work.path / "good" / name, work.path / "badtemplate");
    writeFile(work.path / "badtemplate" / "DEMO.O01", std::string(300, 'x'));
    // Not a floppy image at all; an image whose voice file's chain starts in
    // the setup file's (its first cluster in the second root entry).
    writeFile(work.path / "junk.img", std::string(737280, '\x5A'));
    makeDemoDisk(work.path / "damaged.img", {"--image"});
    std::string damaged = readFile(work.path / "damaged.img");
    const auto byte = [&](std::size_t at) { return static_cast<std::size_t>(static_cast<unsigned char>(damaged[at])); };
    const auto word = [&](std::size_t at) { return byte(at) | byte(at + 1) << 8; };
    // Bytes per sector times the reserved sectors and the FATs.
    const std::size_t root = word(11) * (word(14) + byte(16) * word(22));
    ASSERT_EQ(damaged.substr(root, 11), "SETUP   S01");
    ASSERT_EQ(damaged.substr(root + 32, 11), "SETUP   V01");
    damaged.replace(root + 32 + 26, 2, damaged.substr(root + 26, 2));
    writeFile(work.path / "damaged.img", damaged);
    // The default template on the computer is not a fallback.
    fs::copy_file(work.path / "good" / "DEMO.O01", work.path / "demo.o01");
    const auto before = treeOf(work.path);

    const CommandRun run = runCommand(TX2VELKARA_BINARY,
                                      {"--all", "empty", "novoice", "notemplate", "badtemplate", "junk.img",
                                       "damaged.img", "missing", "--disk", "good", "good"},
                                      work.path, "");
    // The listing and the voice file, which the program made, are named in
    // full as the dialogue's line names them; the image file as given.
    EXPECT_EQ(run.errors,
              "tx2velkara: empty: File not found (*.S?\? in " + fs::canonical(work.path / "empty").string() + ")\n"
              "tx2velkara: novoice: File not found (" + (fs::canonical(work.path / "novoice") / "SETUP.V01").string() +
                  ")\n"
              "tx2velkara: notemplate: File not found (demo.o01)\n"
              "tx2velkara: badtemplate: not a Velkara voice file (demo.o01)\n"
              "tx2velkara: junk.img: Disk-media error (junk.img)\n"
              "tx2velkara: damaged.img: Device I/O error (damaged.img)\n"
              "tx2velkara: missing: no such file\n"
              "tx2velkara: good: a folder, not a disk image file\n"
              "tx2velkara: 3 group files written from 9 disks; 8 problems\n");
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(run.exitStatus, 1);
    auto after = treeOf(work.path);
    for (const char* written : {"good/GRAND_PN.O01", "good/STRINGS.O01", "good/PAD_MIX.O01"}) {
        EXPECT_EQ(after.erase(written), 1u) << written;
    }
    // Nothing made for a missing voice file or template.
    EXPECT_EQ(after, before);
}

TEST(BatchProgram, ANamedTemplateMissingInTheDiskIsTakenFromTheComputer) {
    TempDir work;
    makeDemoDisk(work.path / "with");
    fs::create_directory(work.path / "without");
    for (const char* name : {"SETUP.S01", "SETUP.V01"}) copyInto(work.path / "with" / name, work.path / "without");
    fs::create_directory(work.path / "templates");
    fs::copy_file(work.path / "with" / "DEMO.O01", work.path / "templates" / "MINE.O01");
    fs::copy_file(work.path / "with" / "DEMO.O01", work.path / "with" / "MINE.O01");

    const CommandRun run =
        runCommand(TX2VELKARA_BINARY, {"--all", "--template", "templates/MINE.O01", "without"}, work.path, "");
    EXPECT_EQ(run.errors, "tx2velkara: 3 group files written from 1 disk; 0 problems\n");
    EXPECT_EQ(run.exitStatus, 0);
    const CommandRun inDisk = runCommand(TX2VELKARA_BINARY, {"--all", "--template", "mine.o01", "with"}, work.path, "");
    EXPECT_EQ(inDisk.exitStatus, 0) << inDisk.errors;
    for (const char* name : {"GRAND_PN.O01", "STRINGS.O01", "PAD_MIX.O01"}) {
        EXPECT_EQ(readFile(work.path / "without" / name), readFile(work.path / "with" / name)) << name;
        EXPECT_NE(readFile(work.path / "with" / name), "") << name;
    }
    EXPECT_FALSE(fs::exists(work.path / "templates" / "GRAND_PN.O01"));
}

TEST(BatchProgram, UnderOutEachPathHasAFolderOfItsName) {
    TempDir work;
    makeDemoDisk(work.path / "a" / "disk");
    makeDemoDisk(work.path / "b" / "disk");
    makeDemoDisk(work.path / "x.IMG", {"--image"});
    const auto before = treeOf(work.path);
    const fs::path start = work.path / "a" / "disk";

    const CommandRun run = runCommand(TX2VELKARA_BINARY,
                                      {"--all", "--verbose", "--out", "../../out", ".", "../../b/disk/", "../../x.IMG",
                                       "../../b/disk"},
                                      start, "");
    EXPECT_EQ(run.exitStatus, 0) << run.errors;
    EXPECT_EQ(run.output, "");
    std::string expectedLines;
    for (const char* path : {".", "../../b/disk/", "../../x.IMG", "../../b/disk"}) {
        expectedLines += std::string("tx2velkara: ") + path + ": wrote GRAND_PN.O01 (SETUP.S01 voice 1 (GRAND PNO))\n";
        expectedLines += std::string("tx2velkara: ") + path + ": wrote STRINGS.O01 (SETUP.S01 voice 2 (STRINGS))\n";
        expectedLines += std::string("tx2velkara: ") + path + ": wrote PAD_MIX.O01 (SETUP.S01 voice 3 (PAD MIX))\n";
    }
    EXPECT_EQ(run.errors, expectedLines + "tx2velkara: 12 group files written from 4 disks; 0 problems\n");
    // "." is the folder's own name; a second "disk" gets -2, a third -3.
    std::vector<std::string> folders;
    for (const auto& entry : fs::directory_iterator(work.path / "out")) folders.push_back(entry.path().filename().string());
    std::sort(folders.begin(), folders.end());
    EXPECT_EQ(folders, (std::vector<std::string>{"disk", "disk-2", "disk-3", "x"}));
    const auto out = treeOf(work.path / "out");
    EXPECT_EQ(out.size(), 12u);
    for (const auto& [name, bytes] : out) EXPECT_EQ(bytes, out.at("disk/" + fs::path(name).filename().string())) << name;
    // Nothing in the disks.
    auto after = treeOf(work.path);
    std::erase_if(after, [](const auto& file) { return file.first.rfind("out/", 0) == 0; });
    EXPECT_EQ(after, before);
}

// An image named "...img" would have the BASE "..": its files go to DIR/disk,
// never beside DIR.
TEST(BatchProgram, AnImageWithoutANameOfItsOwnGetsTheFolderDisk) {
    TempDir work;
    makeDemoDisk(work.path / "...img", {"--image"});
    const CommandRun run = runCommand(TX2VELKARA_BINARY, {"--all", "--out", "out", "...img"}, work.path, "");
    EXPECT_EQ(run.errors, "tx2velkara: 3 group files written from 1 disk; 0 problems\n");
    EXPECT_EQ(folderEntries(work.path),
              (std::vector<std::string>{"...img", "out", "out/disk", "out/disk/GRAND_PN.O01", "out/disk/PAD_MIX.O01",
                                        "out/disk/STRINGS.O01"}));
}

// Velkara finds a voice's waves by name: a voice that plays a wave whose name
// another wave of the setup has too gets a note per name, which is no problem
// and leaves the files as they are without it.
TEST(BatchProgram, AVoiceThatPlaysAWaveOfASharedNameGetsANote) {
    TempDir work;
    makeDemoDisk(work.path / "plain");
    makeDemoDisk(work.path / "same", {"--same-wave-names"});
    makeDemoDisk(work.path / "same.img", {"--same-wave-names", "--image"});
    const std::string note1 = ": note: SETUP.S01 voice 1 (GRAND PNO): waves 0 and 10 are both named PIANO C3; load "
                              "them one by one with the wave utility\n";
    const std::string note2 = ": note: SETUP.S01 voice 2 (STRINGS): waves 1, 11 and 12 are all named STR LOW; load "
                              "them one by one with the wave utility\n";
    const std::string wrote1 = ": wrote GRAND_PN.O01 (SETUP.S01 voice 1 (GRAND PNO))\n";
    const std::string wrote2 = ": wrote STRINGS.O01 (SETUP.S01 voice 2 (STRINGS))\n";
    const std::string wrote3 = ": wrote PAD_MIX.O01 (SETUP.S01 voice 3 (PAD MIX))\n";
    const auto line = [](const std::string& path, const std::string& rest) { return "tx2velkara: " + path + rest; };
    struct Case {
        std::vector<std::string> arguments;
        std::string errors;
    };
    const Case cases[] = {
        {{"--all", "plain"}, "tx2velkara: 3 group files written from 1 disk; 0 problems\n"},
        {{"--all", "same"}, line("same", note1) + line("same", note2) +
                                "tx2velkara: 3 group files written from 1 disk; 0 problems\n"},
        // Each note after its voice's line; an image's once it is saved.
        {{"--all", "--verbose", "same", "same.img", "plain"},
         line("same", wrote1) + line("same", note1) + line("same", wrote2) + line("same", note2) + line("same", wrote3) +
             line("same.img", wrote1) + line("same.img", note1) + line("same.img", wrote2) + line("same.img", note2) +
             line("same.img", wrote3) + line("plain", wrote1) + line("plain", wrote2) + line("plain", wrote3) +
             "tx2velkara: 9 group files written from 3 disks; 0 problems\n"},
        {{"--all", "--out", "out", "same.img"}, line("same.img", note1) + line("same.img", note2) +
                                                    "tx2velkara: 3 group files written from 1 disk; 0 problems\n"},
    };
    for (const Case& c : cases) {
        const CommandRun run = runCommand(TX2VELKARA_BINARY, c.arguments, work.path, "");
        EXPECT_EQ(run.errors, c.errors) << c.arguments.back();
        EXPECT_EQ(run.exitStatus, 0) << c.arguments.back();
        EXPECT_EQ(run.output, "");
    }
    // The notes change no file: the group files are those of the plain disk.
    for (const char* name : {"GRAND_PN.O01", "STRINGS.O01", "PAD_MIX.O01"}) {
        const std::string plain = readFile(work.path / "plain" / name);
        EXPECT_NE(plain, "") << name;
        EXPECT_EQ(readFile(work.path / "same" / name), plain) << name;
        EXPECT_EQ(readFile(work.path / "out" / "same" / name), plain) << name;
    }
}

TEST(BatchProgram, AnEmptyFolderGetsNothingAndTheProblemIsSaid) {
    TempDir folder;
    const CommandRun run = runCommand(TX2VELKARA_BINARY, {"--all"}, folder.path, "k\n0\ny\n");
    EXPECT_EQ(run.errors,
              "tx2velkara: .: File not found (*.S?\? in " + fs::canonical(folder.path).string() + ")\n"
              "tx2velkara: 0 group files written from 1 disk; 1 problem\n");
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_TRUE(folderEntries(folder.path).empty());
}

}  // namespace
