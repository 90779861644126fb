// The structure of one UTF-8 sequence, shared by the key decoder and the
// printing of the host's own text; what counts as usable is each one's rule.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

struct Utf8Sequence {
    bool complete = false;  // a lead byte 0xC2..0xF4 with all its continuation bytes
    bool cut = false;       // the bytes end before the sequence does
    char32_t codePoint = 0;
    // Complete: the sequence's length. Otherwise the bytes that belong to the
    // broken or cut sequence: the lead and the continuation bytes after it.
    std::size_t length = 0;
};

// Reads the sequence at the start of `bytes`, whose first byte is 0x80 or
// above. Overlong forms and surrogates are read as they stand.
Utf8Sequence readUtf8Sequence(std::string_view bytes);

// The host's own text (a folder's path) split into characters, one column
// each: valid UTF-8 characters kept, control characters and broken or
// unusable sequences shown as "?".
std::vector<std::string> hostCharacters(std::string_view text);
