// Placeholder until the file services land; removed by that work.
#include "files/channels.h"
#include "files/errors.h"
#include "files/text.h"

void raiseError(int number) { throw NumberedError{number}; }
std::string_view errorText(int) { return "Unprintable error"; }
// Positions count from 1, and 0 means not found. In "ABCABC", "BC" from start 3 is searched from
// index 2, found at index 4 and returned as 5.
int findText(std::string_view text, std::string_view needle, int start) {
    auto at = text.find(needle, static_cast<size_t>(start - 1));
    return at == std::string_view::npos ? 0 : static_cast<int>(at) + 1;
}
// The position counts from 1. A piece running over the end lengthens the text: "ABCDE" with "xyz"
// at 4 becomes "ABCxyz".
void overwriteAt(std::string& text, int position, std::string_view piece) {
    text.replace(static_cast<size_t>(position - 1), piece.size(), piece);
}
std::string trimTrailingBlanks(std::string_view text) {
    auto end = text.find_last_not_of(' ');
    // Empty or all-blank text has no last character to keep and gives an empty string.
    return std::string(text.substr(0, end == std::string_view::npos ? 0 : end + 1));
}
std::string leftPart(std::string_view text, int n) { return std::string(text.substr(0, static_cast<size_t>(n))); }
std::string characterText(int code) { return std::string(1, static_cast<char>(code)); }
std::string fieldValue(const FieldRef& field) { return std::string(static_cast<size_t>(field.width), '\0'); }
void openRecordFile(std::string_view, int, std::optional<int>, RecordAccess) {}
void openOutputFile(std::string_view, int) {}
void bindFields(int, const std::vector<std::pair<int, FieldRef*>>&) {}
void readRecord(int, std::int32_t) {}
void readNextRecord(int) {}
void writeBytes(int, std::string_view) {}
void closeChannels(const std::vector<int>&) {}
