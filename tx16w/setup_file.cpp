#include "tx16w/setup_file.h"

#include "files/files.h"

namespace {

constexpr int setupChannel = 1;
constexpr int versionMarkOffset = 8;
constexpr std::string_view emptySlotName = "        ";  // eight blanks
constexpr int waveNameLength = 8;
constexpr int waveDataLength = 8;  // after each name, skipped

// The byte the channel's one-byte field holds after the next read.
char readNextByte(const SetupFile& setup) {
    readNextRecord(*setup.files, setupChannel);
    return fieldValue(*setup.files, setup.byte)[0];
}

}  // namespace

SetupFile openSetupFile(Files& files, std::string_view setupName) {
    openRecordFile(files, setupName, setupChannel, 1, RecordAccess::Default);
    SetupFile setup;
    setup.files = &files;
    bindFields(files, setupChannel, {{1, &setup.byte}});
    readRecord(files, setupChannel, versionMarkOffset + 1);
    setup.versionMark = fieldValue(files, setup.byte)[0];
    return setup;
}

std::string readWaveName(const SetupFile& setup, int wave) {
    if (wave == 0) {
        // A versioned file has two more bytes of setup data before the wave
        // table. Position on the byte before the table; from here on every
        // byte comes from the next record.
        int base = setup.versionMark != '\0' ? 249 : 247;
        readRecord(*setup.files, setupChannel, base);
    }
    std::string name;
    for (int i = 0; i < waveNameLength; ++i) name += readNextByte(setup);
    if (name == emptySlotName) name.clear();
    return name;
}

void skipWaveData(const SetupFile& setup) {
    for (int i = 0; i < waveDataLength; ++i) readNextByte(setup);
}

void closeSetupFile(const SetupFile& setup) { closeChannels(*setup.files, {setupChannel}); }
