// The file services as the whole program uses them: names typed in any case
// find the files, and a missing setup file is created empty.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "support/program_run.h"

namespace {

std::set<std::string> namesIn(const TempDir& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path))
        names.insert(entry.path().filename().string());
    return names;
}

}  // namespace

TEST(ProgramFiles, LowerCaseFilesAreFoundAndNothingNewIsCreated) {
    TempDir folder;
    writeFile(folder.path / "setup.s01", "");
    writeFile(folder.path / "setup.v01", "");
    ProgramRun run = runProgram(folder.path, "xSETUP.S01\n0\ny\n");
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(namesIn(folder), (std::set<std::string>{"setup.s01", "setup.v01"}));
}

TEST(ProgramFiles, AMissingSetupNameLeavesAnEmptyFileBehind) {
    TempDir folder;
    writeFile(folder.path / "OTHER.S01", "");
    ProgramRun run = runProgram(folder.path, "xmissing.s01\n0\ny\n");
    EXPECT_EQ(run.exitStatus, 0);
    ASSERT_TRUE(std::filesystem::exists(folder.path / "MISSING.S01"));
    EXPECT_EQ(std::filesystem::file_size(folder.path / "MISSING.S01"), 0u);
    EXPECT_EQ(std::filesystem::file_size(folder.path / "OTHER.S01"), 0u);
}
