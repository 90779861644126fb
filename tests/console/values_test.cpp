// Taking values from typed lines: the integer reader as one table, then text.
#include <gtest/gtest.h>

#include <string>

#include "console/values.h"

namespace {

using S = IntegerStatus;

// The value matters only for accepted lines; in the other rows the 0 is a filler that is not
// compared.
struct IntegerCase {
    std::string line;
    S status;
    int value;
};

TEST(IntegerReader, Table) {
    // Blanks inside a decimal number are dropped ("1 2" is 12), but not after "&H". Rounding comes
    // before the range check: 32767.4 fits, 32767.5 becomes 32768 and overflows, while -32768.5
    // goes to the even -32768. An exponent is applied first, so "25D-1" is 2.5 and gives 2.
    // "&H8000" overflows instead of turning negative, and a bare "&" means octal: "&17" is 8 + 7.
    // A mark is checked before the result's range: "40000%" is a mismatch, "40000&" an overflow,
    // and "1E2%" a mismatch although it is whole.
    const IntegerCase cases[] = {
        // The prompt table.
        {"7", S::accepted, 7},
        {"", S::accepted, 0},
        {"   12   ", S::accepted, 12},
        {"1 2", S::accepted, 12},
        {"3.5", S::accepted, 4},
        {"2.5", S::accepted, 2},
        {"1E3", S::accepted, 1000},
        {"-32768", S::accepted, -32768},
        {"abc", S::unacceptable, 0},
        {"12abc", S::unacceptable, 0},
        {"5,6", S::unacceptable, 0},
        {"32768", S::overflow, 0},
        {"99999999999", S::overflow, 0},
        // Rounding, half to even, both signs.
        {"-2.5", S::accepted, -2},
        {"-3.5", S::accepted, -4},
        {"0.5", S::accepted, 0},
        {"1.5", S::accepted, 2},
        {"2.5000001", S::accepted, 3},
        {"2.4999999", S::accepted, 2},
        {"32767.4", S::accepted, 32767},
        {"32767.5", S::overflow, 0},
        {"-32768.5", S::accepted, -32768},
        {"-32768.6", S::overflow, 0},
        // Decimal forms.
        {".5", S::accepted, 0},
        {".6", S::accepted, 1},
        {"5.", S::accepted, 5},
        {"+42", S::accepted, 42},
        {"- 4 2", S::accepted, -42},
        {"\t\n 9", S::accepted, 9},
        {"1E", S::accepted, 1},
        {"1e2", S::accepted, 100},
        {"25D-1", S::accepted, 2},
        {"35d-1", S::accepted, 4},
        {"1E+4", S::accepted, 10000},
        {"1.23456E4", S::accepted, 12346},
        {"0001000", S::accepted, 1000},
        {"0.000000000000000000000000000001", S::accepted, 0},
        {"1E99999", S::overflow, 0},
        {"1E-99999", S::accepted, 0},
        {"0E99999", S::accepted, 0},
        {std::string(100, '9'), S::overflow, 0},
        {"0." + std::string(100, '0') + "1", S::accepted, 0},
        {std::string(100, '0') + "17", S::accepted, 17},
        {".", S::unacceptable, 0},
        {"-", S::unacceptable, 0},
        {"1.2.3", S::unacceptable, 0},
        {"E5", S::unacceptable, 0},
        // Hexadecimal and octal.
        {"&H10", S::accepted, 16},
        {"&hff", S::accepted, 255},
        {"&H7FFF", S::accepted, 32767},
        {"&H8000", S::overflow, 0},
        {"&HFFFF", S::overflow, 0},
        {"&H" + std::string(50, 'F'), S::overflow, 0},
        {"&O17", S::accepted, 15},
        {"&o777", S::accepted, 511},
        {"&17", S::accepted, 15},
        {"&H", S::unacceptable, 0},
        {"&O", S::unacceptable, 0},
        {"&", S::unacceptable, 0},
        {"&8", S::unacceptable, 0},
        {"&H 1", S::unacceptable, 0},
        {"&HG", S::unacceptable, 0},
        // Type marks.
        {"12%", S::accepted, 12},
        {"12&", S::accepted, 12},
        {"12!", S::accepted, 12},
        {"12#", S::accepted, 12},
        {"2.5!", S::accepted, 2},
        {"12% ", S::accepted, 12},
        {"&H10%", S::accepted, 16},
        {"1.5%", S::typeMismatch, 0},
        {"1E2%", S::typeMismatch, 0},
        {"40000%", S::typeMismatch, 0},
        {"40000&", S::overflow, 0},
        {"1.5&", S::typeMismatch, 0},
        {"3000000000&", S::typeMismatch, 0},
        {"40000#", S::overflow, 0},
        {"12%%", S::unacceptable, 0},
        {"12%x", S::unacceptable, 0},
        {"12,", S::unacceptable, 0},
    };
    for (const IntegerCase& c : cases) {
        IntegerReading r = readIntegerValue(c.line);
        EXPECT_EQ(r.status, c.status) << "line \"" << c.line << "\"";
        // The status is checked for every row, the number only where one is promised, so the table
        // fixes nothing about the value that comes with a refusal.
        if (c.status == S::accepted) {
            EXPECT_EQ(r.value, c.value) << "line \"" << c.line << "\"";
        }
    }
}

TEST(TextReader, Table) {
    struct Case {
        std::string line;
        bool acceptable;
        std::string value;
    };
    // Without quotes, blanks at both ends go, but a tab is dropped only at the front. Quotes keep
    // blanks and commas; a missing closing quote takes the rest of the line, and after a closing
    // one only blanks and tabs may follow. The row with a zero byte gives its length, 8, so that
    // the text is not cut at "nul".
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
        // An empty optional means the line is refused; an accepted empty line gives an optional
        // holding an empty string. The two must stay distinct, as both occur in the table.
        auto value = readTextValue(c.line);
        EXPECT_EQ(value.has_value(), c.acceptable) << "line \"" << c.line << "\"";
        // The first condition protects the dereference when a line was wrongly refused; the
        // mismatch itself has already been reported above.
        if (value && c.acceptable) {
            EXPECT_EQ(*value, c.value) << "line \"" << c.line << "\"";
        }
    }
}

}  // namespace
