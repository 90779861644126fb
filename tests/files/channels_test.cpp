/*
 * Runs numbered file channels against real files in the fixture's folder, with all channel state
 * held in the shared object passed to each call. On the reading side a channel is opened with a
 * record length, fields are bound to it, and each record read changes what those fields show. On
 * the writing side bytes go to an output channel, which is closed before the file is compared.
 * Refusals are checked by error number, where 0 stands for a call that raised nothing.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "file_fixture.h"
#include "files/channels.h"

namespace {

// The pattern runs from 1 to 251 and starts again, so it holds no zero byte and file content
// cannot be mistaken for zero filling. Offset 299 holds 49, for example, as 299 modulo 251 is 48.
std::string bytesUpTo(int count) {
    std::string bytes;
    for (int i = 0; i < count; ++i) bytes += static_cast<char>(i % 251 + 1);
    return bytes;
}

class ChannelTest : public FileTest {};

}  // namespace

TEST_F(ChannelTest, RecordsOfOneByteAndZeroBytesBeyondTheEnd) {
    const std::string content = bytesUpTo(300);
    writeFile(at("SETUP.S01"), content);
    // The name is given in lower case while the file on disk is in upper case; opening has to find
    // the same file.
    openRecordFile(files, "setup.s01", 1, 1, RecordAccess::Default);
    FieldRef byte;
    bindFields(files, 1, {{1, &byte}});
    // With records of one byte, record 300 is the byte at offset 299, the last in the file. The
    // reads after it lie past the end and give a zero byte instead of an error.
    readRecord(files, 1, 300);
    EXPECT_EQ(fieldValue(files, byte), content.substr(299, 1));
    readRecord(files, 1, 301);
    EXPECT_EQ(fieldValue(files, byte), std::string(1, '\0'));
    readNextRecord(files, 1);  // record 302
    EXPECT_EQ(fieldValue(files, byte), std::string(1, '\0'));
    // A read by number also moves the place from which the next read continues: after record 9
    // comes record 10, at offset 9, whatever was read before.
    readRecord(files, 1, 9);
    readNextRecord(files, 1);
    EXPECT_EQ(fieldValue(files, byte), content.substr(9, 1));  // record 10
}

TEST_F(ChannelTest, ARecordPartlyBeyondTheEndIsFilledWithZeroBytes) {
    const std::string content = bytesUpTo(100);
    writeFile(at("DEMO.O01"), content);
    openRecordFile(files, "demo.o01", 2, 240, RecordAccess::Read);
    FieldRef header;
    bindFields(files, 2, {{240, &header}});
    EXPECT_EQ(fieldValue(files, header), std::string(240, '\0'));  // before any read
    readNextRecord(files, 2);                                      // record 1
    // The file supplies 100 bytes and the other 140 of the 240 are zero, so a short file still
    // fills the whole field.
    EXPECT_EQ(fieldValue(files, header), content + std::string(140, '\0'));
}

TEST_F(ChannelTest, RecordNumbersBelowOneOrPastTheRangeAreRefused) {
    writeFile(at("A.S01"), "x");
    openRecordFile(files, "A.S01", 1, 240, RecordAccess::Read);
    EXPECT_EQ(errorOf([&] { readRecord(files, 1, 0); }), 63);
    EXPECT_EQ(errorOf([&] { readRecord(files, 1, -1); }), 63);
    EXPECT_EQ(errorOf([&] { readRecord(files, 1, 2147483647); }), 63);  // byte position beyond 32 bits
    // Record n starts at (n - 1) * 240. For this one that is 2147483520, still within 2147483647;
    // the following record would start at 2147483760. Only the start counts, as the end of this
    // record is already past the limit.
    EXPECT_EQ(errorOf([&] { readRecord(files, 1, 8947849); }), 0);      // the last one whose position fits
    // The successful read just above made 8947849 the current record, so this call asks for the
    // first one out of range. It depends on that order.
    EXPECT_EQ(errorOf([&] { readNextRecord(files, 1); }), 63);
}

TEST_F(ChannelTest, AMissingFileIsCreatedEmptyWithEitherAccess) {
    for (RecordAccess access : {RecordAccess::Default, RecordAccess::Read}) {
        // Each round must start without the file, or the second access would find the one the
        // first round created. Removing a file that is not there is no error.
        std::filesystem::remove(at("MISSING.S01"));
        openRecordFile(files, "missing.s01", 1, std::nullopt, access);
        FieldRef record;
        bindFields(files, 1, {{128, &record}});  // the default record length is 128
        readNextRecord(files, 1);
        EXPECT_EQ(fieldValue(files, record), std::string(128, '\0'));
        closeChannels(files, {1});
        ASSERT_TRUE(std::filesystem::exists(at("MISSING.S01")));
        // Reading past the end filled the field with zeros but must not make the file longer.
        EXPECT_EQ(std::filesystem::file_size(at("MISSING.S01")), 0u);
    }
}

TEST_F(ChannelTest, FieldsAreViewsThatEmptyAtClosing) {
    writeFile(at("V.V01"), "ABCDEFGH");
    openRecordFile(files, "V.V01", 1, 4, RecordAccess::Read);
    FieldRef front, back, unbound;
    bindFields(files, 1, {{1, &front}, {3, &back}});
    readNextRecord(files, 1);
    // Takes a string of its own, since the field shows the channel's current record. The next read
    // turns the field from "BCD" to "FGH" and closing empties it, while this copy stays.
    std::string copy = fieldValue(files, back);
    EXPECT_EQ(fieldValue(files, front), "A");
    readNextRecord(files, 1);
    EXPECT_EQ(fieldValue(files, back), "FGH");
    EXPECT_EQ(copy, "BCD");
    closeChannels(files, {1});
    EXPECT_EQ(fieldValue(files, front), "");
    EXPECT_EQ(fieldValue(files, back), "");
    // A field that was never bound reads as empty too, without an error.
    EXPECT_EQ(fieldValue(files, unbound), "");
    EXPECT_EQ(copy, "BCD");
    // A later opening of the same channel does not revive the old fields.
    openRecordFile(files, "V.V01", 1, 4, RecordAccess::Read);
    EXPECT_EQ(fieldValue(files, front), "");
}

TEST_F(ChannelTest, FieldWidthsAndBindingErrors) {
    writeFile(at("T.O01"), "x");
    openRecordFile(files, "T.O01", 2, 240, RecordAccess::Read);
    FieldRef whole, extra;
    EXPECT_EQ(errorOf([&] { bindFields(files, 2, {{240, &whole}}); }), 0);
    EXPECT_EQ(errorOf([&] { bindFields(files, 2, {{241, &whole}}); }), 50);
    // Widths are added up over the list: each fits alone, but 200 and 41 make 241, one more than
    // the record.
    EXPECT_EQ(errorOf([&] { bindFields(files, 2, {{200, &whole}, {41, &extra}}); }), 50);
    EXPECT_EQ(errorOf([&] { bindFields(files, 2, {{-1, &whole}}); }), 5);
    // Binding to a channel that is not open gives 54, the same as for an output channel below,
    // whereas reading from or writing to an unopened one gives 52.
    EXPECT_EQ(errorOf([&] { bindFields(files, 3, {{1, &whole}}); }), 54);
    openOutputFile(files, "OUT.O01", 3);
    EXPECT_EQ(errorOf([&] { bindFields(files, 3, {{1, &whole}}); }), 54);
}

TEST_F(ChannelTest, OpeningErrors) {
    writeFile(at("A.S01"), "x");
    struct Case {
        std::function<void()> action;
        int error;
    };
    // The calls are wrapped so that they run one by one in the loop. Every one of them must fail
    // without taking channel 1 or the file, because the opening after the loop needs both.
    const std::vector<Case> cases{
        {[&] { openRecordFile(files, "A.S01", 0, 1, RecordAccess::Default); }, 52},
        {[&] { openRecordFile(files, "A.S01", 256, 1, RecordAccess::Default); }, 52},
        {[&] { openOutputFile(files, "B.O01", 0); }, 52},
        {[&] { openRecordFile(files, "", 1, 1, RecordAccess::Default); }, 52},
        {[&] { openRecordFile(files, "A*.S01", 1, 1, RecordAccess::Default); }, 64},
        {[&] { openRecordFile(files, "A:A.S01", 1, 1, RecordAccess::Default); }, 68},
        {[&] { openRecordFile(files, "A.S01", 1, 0, RecordAccess::Default); }, 5},
        {[&] { openRecordFile(files, "A.S01", 1, -3, RecordAccess::Default); }, 5},
        {[&] { openRecordFile(files, "NOFOLDER/A.S01", 1, 1, RecordAccess::Default); }, 76},
        {[&] { openOutputFile(files, "NOFOLDER/A.O01", 1); }, 76},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(errorOf(cases[i].action), cases[i].error) << "case " << i;

    openRecordFile(files, "A.S01", 1, 1, RecordAccess::Default);
    // From here channel 1 stays open, and the checks build on it: a busy channel or a file already
    // open gives 55, an unopened or out-of-range channel 52, and an operation of the wrong
    // direction 54.
    EXPECT_EQ(errorOf([&] { openRecordFile(files, "A.S01", 1, 1, RecordAccess::Default); }), 55);
    EXPECT_EQ(errorOf([&] { openOutputFile(files, "B.O01", 1); }), 55);
    EXPECT_EQ(errorOf([&] { openOutputFile(files, "a.s01", 2); }), 55);  // the same file on another channel
    EXPECT_EQ(errorOf([&] { readRecord(files, 2, 1); }), 52);
    EXPECT_EQ(errorOf([&] { readNextRecord(files, 256); }), 52);
    EXPECT_EQ(errorOf([&] { writeBytes(files, 2, "x"); }), 52);
    EXPECT_EQ(errorOf([&] { writeBytes(files, 0, "x"); }), 52);
    EXPECT_EQ(errorOf([&] { writeBytes(files, 1, "x"); }), 54);
    openOutputFile(files, "B.O01", 2);
    EXPECT_EQ(errorOf([&] { readRecord(files, 2, 1); }), 54);
    EXPECT_EQ(errorOf([&] { readNextRecord(files, 2); }), 54);
}

TEST_F(ChannelTest, OnlyRegularFilesOpen) {
    std::filesystem::create_directory(at("FOLDER.S01"));
    EXPECT_EQ(errorOf([&] { openRecordFile(files, "FOLDER.S01", 1, 1, RecordAccess::Read); }), 75);
    EXPECT_EQ(errorOf([&] { openOutputFile(files, "FOLDER.S01", 1); }), 75);
    // The failed openings left the channel free.
    writeFile(at("A.S01"), "x");
    EXPECT_EQ(errorOf([&] { openRecordFile(files, "A.S01", 1, 1, RecordAccess::Read); }), 0);
}

TEST_F(ChannelTest, WrittenBytesArriveExactlyAsGiven) {
    std::string bytes = bytesUpTo(600);
    // Places bytes that text handling might alter or stop at: zero, 26, and a carriage return with
    // line feed. They sit at the ends and on both sides of offsets 256 and 512.
    bytes[0] = '\0';
    bytes[255] = 26;
    bytes[256] = 13;
    bytes[257] = 10;
    bytes[511] = '\0';
    bytes[512] = static_cast<char>(0xff);
    bytes[599] = 26;
    openOutputFile(files, "voice.o01", 2);
    writeBytes(files, 2, bytes.substr(0, 300));
    // An empty write between two pieces must neither add a byte nor disturb the position; the
    // second piece has to continue at offset 300.
    writeBytes(files, 2, "");
    writeBytes(files, 2, bytes.substr(300));
    closeChannels(files, {2});
    EXPECT_EQ(readFile(at("VOICE.O01")), bytes);
}

TEST_F(ChannelTest, AnOutputFileReplacesTheOldContents) {
    writeFile(at("OLD.O01"), std::string(2000, 'o'));
    // Opening alone must empty the file, even when nothing is written before the close.
    openOutputFile(files, "OLD.O01", 2);
    closeChannels(files, {2});
    EXPECT_EQ(readFile(at("OLD.O01")), "");
    writeFile(at("OLD.O01"), std::string(2000, 'o'));
    openOutputFile(files, "OLD.O01", 2);
    writeBytes(files, 2, std::string(700, 'n'));
    closeChannels(files);
    // The new text is shorter than the old on purpose: if the old contents were only overwritten,
    // 1300 of the former bytes would remain behind it.
    EXPECT_EQ(readFile(at("OLD.O01")), std::string(700, 'n'));
}

TEST_F(ChannelTest, ClosingWhatIsNotOpenDoesNothing) {
    // Opening refuses 0 and 256 with error 52, but closing accepts any number, so cleanup can run
    // without knowing what is open.
    EXPECT_EQ(errorOf([&] { closeChannels(files, {1, 7, 0, 256, -1}); }), 0);
    EXPECT_EQ(errorOf([&] { closeChannels(files); }), 0);
}
