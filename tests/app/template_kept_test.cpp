// A file the run reads is never replaced by a group file, judged as files:
// the template that the dialogue just read, whatever the name it was given,
// and in a batch the template of each disk however its path was written,
// with --out never pointing into the disk itself.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "support/program_run.h"

namespace {

namespace fs = std::filesystem;

// Seed 5's voice 1 is named "demo": its group file is DEMO.O01, the name of
// the default template.
void makeSeed5Disk(const fs::path& disk, bool image = false) {
    // The disk is written to the path passed in and nothing is returned, because ASSERT_EQ may be
    // used only in a function returning void.
    std::vector<std::string> arguments{"--seed", "5"};
    if (image) arguments.push_back("--image");
    arguments.push_back(disk.string());
    // The generator runs in a temporary folder of its own, so `disk` has to be a path that does
    // not depend on the caller's folder.
    TempDir anywhere;
    ASSERT_EQ(runCommand(TX2VELKARA_DEMO_GENERATOR, arguments, anywhere.path, "").exitStatus, 0);
}

// Every file under `folder`, by its path below it, with its bytes.
std::map<std::string, std::string> treeOf(const fs::path& folder) {
    // Folders get no entry, so an added empty folder leaves the map unchanged. A link to a file is
    // recorded with the bytes of its target, while a link to a folder is not walked into.
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            files[fs::relative(entry.path(), folder).generic_string()] = readFile(entry.path());
    return files;
}

// Each case makes DEMO.O01 both the template and the output of voice 1, then compares the disk
// before and after the refused run. A last run with a separate template shows that the same output
// name is otherwise replaced.
TEST(TemplateKept, TheDialogueRefusesToWriteOverTheTemplateItJustRead) {
    struct Case {
        const char* name;
        bool image;
        std::string answer;  // at the template prompt
        std::string link;    // made in the folder first, to DEMO.O01
    };
    const Case cases[] = {
        {"the default, in a folder", false, "", ""},
        {"the default, in an image", true, "", ""},
        {"typed in another case", false, "Demo.O01", ""},
        {"typed through a path", false, "../disk/./DEMO.O01", ""},
        {"another name of the same file", false, "MINE.O01", "MINE.O01"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir work;
        // The folder has to be called "disk", since one answer reaches the template through
        // "../disk/./DEMO.O01" from inside it.
        const fs::path disk = work.path / (c.image ? "disk.img" : "disk");
        makeSeed5Disk(disk, c.image);
        // Two hard links share one file but no part of their names, so comparing paths, however
        // normalised, could not find this match.
        if (!c.link.empty()) fs::create_hard_link(disk / "DEMO.O01", disk / c.link);
        // An image as its bytes, a folder as its files.
        const auto contents = [&] {
            // The image becomes a single entry under an empty key, which lets both kinds of disk
            // be compared as the same map type.
            return c.image ? std::map<std::string, std::string>{{"", readFile(disk)}} : treeOf(disk);
        };
        const auto before = contents();
        const std::vector<std::string> arguments =
            c.image ? std::vector<std::string>{"--disk", disk.string()} : std::vector<std::string>{};
        // The answers are a key, Enter for the default setup name, voice 1, the template, then 0
        // and y to leave. An empty template answer takes the default, DEMO.O01.
        const CommandRun run = runCommand(TX2VELKARA_BINARY, arguments, c.image ? work.path : disk,
                                          "k\n1\n" + c.answer + "\n0\ny\n");
        EXPECT_EQ(run.exitStatus, 1);
        // The message names the group file, not what was typed: with MINE.O01 as the answer it
        // still says DEMO.O01.
        EXPECT_EQ(run.errors, "tx2velkara: Permission denied (DEMO.O01 is the template)\n");
        EXPECT_NE(run.output.find("Error somewhere.  Please check the following:"), std::string::npos);
        EXPECT_EQ(contents(), before);
    }
    // Another template: the voice's file replaces the old DEMO.O01 as before.
    TempDir work;
    makeSeed5Disk(work.path);
    // A copy has the same bytes as DEMO.O01 but is a file of its own, so this run also shows that
    // equal contents alone do not cause a refusal.
    fs::copy_file(work.path / "DEMO.O01", work.path / "OTHER.O01");
    const std::string old = readFile(work.path / "DEMO.O01");
    const CommandRun run = runCommand(TX2VELKARA_BINARY, {}, work.path, "k\n1\nOTHER.O01\n0\ny\n");
    EXPECT_EQ(run.exitStatus, 0) << run.errors;
    EXPECT_NE(readFile(work.path / "DEMO.O01"), old);
}

TEST(TemplateKept, InABatchTheTemplateIsKeptHoweverItsPathIsWritten) {
    const std::string skipped = "tx2velkara: disk1: skipped SETUP.S01 voice 1 (demo): DEMO.O01 is the template\n";
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
    };
    // One work folder serves all the cases because `full` is built from its path; each case
    // therefore empties and refills it.
    TempDir work;
    const std::string full = (work.path / "disk1" / "DEMO.O01").string();
    const Case cases[] = {
        {"in the disk", {"disk1"}},
        {"from the start folder", {"--template", "disk1/DEMO.O01", "disk1", "disk2"}},
        {"another case", {"--template", "disk1/../disk1/DEMO.O01", "disk1", "disk2"}},
        {"a full path", {"--template", full, "disk1", "disk2"}},
        {"a link", {"--template", "link.o01", "disk1", "disk2"}},
        {"a second name", {"--template", "second.o01", "disk1", "disk2"}},
        {"under --out into the disk's own files", {"--template", "out/disk1/DEMO.O01", "--out", "out", "disk1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(work.path);
        fs::create_directories(work.path);
        makeSeed5Disk(work.path / "disk1");
        makeSeed5Disk(work.path / "disk2");
        // With --out, the files of a disk go to a subfolder with the disk's name, so "out" and
        // "disk1" give out/disk1. The copy placed there is thus the output file of voice 1 in the
        // last case.
        fs::create_directories(work.path / "out" / "disk1");
        fs::copy_file(work.path / "disk1" / "DEMO.O01", work.path / "out" / "disk1" / "DEMO.O01");
        // The target is relative to the folder holding the link, so it leads to disk1/DEMO.O01
        // under the work folder.
        fs::create_symlink("disk1/DEMO.O01", work.path / "link.o01");
        fs::create_hard_link(work.path / "disk1" / "DEMO.O01", work.path / "second.o01");
        const std::string templateBytes = readFile(work.path / "disk1" / "DEMO.O01");
        std::vector<std::string> arguments{"--all"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const CommandRun run = runCommand(TX2VELKARA_BINARY, arguments, work.path, "");
        EXPECT_NE(run.errors.find(skipped), std::string::npos) << run.errors;
        EXPECT_EQ(readFile(work.path / "disk1" / "DEMO.O01"), templateBytes);
        EXPECT_EQ(readFile(work.path / "out" / "disk1" / "DEMO.O01"), templateBytes);
        // The other disk's DEMO.O01 is not the template: its voice replaces it.
        if (c.arguments.back() == "disk2") {
            // Both disks come from seed 5, so disk2's file began with these same bytes; a
            // difference now means it was rewritten.
            EXPECT_NE(readFile(work.path / "disk2" / "DEMO.O01"), templateBytes);
        }
    }
}

TEST(TemplateKept, OutIntoTheDiskItselfIsThatDisksProblem) {
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        std::string errors;
    };
    const std::string none = "tx2velkara: 0 group files written from 1 disk; 1 problem\n";
    // The refused path is the --out folder joined with the last part of the disk's path:
    // "to-library" and "library/disk" give to-library/disk, which the link turns into library/disk
    // itself. Each disk is judged separately, so the last case reports two problems.
    const Case cases[] = {
        {"the disk itself", {"--out", ".", "disk"},
         "tx2velkara: disk: --out would write into the disk itself (./disk)\n" + none},
        {"a folder inside it", {"--out", "disk/sub", "disk"},
         "tx2velkara: disk: --out would write into the disk itself (disk/sub/disk)\n" + none},
        {"through a link", {"--out", "to-library", "library/disk"},
         "tx2velkara: library/disk: --out would write into the disk itself (to-library/disk)\n" + none},
        {"an image named so", {"--out", ".", "image"},
         "tx2velkara: image: --out would write into the disk itself (./image)\n" + none},
        {"the library into itself", {"--out", "library", "library/disk", "library/other"},
         "tx2velkara: library/disk: --out would write into the disk itself (library/disk)\n"
         "tx2velkara: library/other: --out would write into the disk itself (library/other)\n"
         "tx2velkara: 0 group files written from 2 disks; 2 problems\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir work;
        for (const char* disk : {"disk", "library/disk", "library/other"}) makeSeed5Disk(work.path / disk);
        makeSeed5Disk(work.path / "image", true);
        fs::create_directory_symlink("library", work.path / "to-library");
        const auto before = treeOf(work.path);
        // treeOf lists regular files only, so the entry names are kept as well to notice an empty
        // folder left behind by a refused run.
        const std::vector<std::string> namesBefore = folderEntries(work.path);
        std::vector<std::string> arguments{"--all"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const CommandRun run = runCommand(TX2VELKARA_BINARY, arguments, work.path, "");
        // The whole error text is compared, so the order of the disks and the closing count have
        // to match too.
        EXPECT_EQ(run.errors, c.errors);
        EXPECT_EQ(run.exitStatus, 1);
        // Nothing written, no folder made.
        EXPECT_EQ(treeOf(work.path), before);
        EXPECT_EQ(folderEntries(work.path), namesBefore);
    }
}

}  // namespace
