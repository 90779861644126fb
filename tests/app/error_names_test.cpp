// The line on standard error after the error screen names what the error is
// about: a typed name as it was typed (an empty answer as the default the
// program spells), a name the program made in full as resolved, a listing's
// pattern in its folder, a voice with its voice file, and the image file as
// the command line gave it.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/program_run.h"
#include "support/sampler_fixtures.h"

namespace {

namespace fs = std::filesystem;

// Voice 1 "GRAND PNO" plays wave 5; voice 2 "LOUD" reaches wave 255, which
// the group file cannot number.
void writeDisk(const fs::path& folder) {
    writeFile(folder / "SETUP.S01", buildSetupFile('2', {"PIANO1", "", "", "", "", "BASSLOW"}));
    std::vector<FixtureVoice> voices(32, FixtureVoice{"init", {}, 0});
    voices[0] = {"GRAND PNO", {{5, 36}}, 0};
    voices[1] = {"LOUD", {{6, 36}}, 0};
    writeFile(folder / "SETUP.V01", buildVoiceFile('2', voices, {{5, 5}, {6, 255}}));
    writeFile(folder / "DEMO.O01", buildTemplateFile());
}

std::string replaced(std::string text, const std::string& mark, const std::string& with) {
    for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + with.size()))
        text.replace(at, mark.size(), with);
    return text;
}

struct NameCase {
    const char* what;
    std::function<void(const fs::path&)> prepare;  // after the disk is written
    std::string input;
    std::string line;  // "{disk}" stands for the folder's full path
};

TEST(ErrorNames, EachLineNamesWhatItIsAbout) {
    const auto none = [](const fs::path&) {};
    const std::vector<NameCase> cases = {
        {"a typed name's folder missing", none, "kx/y.s01\n", "Path not found (x/y.s01)"},
        {"a typed name in another case", none, "kNOSUCH/Setup.s01\n", "Path not found (NOSUCH/Setup.s01)"},
        {"a typed name that breaks the rules", none, "ka+b.s01\n", "Bad file name (a+b.s01)"},
        {"a typed drive", none, "kC:SETUP.S01\n", "Device unavailable (C:SETUP.S01)"},
        {"a typed name without a voice file's", none, "kSETUP.\n", "Illegal function call (SETUP.)"},
        {"bytes beyond ASCII, typed", none, "kx/\xc3\xa9.s01\n", "Bad file name (x/??.s01)"},
        {"the default setup name", [](const fs::path& d) { fs::remove(d / "SETUP.S01"); fs::create_directory(d / "SETUP.S01"); },
         "k\n", "Path/File access error (SETUP.s01)"},
        {"the default template name",
         [](const fs::path& d) {
             fs::rename(d / "DEMO.O01", d / "OTHER.O01");
             fs::create_directory(d / "DEMO.O01");
         },
         "k\n1\n\n", "Path/File access error (demo.o01)"},
        {"a typed template name", none, "k\n1\nnosuch/t.o01\n", "Path not found (nosuch/t.o01)"},
        {"a voice file made from the setup name",
         [](const fs::path& d) {
             writeFile(d / "FOLDER.S01", buildSetupFile('2', {}));
             fs::create_directory(d / "FOLDER.V01");
         },
         "kfolder.s01\n", "Path/File access error ({disk}/FOLDER.V01)"},
        {"a group file made from a voice", [](const fs::path& d) { fs::create_directory(d / "GRAND_PN.O01"); },
         "k\n1\n\n", "Path/File access error ({disk}/GRAND_PN.O01)"},
        {"a voice whose wave has no number", none, "k\n2\n\n", "Illegal function call (voice 2 (LOUD) of {disk}/SETUP.V01)"},
        {"no setup file to list", [](const fs::path& d) { fs::remove(d / "SETUP.S01"); }, "k", "File not found (*.S?? in {disk})"},
        {"no template to list", [](const fs::path& d) { fs::remove(d / "DEMO.O01"); }, "k\n1\n",
         "File not found (*.O?? in {disk})"},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir disk;
        writeDisk(disk.path);
        c.prepare(disk.path);
        RunOptions options;
        options.input = c.input;
        const ProgramRun run = runProgram(disk.path, options);
        EXPECT_EQ(run.exitStatus, 1);
        EXPECT_EQ(run.errors, "tx2velkara: " + replaced(c.line, "{disk}", fs::canonical(disk.path).string()) + "\n");
    }
}

// Handles that run out give "Too many files" wherever they run out, a
// listing included: under each limit on handles from the smallest the
// program starts with up to one that is enough.
TEST(ErrorNames, HandlesThatRunOutAreTooManyFilesWhereverTheyRunOut) {
#if defined(__SANITIZE_ADDRESS__)
    // Their check of the memory behind a pointer opens a pipe, which the
    // limit refuses, so they report sound objects as broken.
    GTEST_SKIP() << "the sanitizers' own checks need handles that these limits take away";
#endif
    TempDir disk;
    writeDisk(disk.path);
    const std::string folder = fs::canonical(disk.path).string();
    std::vector<std::string> lines;
    bool finished = false;
    for (int limit = 3; limit <= 16 && !finished; ++limit) {
        SCOPED_TRACE(limit);
        RunOptions options;
        options.input = "k\n1\n\n0\ny\n";
        options.shellLine = "ulimit -n " + std::to_string(limit) + " && exec \"$1\"";
        const ProgramRun run = runProgram(disk.path, options);
        finished = run.exitStatus == 0;
        // Below a few handles the system cannot even load the program.
        if (finished || run.exitStatus == 127) continue;
        EXPECT_EQ(run.exitStatus, 1);
        EXPECT_EQ(run.errors.rfind("tx2velkara: Too many files (", 0), 0u) << run.errors;
        lines.push_back(run.errors);
    }
    EXPECT_TRUE(finished);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "tx2velkara: Too many files (*.O?? in " + folder + ")\n"),
              lines.end())
        << ::testing::PrintToString(lines);
}

// In a floppy image the names the program makes are the image's own (A:\),
// and what fails on the image file itself names it as the command line did.
TEST(ErrorNames, InAnImageTheLineNamesTheImagesFilesOrTheImageFile) {
    TempDir work;
    const std::string generator = TX2VELKARA_DEMO_GENERATOR;
    ASSERT_EQ(std::system((generator + " --image '" + (work.path / "demo.img").string() + "' >/dev/null").c_str()), 0);
    writeFile(work.path / "blank.img", std::string(737280, '\0'));
    // The demo image's free space taken by one file.
    writeFile(work.path / "full.img", readFile(work.path / "demo.img"));
    const std::string fill = "f=$(mdir -i \"$1\" :: | sed -n 's/ bytes free//p' | tr -d ' ') && "
                             "head -c \"$f\" /dev/zero >\"$2\" && mcopy -i \"$1\" \"$2\" ::FILLER";
    ASSERT_EQ(std::system(("sh -c " + shellQuote(fill) + " sh " + shellQuote((work.path / "full.img").string()) + " " +
                           shellQuote((work.path / "filler").string()))
                              .c_str()),
              0);
    struct ImageCase {
        const char* what;
        std::string image;
        std::string input;
        std::string line;
    };
    const std::vector<ImageCase> cases = {
        {"a typed name's folder missing", "demo.img", "kx/y.s01\n", "Path not found (x/y.s01)"},
        {"a group file that does not fit", "full.img", "k\n1\n\n", "Disk full (A:\\GRAND_PN.O01)"},
        {"contents that are no floppy's", "blank.img", "k", "Disk-media error (blank.img)"},
    };
    for (const ImageCase& c : cases) {
        SCOPED_TRACE(c.what);
        const CommandRun run = runCommand(TX2VELKARA_BINARY, {"--disk", c.image}, work.path, c.input);
        EXPECT_EQ(run.exitStatus, 1);
        EXPECT_EQ(run.errors, "tx2velkara: " + c.line + "\n");
    }
}

// The image file on a disk too small for the new image beside it: the save
// fails on the disk that holds the image, not in the image. Needs root to
// mount that disk.
TEST(ErrorNames, AFullDiskUnderTheImageNamesTheImageFile) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to mount a small file system";
    TempDir work;
    const fs::path small = work.path / "small";
    fs::create_directory(small);
    if (::mount("tmpfs", small.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=1024k") != 0)
        GTEST_SKIP() << "mounting a small file system failed here";
    const std::string generator = TX2VELKARA_DEMO_GENERATOR;
    const bool made = std::system((generator + " --image '" + (small / "demo.img").string() + "' >/dev/null").c_str()) == 0;
    const CommandRun run = runCommand(TX2VELKARA_BINARY, {"--disk", "small/demo.img"}, work.path, "k\n1\n\n");
    ::umount2(small.c_str(), MNT_DETACH);
    ASSERT_TRUE(made);
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.errors, "tx2velkara: Disk full (small/demo.img)\n");
}

}  // namespace
