// The demo disk generator on a disk that takes no more: it says which file
// and why, and leaves no partial file (nor its temporary), an old one as it
// was.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/program_run.h"

namespace {

namespace fs = std::filesystem;

TEST(DemoDiskFaults, AFileThatCannotBeWrittenIsNamedWithItsReasonAndLeftAsItWas) {
    struct Case {
        std::vector<std::string> arguments;
        std::string shellLine;
        int status;
        std::string errors;
    };
    // SIGXFSZ ignored, the limit is a failed write; otherwise it ends the
    // generator, which leaves nothing half-written either.
    const std::string limited = "trap '' XFSZ && ulimit -f 0 && exec \"$@\"";
    const Case cases[] = {
        {{"disk"}, limited, 1, "make-demo-disk: cannot write disk/SETUP.S01: Disk full\n"},
        {{"--image", "disk/demo.img"}, limited, 1, "make-demo-disk: cannot write disk/demo.img: Disk full\n"},
        {{"disk"}, "ulimit -f 0 && exec \"$@\"", -1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.front() + " " + c.shellLine);
        TempDir work;
        fs::create_directory(work.path / "disk");
        writeFile(work.path / "disk" / "SETUP.S01", "old setup file");
        RunOptions options;
        options.program = TX2VELKARA_DEMO_GENERATOR;
        options.arguments = c.arguments;
        options.shellLine = c.shellLine;
        const ProgramRun run = runProgram(work.path, options);
        EXPECT_FALSE(run.timedOut);
        EXPECT_EQ(run.exitStatus, c.status);
        EXPECT_EQ(run.errors, c.errors);
        EXPECT_EQ(folderEntries(work.path / "disk"), std::vector<std::string>{"SETUP.S01"});
        EXPECT_EQ(readFile(work.path / "disk" / "SETUP.S01"), "old setup file");
    }
}

}  // namespace
