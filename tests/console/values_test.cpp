// Taking values from typed lines: the integer reader as one table, then text.
#include <gtest/gtest.h>

#include <string>

#include "console/values.h"

namespace {

using S = IntegerStatus;

// One row of the table. `value` counts only for rows that expect `Accepted`; the 0 in the refused
// rows is filler and is not compared.
struct IntegerCase {
    std::string line;
    S status;
    int value;
};

// The rows fix the order of the reader's steps: rounding comes before the range check. So
// "32767.4" gives 32767, while "32767.5" rounds to the even 32768 and overflows, and "-32768.5"
// rounds back to the even -32768 and is accepted. Blanks drop out anywhere in a decimal number ("-
// 4 2" is -42) but not after "&H".
TEST(IntegerReader, Table) {
    // An exponent applies before rounding: "25D-1" is 2.5 and gives 2, "35d-1" is 3.5 and gives 4.
    // A type mark adds a check of its own ahead of the result's range: "40000%" is a mismatch,
    // while "40000&" passes its mark and then overflows.
    const IntegerCase cases[] = {
        // The prompt table.
        {"7", S::Accepted, 7},
        {"", S::Accepted, 0},
        {"   12   ", S::Accepted, 12},
        {"1 2", S::Accepted, 12},
        {"3.5", S::Accepted, 4},
        {"2.5", S::Accepted, 2},
        {"1E3", S::Accepted, 1000},
        {"-32768", S::Accepted, -32768},
        {"abc", S::Unacceptable, 0},
        {"12abc", S::Unacceptable, 0},
        {"5,6", S::Unacceptable, 0},
        {"32768", S::Overflow, 0},
        {"99999999999", S::Overflow, 0},
        // Rounding, half to even, both signs.
        {"-2.5", S::Accepted, -2},
        {"-3.5", S::Accepted, -4},
        {"0.5", S::Accepted, 0},
        {"1.5", S::Accepted, 2},
        {"2.5000001", S::Accepted, 3},
        {"2.4999999", S::Accepted, 2},
        {"32767.4", S::Accepted, 32767},
        {"32767.5", S::Overflow, 0},
        {"-32768.5", S::Accepted, -32768},
        {"-32768.6", S::Overflow, 0},
        // Decimal forms.
        {".5", S::Accepted, 0},
        {".6", S::Accepted, 1},
        {"5.", S::Accepted, 5},
        {"+42", S::Accepted, 42},
        {"- 4 2", S::Accepted, -42},
        {"\t\n 9", S::Accepted, 9},
        {"1E", S::Accepted, 1},
        {"1e2", S::Accepted, 100},
        {"25D-1", S::Accepted, 2},
        {"35d-1", S::Accepted, 4},
        {"1E+4", S::Accepted, 10000},
        {"1.23456E4", S::Accepted, 12346},
        {"0001000", S::Accepted, 1000},
        {"0.000000000000000000000000000001", S::Accepted, 0},
        {"1E99999", S::Overflow, 0},
        {"1E-99999", S::Accepted, 0},
        {"0E99999", S::Accepted, 0},
        {std::string(100, '9'), S::Overflow, 0},
        {"0." + std::string(100, '0') + "1", S::Accepted, 0},
        {std::string(100, '0') + "17", S::Accepted, 17},
        {".", S::Unacceptable, 0},
        {"-", S::Unacceptable, 0},
        {"1.2.3", S::Unacceptable, 0},
        {"E5", S::Unacceptable, 0},
        // Hexadecimal and octal.
        {"&H10", S::Accepted, 16},
        {"&hff", S::Accepted, 255},
        {"&H7FFF", S::Accepted, 32767},
        {"&H8000", S::Overflow, 0},
        {"&HFFFF", S::Overflow, 0},
        {"&H" + std::string(50, 'F'), S::Overflow, 0},
        {"&O17", S::Accepted, 15},
        {"&o777", S::Accepted, 511},
        {"&17", S::Accepted, 15},
        {"&H", S::Unacceptable, 0},
        {"&O", S::Unacceptable, 0},
        {"&", S::Unacceptable, 0},
        {"&8", S::Unacceptable, 0},
        {"&H 1", S::Unacceptable, 0},
        {"&HG", S::Unacceptable, 0},
        // Type marks.
        {"12%", S::Accepted, 12},
        {"12&", S::Accepted, 12},
        {"12!", S::Accepted, 12},
        {"12#", S::Accepted, 12},
        {"2.5!", S::Accepted, 2},
        {"12% ", S::Accepted, 12},
        {"&H10%", S::Accepted, 16},
        {"1.5%", S::TypeMismatch, 0},
        {"1E2%", S::TypeMismatch, 0},
        {"40000%", S::TypeMismatch, 0},
        {"40000&", S::Overflow, 0},
        {"1.5&", S::TypeMismatch, 0},
        {"3000000000&", S::TypeMismatch, 0},
        {"40000#", S::Overflow, 0},
        {"12%%", S::Unacceptable, 0},
        {"12%x", S::Unacceptable, 0},
        {"12,", S::Unacceptable, 0},
    };
    // EXPECT, not ASSERT, lets the remaining rows run after a failure; the quoted line in the
    // message tells which row it was.
    for (const IntegerCase& c : cases) {
        IntegerReading r = readIntegerValue(c.line);
        EXPECT_EQ(r.status, c.status) << "line \"" << c.line << "\"";
        // What a refused line leaves in `r.value` is not part of the contract tested here.
        if (c.status == S::Accepted) {
            EXPECT_EQ(r.value, c.value) << "line \"" << c.line << "\"";
        }
    }
}

// An opening quote keeps blanks and commas up to the closing quote or, without one, the end of the
// line; after a closing quote only blanks and tabs may follow. Unquoted text loses trailing spaces
// but keeps a trailing tab.
TEST(TextReader, Table) {
    struct Case {
        std::string line;
        bool acceptable;
        std::string value;
    };
    // The row with a NUL gives its length, 8, because a string built from the bare literal would
    // end at "nul".
    const Case cases[] = {
        {"  demo.o01  ", true, "demo.o01"},
        {"\"  a b  \"", true, "  a b  "},
        {"a,b", false, ""},
        {"", true, ""},
        {"    ", true, ""},
        {"\t\nName", true, "Name"},
        {"MiXed Case", true, "MiXed Case"},
        {"\"open quote  ", true, "open quote  "},
        {"\"a,b\"", true, "a,b"},
        {"\"ab\"  \t", true, "ab"},
        {"\"ab\"x", false, ""},
        {"trailing tab\t", true, "trailing tab\t"},
        {std::string("nul\0byte", 8), true, std::string("nul\0byte", 8)},
    };
    for (const Case& c : cases) {
        // An empty line yields an empty string, which differs from no value at all, the answer for
        // "a,b".
        auto value = readTextValue(c.line);
        EXPECT_EQ(value.has_value(), c.acceptable) << "line \"" << c.line << "\"";
        // Dereferencing an empty optional is undefined, so `value` is tested first; a wrongly
        // accepted line has already failed above.
        if (value && c.acceptable) {
            EXPECT_EQ(*value, c.value) << "line \"" << c.line << "\"";
        }
    }
}

}  // namespace
