// Arbitrary names and patterns through the name resolution and the 8.3
// matching. Resolution may refuse a name with a numbered error; it must never
// crash, and a name it accepts stays inside the rules the file services rely
// on: no wildcard in a file name, no control byte, an upper-case last
// component.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "console/listing_entries.h"
#include "files/errors.h"
#include "files/names.h"
#include "files/system.h"
#include "support/memory_file_system.h"

namespace {


void checkResolved(const ResolvedName& name, bool forListing) {
    for (unsigned char c : name.last) {
        if (c < 32 || c == 127 || (c >= 'a' && c <= 'z')) std::abort();
        if (!forListing && (c == '*' || c == '?')) std::abort();
    }
    if (!forListing && name.hasWildcard) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // No drive letters, as on POSIX.
    static MemoryFileSystem system("/tmp/disk");
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    for (bool forListing : {false, true}) {
        try {
            checkResolved(resolveName(system, bytes, forListing), forListing);
        } catch (const NumberedError&) {
        }
    }
    // The first line is a pattern, the rest a directory entry's name.
    auto split = bytes.find('\n');
    std::string_view pattern = bytes.substr(0, split);
    std::string_view entry = split == std::string_view::npos ? std::string_view() : bytes.substr(split + 1);
    bool matched = matchesPattern(pattern, entry);
    if (matchesPattern("*.*", entry) != matchesPattern("????????.???", entry)) std::abort();
    (void)matched;
    if (isListedEntry(entry) && listingCell(entry, false).size() != listingCellWidth) std::abort();
    return 0;
}
