// What the listing shows, apart from the printing: which entries match, and
// the cell of each.
#include "console/listing.h"
#include "files/errors.h"
#include "files/names.h"
#include "files/system.h"
#include "files/system_errors.h"

namespace {

constexpr std::size_t nameFieldWidth = 8;
constexpr std::size_t extensionFieldWidth = 3;

std::string_view namePart(std::string_view name) { return name.substr(0, name.find('.')); }

std::string_view extensionPart(std::string_view name) {
    auto dot = name.find('.');
    return dot == std::string_view::npos ? std::string_view{} : name.substr(dot + 1);
}

// A part brought to its fixed width: filled with blanks, and from a `*` on
// every position stands for any character.
std::string patternField(std::string_view part, std::size_t width) {
    std::string field(width, ' ');
    for (std::size_t i = 0; i < width && i < part.size(); ++i) {
        if (part[i] == '*') {
            field.replace(i, width - i, width - i, '?');
            break;
        }
        field[i] = part[i];
    }
    return field;
}

std::string padded(std::string_view text, std::size_t width) {
    std::string field(text);
    if (field.size() < width) field.append(width - field.size(), ' ');
    return field;
}

}  // namespace

std::string listingCell(std::string_view name, bool isDirectory) {
    const std::string shown = foldUpper(name);
    const auto dot = shown.find('.');
    std::string cell = padded(shown.substr(0, dot), nameFieldWidth);
    cell += padded(dot == std::string::npos ? std::string{} : shown.substr(dot), extensionFieldWidth + 1);
    cell += isDirectory ? "<DIR> " : "      ";
    return cell;
}

bool matchesPattern(std::string_view pattern, std::string_view name) {
    const std::string wanted =
        patternField(namePart(pattern), nameFieldWidth) + patternField(extensionPart(pattern), extensionFieldWidth);
    const std::string given =
        padded(namePart(name), nameFieldWidth) + padded(extensionPart(name), extensionFieldWidth);
    if (given.size() != wanted.size()) return false;
    const std::string foldedWanted = foldUpper(wanted);
    const std::string foldedGiven = foldUpper(given);
    for (std::size_t i = 0; i < foldedWanted.size(); ++i)
        if (foldedWanted[i] != '?' && foldedWanted[i] != foldedGiven[i]) return false;
    return true;
}

bool isListedEntry(std::string_view name) {
    return !name.empty() && name.front() != '.' && isResolvableName(name);
}

std::vector<std::string> matchingCells(const std::string& folder, std::string_view pattern) {
    std::vector<std::string> cells;
    SystemError error = fileSystem().readFolder(folder, [&](const FolderEntry& entry) {
        if (entry.attributes & (attributeHidden | attributeSystem | attributeVolumeLabel)) return true;
        if (isListedEntry(entry.name) && matchesPattern(pattern, entry.name))
            cells.push_back(listingCell(entry.name, entry.attributes == attributeDirectory));
        return true;
    });
    if (error != SystemError::None) {
        // A folder that is not there simply holds no matching entry.
        if (error == SystemError::NotFound || error == SystemError::NotAFolder) raiseError(53);
        raiseError(errorNumberFor(error, SystemStep::Listing));
    }
    if (cells.empty()) raiseError(53);
    return cells;
}

std::int64_t freeBytes(const std::string& folder) {
    std::int64_t bytes = 0;
    if (SystemError error = fileSystem().freeSpace(folder, bytes); error != SystemError::None)
        raiseError(errorNumberFor(error, SystemStep::Listing));
    return bytes;
}
