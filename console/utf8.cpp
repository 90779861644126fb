/*
 * Splits text into one-column characters, checking UTF-8 structure first and the decoded value
 * second. The reader looks only at lead and continuation bytes, so the splitter calls it for bytes
 * of 0x80 and above and then applies its own limits to the code point. Whatever fails either step
 * becomes "?".
 */
#include "console/utf8.h"

Utf8Sequence readUtf8Sequence(std::string_view bytes) {
    unsigned char lead = static_cast<unsigned char>(bytes[0]);
    if (lead < 0xC2 || lead > 0xF4) return {false, false, 0, 1};
    std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    char32_t c = lead & (length == 2 ? 0x1F : length == 3 ? 0x0F : 0x07);
    for (std::size_t i = 1; i < length; ++i) {
        if (i == bytes.size()) return {false, true, 0, i};
        unsigned char next = static_cast<unsigned char>(bytes[i]);
        // The offending byte is left out of the length, since it may start the next character.
        if ((next & 0xC0) != 0x80) return {false, false, 0, i};
        c = (c << 6) | (next & 0x3F);
    }
    return {true, false, c, length};
}

std::vector<std::string> hostCharacters(std::string_view text) {
    std::vector<std::string> out;
    std::size_t at = 0;
    while (at < text.size()) {
        unsigned char lead = static_cast<unsigned char>(text[at]);
        if (lead < 0x80) {
            out.push_back(lead < 0x20 || lead == 0x7F ? std::string("?") : std::string(1, text[at]));
            ++at;
            continue;
        }
        Utf8Sequence sequence = readUtf8Sequence(text.substr(at));
        if (!sequence.complete) {
            out.push_back("?");
            // Advances one byte, not the reported length, so a cut E2 82 gives two "?".
            ++at;
            continue;
        }
        std::size_t length = sequence.length;
        char32_t c = sequence.codePoint;
        // E0 80 AF decodes to 0x2F, below 0x800, so it is overlong. Two-byte forms need no test:
        // lead 0xC2 already starts at 0x80.
        bool overlong = (length == 3 && c < 0x800) || (length == 4 && c < 0x10000);
        bool unusable = overlong || c < 0xA0 || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF;
        out.push_back(unusable ? std::string("?") : std::string(text.substr(at, length)));
        at += length;
    }
    return out;
}
