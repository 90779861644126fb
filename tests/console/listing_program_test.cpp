// The listing as the user sees it before the setup prompt, from the built
// program run in a folder of its own. Directory order and the free-space
// figure vary, so the cells are compared as a set and the figure by its form.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "support/program_run.h"

namespace {

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::vector<std::string> cellsOf(const std::string& line) {
    std::vector<std::string> cells;
    for (std::size_t at = 0; at + 18 <= line.size(); at += 18) cells.push_back(line.substr(at, 18));
    return cells;
}

std::vector<std::string> sorted(std::vector<std::string> items) {
    std::sort(items.begin(), items.end());
    return items;
}

struct Listing {
    bool found = false;
    std::vector<std::string> lines;  // after the directory line, up to the setup prompt
};

// Runs the program up to the setup prompt (any key, then a name, voice 0,
// leave) and returns what stands between the directory line and the prompt.
Listing listingOf(const TempDir& folder) {
    ProgramRun run = runProgram(folder.path, "x\n0\ny\n");
    // Without a setup file the run ends on the error screen.
    EXPECT_EQ(run.exitStatus, run.output.find("Error somewhere") == std::string::npos ? 0 : 1);
    Listing listing;
    std::vector<std::string> lines = linesOf(run.output);
    const std::string directoryLine = std::filesystem::canonical(folder.path).string();
    auto start = std::find(lines.begin(), lines.end(), directoryLine);
    if (start == lines.end()) return listing;
    listing.found = true;
    for (auto line = start + 1; line != lines.end() && line->rfind("Name of Setup File?", 0) != 0; ++line)
        listing.lines.push_back(*line);
    return listing;
}

// " 1234 Bytes free": a blank, the figure, a blank and the text. Checked by
// hand: <regex> does not build warning-free in the sanitizer build.
bool isFreeSpaceLine(const std::string& line) {
    const std::string tail = " Bytes free";
    if (line.size() <= tail.size() + 1 || line[0] != ' ') return false;
    if (line.compare(line.size() - tail.size(), tail.size(), tail) != 0) return false;
    const std::string figure = line.substr(1, line.size() - tail.size() - 1);
    return std::all_of(figure.begin(), figure.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

TEST(ListingProgram, WithoutSetupFilesTheDirectoryLineLeadsToTheErrorScreen) {
    TempDir folder;
    writeFile(folder.path / "DEMO.O01", "");
    Listing listing = listingOf(folder);
    ASSERT_TRUE(listing.found);
    for (const auto& line : listing.lines) {
        EXPECT_EQ(line.find("Bytes free"), std::string::npos);
        EXPECT_EQ(line.find(".O01"), std::string::npos);
    }
}

TEST(ListingProgram, FourMatchesLeaveAnEmptyLineBeforeTheFreeSpace) {
    TempDir folder;
    for (std::string name : {"A.S01", "b.s02", "SETUP.S01", "VOICES.S"}) writeFile(folder.path / name, "");
    writeFile(folder.path / "DEMO.O01", "");
    Listing listing = listingOf(folder);
    ASSERT_TRUE(listing.found);
    ASSERT_GE(listing.lines.size(), 3u);
    EXPECT_EQ(sorted(cellsOf(listing.lines[0])),
              sorted({"A       .S01      ", "B       .S02      ", "SETUP   .S01      ", "VOICES  .S        "}));
    EXPECT_EQ(listing.lines[0].size(), 72u);
    EXPECT_EQ(listing.lines[1], "");
    EXPECT_TRUE(isFreeSpaceLine(listing.lines[2])) << listing.lines[2];
}

TEST(ListingProgram, FiveMatchesMakeTwoLinesAndASubdirectoryIsTagged) {
    TempDir folder;
    for (std::string name : {"A.S01", "B.S01", "C.S01", "D.S01"}) writeFile(folder.path / name, "");
    std::filesystem::create_directory(folder.path / "FOO.S01");
    Listing listing = listingOf(folder);
    ASSERT_TRUE(listing.found);
    ASSERT_GE(listing.lines.size(), 3u);
    std::vector<std::string> cells = cellsOf(listing.lines[0]);
    std::vector<std::string> second = cellsOf(listing.lines[1]);
    EXPECT_EQ(listing.lines[0].size(), 72u);
    EXPECT_EQ(listing.lines[1].size(), 18u);
    cells.insert(cells.end(), second.begin(), second.end());
    EXPECT_EQ(sorted(cells), sorted({"A       .S01      ", "B       .S01      ", "C       .S01      ",
                                     "D       .S01      ", "FOO     .S01<DIR> "}));
    EXPECT_TRUE(isFreeSpaceLine(listing.lines[2])) << listing.lines[2];
}
