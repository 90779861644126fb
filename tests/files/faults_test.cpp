// Faults injected through the file seam: each system failure reaches the
// program as its numbered error, and nothing is reported done that was not.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "file_fixture.h"
#include "files/channels.h"

namespace {

// Faults go to the files whose name holds "BAD" (a temporary file counts
// under the name it is made to replace).
class FaultTest : public FileTest {
protected:
    void failWrites(SystemError code) { system.fail(FileOperation::Write, code, 0, "BAD"); }
    // Earlier faults are cleared first, so a loop over several codes has one opening fault in
    // force at a time.
    void failOpenings(SystemError code) {
        system.clearFaults();
        system.failOpenings(code);
    }
};

}  // namespace

// A full buffer of 512 bytes is not written out until one more byte arrives, so the fault shows at
// the second writeBytes. The error ends the output altogether: the channel is given up and no file
// appears under the name.
TEST_F(FaultTest, ADiskFullAtAWriteOutFreesTheChannelAndLeavesNoFile) {
    failWrites(SystemError::NoSpace);
    openOutputFile(files, "BAD.O01", 2);
    writeBytes(files, 2, std::string(512, 'x'));  // still held in the buffer
    EXPECT_EQ(errorOf([&] { writeBytes(files, 2, "y"); }), 61);
    EXPECT_FALSE(std::filesystem::exists(at("BAD.O01")));
    EXPECT_TRUE(channelIsFree(2));
}

// Five bytes never fill the buffer, so the opening and the write succeed and the first write to
// the medium happens while closing. The closing reports the failure and still frees the channel.
TEST_F(FaultTest, ADiskFullAtClosingLeavesNoFile) {
    failWrites(SystemError::NoSpace);
    openOutputFile(files, "BAD.O01", 2);
    writeBytes(files, 2, "short");
    EXPECT_EQ(errorOf([&] { closeChannels(files, {2}); }), 61);
    EXPECT_FALSE(std::filesystem::exists(at("BAD.O01")));
    EXPECT_TRUE(channelIsFree(2));
}

// Each fault in a fixture of its own: a fresh folder and seam per case.
struct WriteFault {
    SystemError code;
    int error;
};

// GoogleTest finds this function by the type of its argument, so it has to stay in the namespace
// of WriteFault. Without it a failing case would be shown as the raw bytes of the struct.
void PrintTo(const WriteFault& fault, std::ostream* out) {
    *out << "seam error " << static_cast<int>(fault.code) << " gives " << fault.error;
}

// FaultTest already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class WriteFaultTest : public FaultTest, public ::testing::WithParamInterface<WriteFault> {};

TEST_P(WriteFaultTest, GivesItsNumberAndLeavesNoFile) {
    failWrites(GetParam().code);
    openOutputFile(files, "BAD.O01", 2);
    // 600 bytes are more than one block, so the fault is raised by writeBytes itself and not put
    // off until closing.
    EXPECT_EQ(errorOf([&] { writeBytes(files, 2, std::string(600, 'x')); }), GetParam().error);
    EXPECT_FALSE(std::filesystem::exists(at("BAD.O01")));
    EXPECT_TRUE(channelIsFree(2));
}

INSTANTIATE_TEST_SUITE_P(Faults, WriteFaultTest,
                         ::testing::Values(WriteFault{SystemError::DeviceFault, 57}, WriteFault{SystemError::TooLarge, 61},
                                           WriteFault{SystemError::ReadOnly, 70}, WriteFault{SystemError::Other, 57}));

// The bytes are written without error here and only the close fails. That still counts as a failed
// output, so the name must not appear in the folder.
TEST_F(FaultTest, ACloseFaultGivesItsNumberAndLeavesNoFile) {
    system.fail(FileOperation::Close, SystemError::DeviceFault, 0, "BAD");
    openOutputFile(files, "BAD.O01", 2);
    writeBytes(files, 2, "data");
    EXPECT_EQ(errorOf([&] { closeChannels(files); }), 57);
    EXPECT_FALSE(std::filesystem::exists(at("BAD.O01")));
}

TEST_F(FaultTest, AFailedChannelDoesNotStopTheOthersFromClosing) {
    failWrites(SystemError::NoSpace);
    openOutputFile(files, "BAD.O01", 2);
    openOutputFile(files, "GOOD.O01", 3);
    writeBytes(files, 2, "lost");
    writeBytes(files, 3, "kept");
    // Without a list, closeChannels takes every open channel. The error of channel 2 is raised,
    // yet channel 3 has its file completed and is free as well.
    EXPECT_EQ(errorOf([&] { closeChannels(files); }), 61);
    EXPECT_EQ(readFile(at("GOOD.O01")), "kept");
    EXPECT_TRUE(channelIsFree(2));
    EXPECT_TRUE(channelIsFree(3));
}

TEST_F(FaultTest, WholeBlocksGoOutAndNothingIsLost) {
    std::string bytes;
    // 7 is odd, so the sequence runs through all 256 byte values, zero and line ends among them; a
    // layer that translated or stopped at one of them would change the result.
    for (int i = 0; i < 1300; ++i) bytes += static_cast<char>(i * 7);
    openOutputFile(files, "OUT.O01", 2);
    writeBytes(files, 2, bytes);
    closeChannels(files, {2});
    EXPECT_EQ(readFile(at("OUT.O01")), bytes);
    std::vector<std::size_t> asked;
    for (const FileCall& call : system.callsOf(FileOperation::Write)) asked.push_back(call.count);
    EXPECT_EQ(asked, (std::vector<std::size_t>{512, 512, 276}));  // whole blocks are asked for, then the rest
}

TEST_F(FaultTest, OutputGoesOutInBlocksOf512AndTheRestAtClosing) {
    auto written = [this] {
        std::vector<std::size_t> counts;
        for (const FileCall& call : system.callsOf(FileOperation::Write)) counts.push_back(call.count);
        return counts;
    };
    openOutputFile(files, "OUT.O01", 2);
    // The sixth call brings the total to 600 and sends the first block, keeping 88 bytes. The
    // eleventh makes that 588 and sends the second, keeping 76, and the last two calls leave 276
    // for the closing.
    for (int i = 0; i < 13; ++i) writeBytes(files, 2, std::string(100, 'z'));
    EXPECT_EQ(written(), (std::vector<std::size_t>{512, 512}));
    closeChannels(files, {2});
    EXPECT_EQ(written(), (std::vector<std::size_t>{512, 512, 276}));
}

TEST_F(FaultTest, AFolderThatRefusesNewFilesIsNeverWrittenInPlace) {
    writeFile(at("BAD.O01"), "old group");
    system.fail(FileOperation::CreateTemporary, SystemError::AccessDenied);
    EXPECT_EQ(errorOf([&] { openOutputFile(files, "BAD.O01", 2); }), 70);
    EXPECT_EQ(readFile(at("BAD.O01")), "old group");  // nothing of it was touched
    // Equal content alone would not prove this: the old file must not even be truncated or written
    // to as a fallback when no temporary file can be made beside it.
    EXPECT_TRUE(system.callsOf(FileOperation::Truncate).empty());
    EXPECT_TRUE(system.callsOf(FileOperation::Write).empty());
    EXPECT_TRUE(channelIsFree(2));
}

TEST_F(FaultTest, AFullMediumAtTheLastWriteOutIsADiskFull) {
    // This fault names no file, so it also meets the write of OUT.O01, which comes only at closing
    // because one byte stays in the buffer.
    system.fail(FileOperation::Write, SystemError::NoSpace);
    openOutputFile(files, "OUT.O01", 2);
    writeBytes(files, 2, "x");
    EXPECT_EQ(errorOf([&] { closeChannels(files, {2}); }), 61);
    EXPECT_FALSE(std::filesystem::exists(at("OUT.O01")));
}

// Records are one byte long and counted from 1, so record n lies at offset n - 1. Record 3 loads
// offsets 2 to 65537, which also serves the repeated read, record 4 and record 65538. Record 65539
// lies at offset 65538 and needs a new piece, and going back to record 2 needs another one from
// offset 1.
TEST_F(FaultTest, RecordsAreReadInPiecesOf64KiBFromTheFirstRecordOutsideThePiece) {
    std::string content(70000, 'a');
    content.replace(0, 6, "abcdef");
    content[65537] = 'y';
    content[65538] = 'z';
    writeFile(at("SETUP.S01"), content);
    openRecordFile(files, "SETUP.S01", 1, 1, RecordAccess::Default);
    FieldRef field;
    // The field is bound once and follows the channel's record, so its value changes with each
    // read without binding it again.
    bindFields(files, 1, {{1, &field}});
    std::string seen;
    auto read = [&](std::int32_t record) {
        readRecord(files, 1, record);
        seen += fieldValue(files, field);
    };
    read(3);
    read(3);
    readNextRecord(files, 1);
    seen += fieldValue(files, field);
    read(65538);  // the last byte of the piece that starts at byte 2
    read(65539);  // the first outside it
    read(2);      // before the piece now held
    using Read = std::pair<std::int64_t, std::size_t>;
    std::vector<Read> reads;
    for (const FileCall& call : system.callsOf(FileOperation::ReadAt)) reads.emplace_back(call.offset, call.count);
    // The counts are what was asked for, not what came back: from offset 65538 only 4462 of the
    // 70000 bytes are left, yet a whole piece is requested.
    EXPECT_EQ(reads, (std::vector<Read>{{2, 65536}, {65538, 65536}, {1, 65536}}));
    EXPECT_EQ(seen, "ccdyzb");
}

TEST_F(FaultTest, ShortReadsAreNotTheEndOfTheFile) {
    std::string content;
    // The letters repeat every 26 bytes, which does not line up with pieces of 7, so a piece
    // stored twice or one place too early would show in the comparison.
    for (int i = 0; i < 240; ++i) content += static_cast<char>('A' + i % 26);
    writeFile(at("T.O01"), content);
    // With reads cut to 7 bytes, the record of 240 takes at least 35 of them. Taking the first
    // short count for the end of the file would lose the rest of the record.
    system.readLimit = 7;
    openRecordFile(files, "T.O01", 2, 240, RecordAccess::Read);
    FieldRef header;
    bindFields(files, 2, {{240, &header}});
    readNextRecord(files, 2);
    EXPECT_EQ(fieldValue(files, header), content);
}

TEST_F(FaultTest, ReadFaultsGiveTheirNumbers) {
    writeFile(at("SETUP.S01"), "abc");
    openRecordFile(files, "SETUP.S01", 1, 1, RecordAccess::Default);
    const std::vector<std::pair<SystemError, int>> faults{{SystemError::DeviceFault, 57},
                                                          {SystemError::AccessDenied, 75},
                                                          {SystemError::BadHandle, 75},
                                                          {SystemError::OutOfMemory, 7},
                                                          {SystemError::TooManyHandles, 67},
                                                          {SystemError::Other, 57}};
    for (auto [code, error] : faults) {
        system.clearFaults();
        system.fail(FileOperation::ReadAt, code);
        // The same record is asked for on the same open channel in each round. A failed read
        // therefore must not close the channel, nor leave a piece behind that would answer the
        // next attempt.
        EXPECT_EQ(errorOf([&] { readRecord(files, 1, 1); }), error) << static_cast<int>(code);
    }
}

TEST_F(FaultTest, OpeningFaultsGiveTheirNumbers) {
    struct Case {
        SystemError code;
        int recordError;
        int outputError;
    };
    using E = SystemError;
    // The two columns differ only for AccessDenied and NotPermitted: 75 when opening for records,
    // 70 when opening for output.
    const std::vector<Case> cases{
        {E::DeviceFault, 57, 57},  {E::ReadOnly, 70, 70},       {E::AccessDenied, 75, 70}, {E::NotPermitted, 75, 70},
        {E::TooManyHandles, 67, 67}, {E::Locked, 70, 70},       {E::NameTooLong, 64, 64},  {E::NotAFolder, 76, 76},
        {E::LinkLoop, 76, 76},     {E::IsAFolder, 75, 75},      {E::NoSpace, 61, 61},      {E::TooLarge, 61, 61},
        {E::NoMedium, 71, 71},     {E::UnknownMedium, 72, 72}, {E::OutOfMemory, 7, 7},    {E::BadHandle, 75, 75},
        {E::Other, 75, 75},        {E::Exists, 75, 75},
    };
    for (const Case& c : cases) {
        failOpenings(c.code);
        const int code = static_cast<int>(c.code);
        EXPECT_EQ(errorOf([&] { openRecordFile(files, "SETUP.S01", 1, 1, RecordAccess::Default); }), c.recordError) << code;
        // Channels 1 and 2 are used again in the next round without being closed, so a refused
        // opening must leave its channel free.
        EXPECT_EQ(errorOf([&] { openOutputFile(files, "VOICE.O01", 2); }), c.outputError) << code;
    }
}

TEST_F(FaultTest, AReadOnlyMediumStillLetsTheSetupFileBeRead) {
    writeFile(at("SETUP.S01"), "S");
    std::vector<OpenAccess> tried;
    // A write lock or busy file refuses only the writing accesses too.
    for (SystemError refusal :
         {SystemError::Locked, SystemError::ReadOnly, SystemError::AccessDenied, SystemError::NotPermitted}) {
        tried.clear();
        // The call log is emptied so that the accesses collected below are those of this round
        // alone.
        system.calls.clear();
        system.clearFaults();
        // The two writing accesses are tried first.
        system.fail(FileOperation::Open, refusal, 1);
        system.fail(FileOperation::Open, refusal, 2);
        openRecordFile(files, "setup.s01", 1, 1, RecordAccess::Default);
        FieldRef byte;
        bindFields(files, 1, {{1, &byte}});
        readNextRecord(files, 1);
        EXPECT_EQ(fieldValue(files, byte), "S") << static_cast<int>(refusal);
        for (const FileCall& call : system.callsOf(FileOperation::Open)) tried.push_back(call.access);
        // Reading alone is the last resort. Trying it earlier would leave a writable file open
        // without the right to write.
        EXPECT_EQ(tried, (std::vector<OpenAccess>{OpenAccess::ReadWrite, OpenAccess::WriteOnly, OpenAccess::ReadOnly}));
        // The channel has to be free before the next refusal is tried on it.
        closeChannels(files, {1});
    }
    // The output file on such a medium is refused.
    system.fail(FileOperation::CreateTemporary, SystemError::ReadOnly);
    EXPECT_EQ(errorOf([&] { openOutputFile(files, "VOICE.O01", 2); }), 70);
}
