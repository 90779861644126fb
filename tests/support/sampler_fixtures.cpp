/*
 * Builds sampler files as byte strings in memory, runs a test inside a temporary folder with the
 * console captured, and works out what the console should have printed. The builders touch no
 * disk: a test passes their bytes to `FolderSession::put`, runs the code under test, and compares
 * `screen()` with the `bytes` of an `ExpectedScreen`. The session changes the current directory of
 * the whole process, so two sessions must not overlap in different threads. `ExpectedScreen`
 * tracks the column as items are added, so its calls must come in printing order.
 */
#include "sampler_fixtures.h"

#include <algorithm>

#include "console/console.h"
#include "files/channels.h"
#include "tx16w/voice_layout.h"

namespace {

// `resize` both fills and cuts: at width 8, "AB" gains six blanks and a name of ten characters
// loses its last two.
std::string blankFilled(std::string text, std::size_t width) {
    text.resize(width, ' ');
    return text;
}

}  // namespace

std::string buildSetupFile(char versionMark, const std::vector<std::string>& waveNames) {
    std::size_t base = versionMark == '\0' ? 247 : 249;
    // The 64 slots of 16 bytes reach exactly to the end of the file; a name takes the first 8
    // bytes of its slot and the other 8 stay zero.
    std::string file(base + 16 * 64, '\0');
    file[8] = versionMark;
    for (std::size_t n = 0; n < 64; ++n) {
        std::string name = blankFilled(n < waveNames.size() ? waveNames[n] : "", 8);
        file.replace(base + 16 * n, 8, name);
    }
    return file;
}

std::string buildVoiceFile(char versionMark, const std::vector<FixtureVoice>& voices,
                           const std::map<int, int>& timbreWaves) {
    // The map is ordered, so its last key is the highest timbre. Keys 0 and 3 give 4 records, with
    // 1 and 2 left zero, and the offset of the absent record 4 is the file's length.
    int timbres = timbreWaves.empty() ? 0 : timbreWaves.rbegin()->first + 1;
    std::string file(static_cast<std::size_t>(timbreRecordOffset(timbres)), '\0');
    file[versionMarkOffset] = versionMark;
    for (int v = 1; v <= voiceCount; ++v) {
        FixtureVoice voice = static_cast<std::size_t>(v) <= voices.size() ? voices[static_cast<std::size_t>(v) - 1]
                                                                           : FixtureVoice{};
        // `entry` moves on with each split, so after the loop it stands where the ending entry
        // belongs. Splits beyond `splitEntryCount` are dropped, and a full list gets no ending
        // entry.
        auto entry = static_cast<std::size_t>(voiceRecordOffset(v));
        std::size_t count = std::min<std::size_t>(voice.splits.size(), splitEntryCount);
        for (std::size_t e = 0; e < count; ++e, entry += splitEntryLength) {
            file[entry] = static_cast<char>(voice.splits[e].timbre);
            file[entry + 1] = static_cast<char>(voice.splits[e].keyByte);
        }
        if (count < splitEntryCount) {
            file[entry] = static_cast<char>(voice.terminatorTimbre);
            file[entry + 1] = static_cast<char>(endOfSplits);
        }
        file.replace(static_cast<std::size_t>(voiceNameOffset(v)), voiceNameLength,
                     blankFilled(voice.name, voiceNameLength));
    }
    for (const auto& [timbre, wave] : timbreWaves)
        file[static_cast<std::size_t>(timbreRecordOffset(timbre))] = static_cast<char>(wave);
    return file;
}

std::string buildTemplateFile(std::size_t length, bool signed_) {
    std::string file(length, '\0');
    for (std::size_t i = 0; i < length; ++i) file[i] = static_cast<char>(i % 199 + 1);
    // Limited to `length`, since replacing with all four letters would make a shorter template
    // grow.
    file.replace(0, std::min<std::size_t>(4, length), std::string("FORM").substr(0, std::min<std::size_t>(4, length)));
    if (signed_ && length >= 13) file.replace(8, 5, "VLKVV");
    return file;
}

// `previous` is recorded before the body changes the directory. `output` is declared before
// `console`, so it exists when its address is taken and outlives the console guard.
FolderSession::FolderSession(std::string input)
    : previous(std::filesystem::current_path()), console(memoryHost(std::move(input), &output)) {
    std::filesystem::current_path(folder.path);
}

FolderSession::~FolderSession() {
    // The body runs before the members are destroyed, so the folder and the console are still
    // there for the last writes. Exceptions stop here because a destructor must not throw.
    try {
        closeChannels(files);
        flushConsole();
    } catch (...) {
    }
    std::error_code ignored;
    // Must come before `folder` is destroyed: Windows does not remove the current directory of a
    // process.
    std::filesystem::current_path(previous, ignored);
}

void FolderSession::put(const std::string& name, const std::string& bytes) const { writeFile(folder.path / name, bytes); }

// The reference is to `output` itself, so copy it to compare an earlier state with a later one.
const std::string& FolderSession::screen() {
    flushConsole();
    return output;
}

namespace {

constexpr int screenWidth = 80;
constexpr int screenZone = 14;

void endLine(ExpectedScreen& screen) {
    screen.bytes += '\n';
    screen.column = 0;
}

// Redirected output inserts no line ends: a long item runs on past column 80
// in the bytes, while the column wraps as on the screen (a character at
// column 80 counts as column 0 of the next line).
void fitAndPut(ExpectedScreen& screen, std::string_view item) {
    // At column 75 an item of 6 bytes moves to a new line, as 5 columns are left. At column 0 even
    // 90 bytes are put as they are, and the column ends at 10.
    if (screenWidth - screen.column < static_cast<int>(item.size()) && screen.column != 0) endLine(screen);
    screen.bytes += item;
    for (std::size_t i = 0; i < item.size(); ++i) screen.column = screen.column % screenWidth + 1;
}

}  // namespace

ExpectedScreen& ExpectedScreen::text(std::string_view item) {
    fitAndPut(*this, item);
    return *this;
}

ExpectedScreen& ExpectedScreen::zoned(std::string_view item) {
    fitAndPut(*this, item);
    // From column 5 the pad is 9, up to 14; from 14 it is a whole zone, up to 28. The next zone
    // must fit entirely: column 55 pads to 56, but at 56 the 24 columns left are fewer than 14 +
    // 14, so the line ends.
    int pad = screenZone - column % screenZone;
    if (screenWidth - column >= pad + screenZone) {
        bytes.append(static_cast<std::size_t>(pad), ' ');
        column += pad;
    } else if (column != 0) {
        endLine(*this);
    }
    return *this;
}

ExpectedScreen& ExpectedScreen::line(std::string_view item) {
    fitAndPut(*this, item);
    endLine(*this);
    return *this;
}

ExpectedScreen& ExpectedScreen::integer(long long value) {
    // Appended in order: joined in front of the digits, g++ 12 at -O3 warns
    // of an overlap that is not there.
    std::string form = value < 0 ? "" : " ";
    form += std::to_string(value);
    form += ' ';
    return text(form);
}

ExpectedScreen& ExpectedScreen::entry(long long number, std::string_view name) {
    // For 7 and "AB" this gives " 7 -AB" and 8 blanks, up to column 14.
    return integer(number).text("-").zoned(name);
}
