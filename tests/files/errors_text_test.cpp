/*
 * Checks the texts that belong to the error numbers and the small text operations of the file
 * services. Failures are observed through errorOf, which hands back the raised number as a plain
 * int, so refusals and results are compared in the same way. The type rules of the error functions
 * are checked while compiling, so breaking one stops the build instead of failing a test.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "file_fixture.h"
#include "files/errors.h"
#include "files/text.h"

TEST(ErrorTexts, EveryNumberHasItsExactText) {
    const std::vector<std::pair<int, std::string>> texts{
        {5, "Illegal function call"},  {7, "Out of memory"},        {50, "FIELD overflow"},
        {52, "Bad file name or number"}, {53, "File not found"},    {54, "Bad file mode"},
        {55, "File already open"},     {57, "Device I/O error"},    {61, "Disk full"},
        {62, "Input past end of file"}, {63, "Bad record number"},  {64, "Bad file name"},
        {67, "Too many files"},        {68, "Device unavailable"},  {70, "Permission denied"},
        {71, "Disk not ready"},        {72, "Disk-media error"},    {75, "Path/File access error"},
        {76, "Path not found"},
    };
    for (const auto& [number, text] : texts) EXPECT_EQ(errorText(static_cast<ErrorNumber>(number)), text) << number;
    // Values in the gaps, past the end and below zero share one fallback text, so errorText has an
    // answer even for a number that no entry covers.
    for (int other : {0, 1, 6, 51, 56, 60, 69, 77, 255, -5})
        EXPECT_EQ(errorText(static_cast<ErrorNumber>(other)), "Unprintable error") << other;
}

// A bare number is no error number: it has to be named.
static_assert(!std::is_convertible_v<int, ErrorNumber> && !std::is_convertible_v<ErrorNumber, int>);
static_assert(!std::is_constructible_v<NumberedError, int, std::string>);
static_assert(!std::is_invocable_v<decltype(raiseError), int>);
static_assert(!std::is_invocable_v<decltype(fileError), int, std::string_view>);
static_assert(!std::is_invocable_v<decltype(errorText), int>);
// The counterpart to the refusals above: they come from the plain int, not from a function that
// could not be called at all.
static_assert(std::is_invocable_v<decltype(errorText), ErrorNumber>);

TEST(ErrorTexts, RaiseErrorThrowsTheNumber) { EXPECT_EQ(errorOf([] { raiseError(ErrorNumber::DiskFull); }), 61); }

TEST(TextOperations, FindText) {
    struct Case {
        std::string text, needle;
        int start, expected;
    };
    // Positions count from 1 over the whole text, so "bc" sought from 3 is found at 5, and 0 means
    // not found. An empty needle is found at the start itself, even at 4, one past the end of
    // "abc".
    const std::vector<Case> cases{
        {"abcabc", "bc", 1, 2}, {"abcabc", "bc", 3, 5}, {"abcabc", "x", 1, 0},
        {"abc", "", 2, 2},      {"abc", "", 4, 4},      {"abc", "c", 4, 0},
        {"", "", 1, 1},         {std::string("a\0b", 3), std::string("\0", 1), 1, 2},
    };
    for (const auto& c : cases) EXPECT_EQ(findText(c.text, c.needle, c.start), c.expected) << c.text << "/" << c.start;
    EXPECT_EQ(errorOf([] { findText("abc", "a", 0); }), 5);
    EXPECT_EQ(errorOf([] { findText("abc", "a", 5); }), 5);
}

TEST(TextOperations, OverwriteNeverChangesTheLength) {
    std::string text = "VOICE   ";
    // From position 6 only three of the eight characters remain, so ABC goes in and DEF is
    // dropped.
    overwriteAt(text, 6, "ABCDEF");
    EXPECT_EQ(text, "VOICEABC");
    overwriteAt(text, 1, "x");
    EXPECT_EQ(text, "xOICEABC");
    EXPECT_EQ(errorOf([&] { overwriteAt(text, 0, "y"); }), 5);
    EXPECT_EQ(errorOf([&] { overwriteAt(text, 9, "y"); }), 5);
    std::string empty;
    EXPECT_EQ(errorOf([&] { overwriteAt(empty, 1, ""); }), 5);
}

TEST(TextOperations, LeftPartTrimAndCharacters) {
    EXPECT_EQ(leftPart("abc", 2), "ab");
    EXPECT_EQ(leftPart("abc", 5), "abc");
    EXPECT_EQ(leftPart("abc", 0), "");
    EXPECT_EQ(errorOf([] { leftPart("abc", -1); }), 5);
    // Only spaces count as blanks, so trimming stops at the tab.
    EXPECT_EQ(trimTrailingBlanks("ab \t  "), "ab \t");
    EXPECT_EQ(trimTrailingBlanks("   "), "");
    EXPECT_EQ(trimTrailingBlanks(std::string("a\0 ", 3)), std::string("a\0", 2));
    EXPECT_EQ(characterText(0), std::string(1, '\0'));
    EXPECT_EQ(characterText(255), "\xff");
    EXPECT_EQ(errorOf([] { characterText(256); }), 5);
    EXPECT_EQ(errorOf([] { characterText(-1); }), 5);
}
