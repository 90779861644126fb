#include "console/values.h"

#include <cstddef>

#include "files/text.h"

namespace {

bool isLeadingBlank(char c) { return c == ' ' || c == '\t' || c == '\n'; }
bool isInnerBlank(char c) { return isLeadingBlank(c) || c == '\r'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

int digitValue(char c, int base) {
    int d = -1;
    if (c >= '0' && c <= '9') d = c - '0';
    if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
    if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
    return d < base ? d : -1;
}

// Anything past this magnitude is outside every range checked here (the
// widest is the 32-bit range of the "&" mark), and it leaves room to
// multiply by 16 once more without overflow.
constexpr long long huge = 1LL << 40;
// 10^13 is past `huge`: more digits before the point need not be read.
constexpr long long mostWholeDigits = 13;
// An exponent past this moves every digit beyond both ends of any value
// (a line holds at most 255 digits), so larger ones need not be counted.
constexpr long long exponentCap = 1000000;

struct Number {
    bool ok = false;
    bool negative = false;
    bool fractionOrExponent = false;  // had a decimal point or an exponent
    long long magnitude = 0;          // rounded to a whole number, capped at `huge`
};

// Reads &H, &O or & digits from `at` (at the "&"). No blanks inside.
Number readRadixNumber(std::string_view s, std::size_t& at) {
    Number n;
    ++at;
    int base = 8;
    if (at < s.size() && (s[at] == 'H' || s[at] == 'h')) {
        base = 16;
        ++at;
    } else if (at < s.size() && (s[at] == 'O' || s[at] == 'o')) {
        ++at;
    }
    std::size_t first = at;
    while (at < s.size() && digitValue(s[at], base) >= 0) {
        n.magnitude = n.magnitude * base + digitValue(s[at], base);
        if (n.magnitude > huge) n.magnitude = huge;
        ++at;
    }
    n.ok = at > first;
    return n;
}

// The whole number nearest to digits x 10^scale, a tie going to the even
// neighbour; capped at `huge`. `digits` has no leading zeros.
long long roundScaled(const std::string& digits, long long scale) {
    if (digits.empty()) return 0;
    long long whole = static_cast<long long>(digits.size()) + scale;  // digits before the point
    if (whole > mostWholeDigits) return huge;
    long long value = 0;
    for (long long i = 0; i < whole; ++i) {
        std::size_t index = static_cast<std::size_t>(i);
        value = value * 10 + (index < digits.size() ? digits[index] - '0' : 0);
    }
    if (value > huge) return huge;
    if (whole >= static_cast<long long>(digits.size())) return value;
    // The fraction: first digit and whether anything follows it.
    long long firstFraction = whole;
    int half = 0;  // -1 below a half, 0 exactly a half, 1 above
    if (firstFraction < 0) {
        half = -1;
    } else {
        char d = digits[static_cast<std::size_t>(firstFraction)];
        bool restNonZero = digits.find_first_not_of('0', static_cast<std::size_t>(firstFraction) + 1) != std::string::npos;
        half = d < '5' ? -1 : (d > '5' || restNonZero) ? 1 : 0;
    }
    if (half > 0 || (half == 0 && value % 2 == 1)) ++value;
    return value;
}

// Reads a decimal number from `at`; blanks inside are skipped.
Number readDecimalNumber(std::string_view s, std::size_t& at) {
    Number n;
    auto skipBlanks = [&] {
        while (at < s.size() && isInnerBlank(s[at])) ++at;
    };
    if (at < s.size() && (s[at] == '+' || s[at] == '-')) n.negative = s[at++] == '-';
    std::string digits;
    long long scale = 0;
    bool anyDigit = false;
    bool point = false;
    for (;;) {
        skipBlanks();
        if (at < s.size() && isDigit(s[at])) {
            anyDigit = true;
            if (!(digits.empty() && s[at] == '0')) digits += s[at];
            if (point) --scale;
            ++at;
        } else if (at < s.size() && s[at] == '.' && !point) {
            point = true;
            ++at;
        } else {
            break;
        }
    }
    if (!anyDigit) return n;
    n.fractionOrExponent = point;
    if (at < s.size() && (s[at] == 'E' || s[at] == 'e' || s[at] == 'D' || s[at] == 'd')) {
        n.fractionOrExponent = true;
        ++at;
        skipBlanks();
        bool negativeExponent = false;
        if (at < s.size() && (s[at] == '+' || s[at] == '-')) negativeExponent = s[at++] == '-';
        long long exponent = 0;
        for (;;) {
            skipBlanks();
            if (at >= s.size() || !isDigit(s[at])) break;
            exponent = exponent * 10 + (s[at++] - '0');
            if (exponent > exponentCap) exponent = exponentCap;
        }
        scale += negativeExponent ? -exponent : exponent;
    }
    skipBlanks();
    n.magnitude = roundScaled(digits, scale);
    n.ok = true;
    return n;
}

}  // namespace

std::optional<std::string> readTextValue(std::string_view line) {
    std::size_t at = 0;
    while (at < line.size() && isLeadingBlank(line[at])) ++at;
    if (at < line.size() && line[at] == '"') {
        std::size_t close = line.find('"', at + 1);
        if (close == std::string_view::npos) return std::string(line.substr(at + 1));
        for (std::size_t i = close + 1; i < line.size(); ++i) {
            if (!isLeadingBlank(line[i])) return std::nullopt;
        }
        return std::string(line.substr(at + 1, close - at - 1));
    }
    std::string_view rest = line.substr(at);
    if (rest.find(',') != std::string_view::npos) return std::nullopt;
    return trimTrailingBlanks(rest);
}

IntegerReading readIntegerValue(std::string_view line) {
    std::size_t at = 0;
    while (at < line.size() && isLeadingBlank(line[at])) ++at;
    if (at == line.size()) return {IntegerStatus::Accepted, 0};
    Number n = line[at] == '&' ? readRadixNumber(line, at) : readDecimalNumber(line, at);
    if (!n.ok) return {};
    long long value = n.negative ? -n.magnitude : n.magnitude;
    if (at < line.size() && (line[at] == '%' || line[at] == '&' || line[at] == '!' || line[at] == '#')) {
        char mark = line[at++];
        if (mark == '%' && (n.fractionOrExponent || value < -32768 || value > 32767)) {
            return {IntegerStatus::TypeMismatch, 0};
        }
        if (mark == '&' && (n.fractionOrExponent || value < -2147483648LL || value > 2147483647LL)) {
            return {IntegerStatus::TypeMismatch, 0};
        }
    }
    for (; at < line.size(); ++at) {
        if (!isLeadingBlank(line[at])) return {};
    }
    if (value < -32768 || value > 32767) return {IntegerStatus::Overflow, 0};
    return {IntegerStatus::Accepted, static_cast<std::int16_t>(value)};
}
