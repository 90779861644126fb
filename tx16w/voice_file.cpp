#include "tx16w/voice_file.h"

#include "tx16w/convert_key.h"

#include "files/channels.h"
#include "files/errors.h"
#include "files/files.h"
#include "files/names.h"
#include "files/text.h"
#include "tx16w/voice_layout.h"

namespace {

constexpr int voiceChannel = 1;

int fieldByte(const VoiceFile& file) { return static_cast<unsigned char>(fieldValue(*file.files, file.byte)[0]); }

int readNextByte(const VoiceFile& file) {
    readNextRecord(*file.files, voiceChannel);
    return fieldByte(file);
}

// The file is read as one-byte records: record n is the byte at offset n - 1.
int readByteAt(const VoiceFile& file, int offset) {
    readRecord(*file.files, voiceChannel, offset + 1);
    return fieldByte(file);
}

// Reads the byte before `offset`, so that the next reads give the bytes from
// `offset` on.
void positionAt(const VoiceFile& file, int offset) { readRecord(*file.files, voiceChannel, offset); }

// Voice numbers only ever address the 32 voices; anything else is refused
// before it can reach a record number or a table index.
void requireVoiceNumber(int v) {
    if (v < 1 || v > voiceCount) raiseError(ErrorNumber::IllegalFunctionCall);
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
    // overwrite refuses (IllegalFunctionCall).
    std::size_t target = dot == std::string_view::npos ? start : dot + 1;
    std::string name(setupName);
    overwriteAt(name, static_cast<int>(target) + 1, "v");
    return name;
}

VoiceFile openVoiceFile(Files& files, std::string_view name) {
    openRecordFile(files, name, voiceChannel, 1, RecordAccess::Read, NameOrigin::Made);
    VoiceFile file;
    file.files = &files;
    bindFields(files, voiceChannel, {{1, &file.byte}});
    file.versionMark = static_cast<char>(readByteAt(file, versionMarkOffset));
    return file;
}

VoiceNameTable readVoiceNames(const VoiceFile& file) {
    VoiceNameTable names;
    for (int v = 1; v <= voiceCount; ++v) {
        positionAt(file, voiceNameOffset(v));
        std::string& name = names.names[static_cast<std::size_t>(v)];
        for (int i = 0; i < voiceNameLength; ++i) name += static_cast<char>(readNextByte(file));
    }
    return names;
}

VoiceSplits readVoiceSplits(const VoiceFile& file, int v, VoiceSplits splits) {
    requireVoiceNumber(v);
    // Split entries: timbre, key (255 ends the list), two unused bytes.
    positionAt(file, voiceRecordOffset(v));
    int count = 0;
    while (count < splitEntryCount) {
        VoiceSplit& row = splits.rows[static_cast<std::size_t>(count + 1)];
        row.timbre = readNextByte(file);  // the terminator's first byte lands here too
        int key = readNextByte(file);
        if (key == endOfSplits) break;
        row.key = convertKey(key);
        readNextByte(file);
        readNextByte(file);
        ++count;
    }
    splits.splitCount = count;
    // Each split's wave is the first byte of its timbre record.
    for (int e = 1; e <= splits.splitCount; ++e) {
        VoiceSplit& row = splits.rows[static_cast<std::size_t>(e)];
        row.wave = readByteAt(file, timbreRecordOffset(row.timbre));
    }
    return splits;
}

void closeVoiceFile(const VoiceFile& file) { closeChannels(*file.files, {voiceChannel}); }
