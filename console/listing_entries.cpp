// What the listing shows, apart from the printing: which entries match, and
// the cell of each.
#include "console/listing_entries.h"

#include "files/error_numbers.h"
#include "files/errors.h"
#include "files/names.h"
#include "files/system.h"
#include "files/text.h"

namespace {

constexpr std::size_t nameFieldWidth = 8;
constexpr std::size_t extensionFieldWidth = 3;

// A name split at its first dot: the part before it and the extension after it.
struct NameParts {
    std::string_view base;
    std::string_view extension;
};

NameParts splitAtDot(std::string_view name) {
    const auto dot = name.find('.');
    if (dot == std::string_view::npos) return {name, {}};
    return {name.substr(0, dot), name.substr(dot + 1)};
}


// Whether one field of the entry agrees with the same field of the pattern,
// both filled with blanks to `width`; from a `*` on every position agrees.
bool fieldMatches(std::string_view pattern, std::string_view given, std::size_t width) {
    for (std::size_t i = 0; i < width; ++i) {
        const char wanted = i < pattern.size() ? pattern[i] : ' ';
        if (wanted == '*') return true;
        if (wanted == '?') continue;
        const char seen = i < given.size() ? given[i] : ' ';
        if (upperLetter(wanted) != upperLetter(seen)) return false;
    }
    return true;
}

// Appends `text` with its letters in upper case, filled with blanks to `width`.
void appendField(std::string& cell, std::string_view text, std::size_t width) {
    for (char c : text) cell += upperLetter(c);
    if (text.size() < width) cell.append(width - text.size(), ' ');
}

}  // namespace

std::string listingCell(std::string_view name, bool isDirectory) {
    const auto dot = name.find('.');
    std::string cell;
    cell.reserve(listingCellWidth);
    appendField(cell, name.substr(0, dot), nameFieldWidth);
    appendField(cell, dot == std::string_view::npos ? std::string_view{} : name.substr(dot), extensionFieldWidth + 1);
    cell += isDirectory ? "<DIR> " : "      ";
    return cell;
}

bool matchesPattern(std::string_view pattern, std::string_view name) {
    // Compared in place: the listing asks this of every folder entry.
    const NameParts given = splitAtDot(name);
    if (given.base.size() > nameFieldWidth || given.extension.size() > extensionFieldWidth) return false;
    const NameParts wanted = splitAtDot(pattern);
    return fieldMatches(wanted.base, given.base, nameFieldWidth) &&
           fieldMatches(wanted.extension, given.extension, extensionFieldWidth);
}

bool isListedEntry(std::string_view name) {
    return !name.empty() && name.front() != '.' && isResolvableName(name);
}

std::string listingCell(const ListingEntry& entry) { return listingCell(entry.name, entry.folder); }

std::string shownName(const ListingEntry& entry) {
    const auto dot = entry.name.find('.');
    const std::string_view name = entry.name;
    return trimTrailingBlanks(foldUpper(name.substr(0, dot))) +
           (dot == std::string::npos ? std::string() : trimTrailingBlanks(foldUpper(name.substr(dot))));
}

std::vector<ListingEntry> matchingEntries(FileSystem& system, const std::string& folder, std::string_view pattern,
                                          FolderNames* seen) {
    std::vector<ListingEntry> cells;
    if (seen != nullptr) startFolderNames(*seen, folder);
    SystemError error = system.readFolder(folder, [&](const FolderEntry& entry) {
        if (seen != nullptr) keepFolderName(*seen, entry.name);
        if (entry.attributes & (attributeHidden | attributeSystem | attributeVolumeLabel)) return true;
        if (matchesPattern(pattern, entry.name) && isListedEntry(entry.name))
            cells.push_back(ListingEntry{std::string(entry.name), entry.attributes == attributeDirectory});
        return true;
    });
    if (error != SystemError::None) {
        if (seen != nullptr) startFolderNames(*seen, {});
        // A folder that is not there simply holds no matching entry.
        if (error == SystemError::NotFound || error == SystemError::NotAFolder) raiseError(ErrorNumber::FileNotFound);
        raiseFailure(system, error, SystemStep::Listing, {});
    }
    if (cells.empty()) raiseError(ErrorNumber::FileNotFound);
    return cells;
}

std::int64_t freeBytes(FileSystem& system, const std::string& folder) {
    std::int64_t bytes = 0;
    if (SystemError error = system.freeSpace(folder, bytes); error != SystemError::None)
        raiseFailure(system, error, SystemStep::Listing, {});
    return bytes;
}
