#include "tx16w/setup_file.h"

#include "console/console.h"
#include "files/channels.h"
#include "tx16w/tables.h"

namespace {

constexpr int setupChannel = 1;
constexpr std::string_view emptySlotName = "        ";  // eight blanks

// The byte the channel's one-byte field holds after the last read.
char readNextByte(const FieldRef& field) {
    readNextRecord(setupChannel);
    return fieldValue(field)[0];
}

}  // namespace

void readWaveNames(std::string_view setupName) {
    openRecordFile(setupName, setupChannel, 1, RecordAccess::Default);
    FieldRef field;
    bindFields(setupChannel, {{1, &field}});

    // Byte 8 marks the version; a versioned file has two more bytes of setup
    // data before the wave table.
    readRecord(setupChannel, 9);
    int base = 247;
    if (fieldValue(field)[0] != '\0') {
        printText("Version: ");
        printZoned(fieldValue(field));
        base = 249;
    }
    printLine("Waves Used:");
    printLine("");

    // Position on the byte before the table; from here on every byte comes
    // from the next record: 8 name bytes and 8 skipped bytes per slot.
    readRecord(setupChannel, base);
    for (int wave = 0; wave < 64; ++wave) {
        std::string name;
        for (int i = 0; i < 8; ++i) name += readNextByte(field);
        if (name == emptySlotName) {
            waveNameTable.names[wave].clear();
        } else {
            waveNameTable.names[wave] = name;
            printInteger(wave);
            printText("-");
            printZoned(name);
        }
        for (int i = 0; i < 8; ++i) readNextByte(field);
    }
    closeChannels({setupChannel});
    printLine("");
    printLine("");
}
