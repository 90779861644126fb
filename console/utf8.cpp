#include "console/utf8.h"

Utf8Sequence readUtf8Sequence(std::string_view bytes) {
    unsigned char lead = static_cast<unsigned char>(bytes[0]);
    if (lead < 0xC2 || lead > 0xF4) return {false, false, 0, 1};
    std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    char32_t c = lead & (length == 2 ? 0x1F : length == 3 ? 0x0F : 0x07);
    for (std::size_t i = 1; i < length; ++i) {
        if (i == bytes.size()) return {false, true, 0, i};
        unsigned char next = static_cast<unsigned char>(bytes[i]);
        if ((next & 0xC0) != 0x80) return {false, false, 0, i};
        c = (c << 6) | (next & 0x3F);
    }
    return {true, false, c, length};
}
