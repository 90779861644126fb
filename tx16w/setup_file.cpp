#include "tx16w/setup_file.h"

#include "console/console.h"
#include "files/channels.h"
#include "tx16w/tables.h"

namespace {

constexpr int setupChannel = 1;
constexpr std::string_view emptySlotName = "        ";  // eight blanks

// The byte the channel's one-byte field holds after the last read.
char readNextByte(Files& files, const FieldRef& field) {
    readNextRecord(files, setupChannel);
    return fieldValue(files, field)[0];
}

}  // namespace

void readWaveNames(Files& files, std::string_view setupName) {
    openRecordFile(files, setupName, setupChannel, 1, RecordAccess::Default);
    FieldRef field;
    bindFields(files, setupChannel, {{1, &field}});

    // Byte 8 marks the version; a versioned file has two more bytes of setup
    // data before the wave table.
    readRecord(files, setupChannel, 9);
    int base = 247;
    if (fieldValue(files, field)[0] != '\0') {
        printText("Version: ");
        printZoned(fieldValue(files, field));
        base = 249;
    }
    printLine("Waves Used:");
    printLine("");

    // Position on the byte before the table; from here on every byte comes
    // from the next record: 8 name bytes and 8 skipped bytes per slot.
    readRecord(files, setupChannel, base);
    for (int wave = 0; wave < 64; ++wave) {
        std::string name;
        for (int i = 0; i < 8; ++i) name += readNextByte(files, field);
        if (name == emptySlotName) {
            waveNameTable.names[wave].clear();
        } else {
            waveNameTable.names[wave] = name;
            printInteger(wave);
            printText("-");
            printZoned(name);
        }
        for (int i = 0; i < 8; ++i) readNextByte(files, field);
    }
    closeChannels(files, {setupChannel});
    printLine("");
    printLine("");
}
