#include "tx16w/voice_file.h"

#include "tx16w/convert_key.h"

#include "console/console.h"
#include "files/channels.h"
#include "files/errors.h"
#include "files/names.h"
#include "files/text.h"
#include "tx16w/tables.h"
#include "tx16w/voice_layout.h"

namespace {

constexpr int voiceChannel = 1;

// The voice file's one-byte field; it stays bound while channel 1 is open
// between voices.
FieldRef voiceByte;

int fieldByte(Files& files) { return static_cast<unsigned char>(fieldValue(files, voiceByte)[0]); }

int readNextByte(Files& files) {
    readNextRecord(files, voiceChannel);
    return fieldByte(files);
}

// The file is read as one-byte records: record n is the byte at offset n - 1.
int readByteAt(Files& files, int offset) {
    readRecord(files, voiceChannel, offset + 1);
    return fieldByte(files);
}

// Reads the byte before `offset`, so that the next reads give the bytes from
// `offset` on.
void positionAt(Files& files, int offset) { readRecord(files, voiceChannel, offset); }

// Voice numbers only ever address the 32 voices; anything else is refused
// before it can reach a record number or a table index.
void requireVoiceNumber(int v) {
    if (v < 1 || v > voiceCount) raiseError(5);
}

// Where the last path component starts (0-based): after the last slash or
// backslash, or after a drive's colon.
std::size_t lastComponentStart(std::string_view name) {
    std::size_t start = hasDrivePrefix(name) ? 2 : 0;
    std::size_t slash = name.find_last_of("/\\");
    if (slash != std::string_view::npos && slash + 1 > start) start = slash + 1;
    return start;
}

}  // namespace

std::string voiceFileName(std::string_view setupName) {
    std::size_t start = lastComponentStart(setupName);
    std::size_t dot = setupName.find('.', start);
    // The character after the dot becomes "v"; without a dot the component's
    // first character does. Either position may lie past the end, which the
    // overwrite refuses (5).
    std::size_t target = dot == std::string_view::npos ? start : dot + 1;
    std::string name(setupName);
    overwriteAt(name, static_cast<int>(target) + 1, "v");
    return name;
}

void readVoiceNames(Files& files, std::string_view setupName) {
    std::string name = voiceFileName(setupName);
    printZoned(name);
    openRecordFile(files, name, voiceChannel, 1, RecordAccess::Read);
    bindFields(files, voiceChannel, {{1, &voiceByte}});

    if (readByteAt(files, versionMarkOffset) != 0) {
        printText("Version: ");
        printZoned(fieldValue(files, voiceByte));
    }
    for (int v = 1; v <= voiceCount; ++v) {
        positionAt(files, voiceNameOffset(v));
        std::string voiceName;
        for (int i = 0; i < voiceNameLength; ++i) voiceName += static_cast<char>(readNextByte(files));
        voiceNameTable.names[v] = voiceName;
    }
}

void listVoices() {
    printLine(" Voices available:");
    printLine("");
    for (int v = 1; v <= voiceCount; ++v) {
        const std::string& name = voiceNameTable.names[v];
        if (findText(name, "init") != 0) continue;  // hidden, still choosable
        printInteger(v);
        printText("-");
        printZoned(name);
    }
    printLine("");
}

void readVoiceSplits(Files& files, int v) {
    requireVoiceNumber(v);
    // Split entries: timbre, key (255 ends the list), two unused bytes.
    positionAt(files, voiceRecordOffset(v));
    int count = 0;
    while (count < splitEntryCount) {
        VoiceSplit& row = voiceSplits.rows[count + 1];
        row.timbre = readNextByte(files);  // the terminator's first byte lands here too
        int key = readNextByte(files);
        if (key == endOfSplits) break;
        row.key = convertKey(key);
        readNextByte(files);
        readNextByte(files);
        ++count;
    }
    voiceSplits.splitCount = count;
    // Each split's wave is the first byte of its timbre record.
    for (int e = 1; e <= voiceSplits.splitCount; ++e) {
        VoiceSplit& row = voiceSplits.rows[e];
        row.wave = readByteAt(files, timbreRecordOffset(row.timbre));
    }
}

void listVoiceWaves(int v) {
    requireVoiceNumber(v);
    printLine("");
    printText("Waves in ");
    printLine(voiceNameTable.names[v]);
    // The list stops at the first split whose wave has no name; a wave
    // number beyond the table counts as such a slot.
    int listed = 0;
    for (int e = 1; e <= voiceSplits.splitCount; ++e) {
        int wave = voiceSplits.rows[e].wave;
        if (wave < 0 || wave >= static_cast<int>(waveNameTable.names.size())) break;
        const std::string& name = waveNameTable.names[wave];
        if (name.empty()) break;
        printZoned(name);
        ++listed;
    }
    voiceSplits.listedWaveCount = listed;
    printLine("");
    printLine("");
}

void closeVoiceFile(Files& files) { closeChannels(files, {voiceChannel}); }
