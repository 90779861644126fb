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

class FaultTest : public FileTest {
protected:
    std::set<int> badHandles;  // handles of files whose name holds "BAD"
    std::string lastLookedUp;  // the name the next temporary file is made for

    void SetUp() override {
        FileTest::SetUp();
        auto realOpen = fileSystem().open;
        fileSystem().open = [this, realOpen](const std::string& path, OpenAccess access, FileHandle& handle) {
            SystemError error = realOpen(path, access, handle);
            if (error == SystemError::None && path.find("BAD") != std::string::npos) badHandles.insert(handle);
            return error;
        };
        auto realLookup = fileSystem().lookup;
        fileSystem().lookup = [this, realLookup](const std::string& in, std::string_view name, FoundEntry& found) {
            lastLookedUp = std::string(name);
            return realLookup(in, name, found);
        };
        auto realCreate = fileSystem().createTemporary;
        fileSystem().createTemporary = [this, realCreate](const std::string& in, FileHandle& handle,
                                                          std::string& path) {
            SystemError error = realCreate(in, handle, path);
            if (error == SystemError::None && lastLookedUp.find("BAD") != std::string::npos) badHandles.insert(handle);
            return error;
        };
    }

    bool isBad(int handle) const { return badHandles.count(handle) != 0; }

    // Every write to a "BAD" file fails with `code`.
    void failWrites(SystemError code) {
        auto realWrite = fileSystem().write;
        fileSystem().write = [this, realWrite, code](FileHandle handle, const char* bytes, std::size_t count) {
            return isBad(handle) ? code : realWrite(handle, bytes, count);
        };
    }

    // Every opening fails with `code`.
    void failOpenings(SystemError code) {
        fileSystem().open = [code](const std::string&, OpenAccess, FileHandle&) { return code; };
        fileSystem().createExclusive = [code](const std::string&, FileHandle&) { return code; };
        fileSystem().createTemporary = [code](const std::string&, FileHandle&, std::string&) { return code; };
    }
};

}  // namespace

TEST_F(FaultTest, ADiskFullAtAWriteOutFreesTheChannelAndLeavesNoFile) {
    failWrites(SystemError::NoSpace);
    openOutputFile("BAD.O01", 2);
    writeBytes(2, std::string(512, 'x'));  // still held in the buffer
    EXPECT_EQ(errorOf([] { writeBytes(2, "y"); }), 61);
    EXPECT_FALSE(std::filesystem::exists(at("BAD.O01")));
    EXPECT_TRUE(channelIsFree(2));
}

TEST_F(FaultTest, ADiskFullAtClosingLeavesNoFile) {
    failWrites(SystemError::NoSpace);
    openOutputFile("BAD.O01", 2);
    writeBytes(2, "short");
    EXPECT_EQ(errorOf([] { closeChannels({2}); }), 61);
    EXPECT_FALSE(std::filesystem::exists(at("BAD.O01")));
    EXPECT_TRUE(channelIsFree(2));
}

// Each fault in a fixture of its own: a fresh folder and seam per case.
struct WriteFault {
    SystemError code;
    int error;
};

void PrintTo(const WriteFault& fault, std::ostream* out) {
    *out << "seam error " << static_cast<int>(fault.code) << " gives " << fault.error;
}

class WriteFaultTest : public FaultTest, public ::testing::WithParamInterface<WriteFault> {};

TEST_P(WriteFaultTest, GivesItsNumberAndLeavesNoFile) {
    failWrites(GetParam().code);
    openOutputFile("BAD.O01", 2);
    EXPECT_EQ(errorOf([] { writeBytes(2, std::string(600, 'x')); }), GetParam().error);
    EXPECT_FALSE(std::filesystem::exists(at("BAD.O01")));
    EXPECT_TRUE(channelIsFree(2));
}

INSTANTIATE_TEST_SUITE_P(Faults, WriteFaultTest,
                         ::testing::Values(WriteFault{SystemError::DeviceFault, 57}, WriteFault{SystemError::TooLarge, 61},
                                           WriteFault{SystemError::ReadOnly, 70}, WriteFault{SystemError::Other, 57}));

TEST_F(FaultTest, ACloseFaultGivesItsNumberAndLeavesNoFile) {
    auto realClose = fileSystem().close;
    fileSystem().close = [this, realClose](FileHandle handle) {
        SystemError result = realClose(handle);
        return isBad(handle) ? SystemError::DeviceFault : result;
    };
    openOutputFile("BAD.O01", 2);
    writeBytes(2, "data");
    EXPECT_EQ(errorOf([] { closeChannels(); }), 57);
    EXPECT_FALSE(std::filesystem::exists(at("BAD.O01")));
}

TEST_F(FaultTest, AFailedChannelDoesNotStopTheOthersFromClosing) {
    failWrites(SystemError::NoSpace);
    openOutputFile("BAD.O01", 2);
    openOutputFile("GOOD.O01", 3);
    writeBytes(2, "lost");
    writeBytes(3, "kept");
    EXPECT_EQ(errorOf([] { closeChannels(); }), 61);
    EXPECT_EQ(readFile(at("GOOD.O01")), "kept");
    EXPECT_TRUE(channelIsFree(2));
    EXPECT_TRUE(channelIsFree(3));
}

TEST_F(FaultTest, WholeBlocksGoOutAndNothingIsLost) {
    std::vector<std::size_t> asked;
    auto realWrite = fileSystem().write;
    fileSystem().write = [&asked, realWrite](FileHandle handle, const char* bytes, std::size_t count) {
        asked.push_back(count);
        return realWrite(handle, bytes, count);
    };
    std::string bytes;
    for (int i = 0; i < 1300; ++i) bytes += static_cast<char>(i * 7);
    openOutputFile("OUT.O01", 2);
    writeBytes(2, bytes);
    closeChannels({2});
    EXPECT_EQ(readFile(at("OUT.O01")), bytes);
    EXPECT_EQ(asked, (std::vector<std::size_t>{512, 512, 276}));  // whole blocks are asked for, then the rest
}

TEST_F(FaultTest, OutputGoesOutInBlocksOf512AndTheRestAtClosing) {
    std::vector<std::size_t> written;
    auto realWrite = fileSystem().write;
    fileSystem().write = [&written, realWrite](FileHandle handle, const char* bytes, std::size_t count) {
        SystemError error = realWrite(handle, bytes, count);
        if (error == SystemError::None) written.push_back(count);
        return error;
    };
    openOutputFile("OUT.O01", 2);
    for (int i = 0; i < 13; ++i) writeBytes(2, std::string(100, 'z'));
    EXPECT_EQ(written, (std::vector<std::size_t>{512, 512}));
    closeChannels({2});
    EXPECT_EQ(written, (std::vector<std::size_t>{512, 512, 276}));
}

TEST_F(FaultTest, AFailedCutInPlaceKeepsTheOldFileWhole) {
    writeFile(at("BAD.O01"), "old group");
    // A folder that refuses new files: the old file is written in place.
    fileSystem().createTemporary = [](const std::string&, FileHandle&, std::string&) {
        return SystemError::AccessDenied;
    };
    fileSystem().truncate = [](FileHandle, std::int64_t) { return SystemError::DeviceFault; };
    openOutputFile("BAD.O01", 2);
    writeBytes(2, "new");
    EXPECT_EQ(errorOf([] { closeChannels({2}); }), 57);
    EXPECT_EQ(readFile(at("BAD.O01")), "old group");  // nothing of it was touched
    EXPECT_TRUE(channelIsFree(2));
}

TEST_F(FaultTest, AFullMediumAtTheLastWriteOutIsADiskFull) {
    fileSystem().write = [](FileHandle, const char*, std::size_t) { return SystemError::NoSpace; };
    openOutputFile("OUT.O01", 2);
    writeBytes(2, "x");
    EXPECT_EQ(errorOf([] { closeChannels({2}); }), 61);
    EXPECT_FALSE(std::filesystem::exists(at("OUT.O01")));
}

TEST_F(FaultTest, EachRecordReadIsOnePositionedReadOfOneRecord) {
    writeFile(at("SETUP.S01"), "abcdef");
    std::vector<std::pair<std::int64_t, std::size_t>> reads;
    auto realRead = fileSystem().readAt;
    fileSystem().readAt = [&reads, realRead](FileHandle handle, char* buffer, std::size_t count, std::int64_t offset,
                                             std::size_t& got) {
        reads.emplace_back(offset, count);
        return realRead(handle, buffer, count, offset, got);
    };
    openRecordFile("SETUP.S01", 1, 1, RecordAccess::Default);
    readRecord(1, 3);
    readRecord(1, 3);
    readNextRecord(1);
    using Read = std::pair<std::int64_t, std::size_t>;
    EXPECT_EQ(reads, (std::vector<Read>{{2, 1}, {2, 1}, {3, 1}}));
}

TEST_F(FaultTest, ShortReadsAreNotTheEndOfTheFile) {
    std::string content;
    for (int i = 0; i < 240; ++i) content += static_cast<char>('A' + i % 26);
    writeFile(at("T.O01"), content);
    auto realRead = fileSystem().readAt;
    fileSystem().readAt = [realRead](FileHandle handle, char* buffer, std::size_t count, std::int64_t offset,
                                     std::size_t& got) {
        return realRead(handle, buffer, std::min<std::size_t>(count, 7), offset, got);
    };
    openRecordFile("T.O01", 2, 240, RecordAccess::Read);
    FieldRef header;
    bindFields(2, {{240, &header}});
    readNextRecord(2);
    EXPECT_EQ(fieldValue(header), content);
}

TEST_F(FaultTest, ReadFaultsGiveTheirNumbers) {
    writeFile(at("SETUP.S01"), "abc");
    openRecordFile("SETUP.S01", 1, 1, RecordAccess::Default);
    const std::vector<std::pair<SystemError, int>> faults{{SystemError::DeviceFault, 57},
                                                          {SystemError::AccessDenied, 75},
                                                          {SystemError::BadHandle, 75},
                                                          {SystemError::OutOfMemory, 7},
                                                          {SystemError::TooManyHandles, 75},
                                                          {SystemError::Other, 57}};
    for (auto [code, error] : faults) {
        fileSystem().readAt = [code = code](FileHandle, char*, std::size_t, std::int64_t, std::size_t&) {
            return code;
        };
        EXPECT_EQ(errorOf([] { readRecord(1, 1); }), error) << static_cast<int>(code);
    }
}

TEST_F(FaultTest, OpeningFaultsGiveTheirNumbers) {
    struct Case {
        SystemError code;
        int recordError;
        int outputError;
    };
    using E = SystemError;
    const std::vector<Case> cases{
        {E::DeviceFault, 57, 57},  {E::ReadOnly, 70, 70},       {E::AccessDenied, 75, 75}, {E::NotPermitted, 75, 75},
        {E::TooManyHandles, 75, 67}, {E::Locked, 70, 70},       {E::NameTooLong, 64, 64},  {E::NotAFolder, 76, 76},
        {E::LinkLoop, 76, 76},     {E::IsAFolder, 75, 75},      {E::NoSpace, 61, 61},      {E::TooLarge, 61, 61},
        {E::NoMedium, 71, 71},     {E::UnknownMedium, 72, 72}, {E::OutOfMemory, 7, 7},    {E::BadHandle, 75, 75},
        {E::Other, 75, 75},        {E::Exists, 75, 75},
    };
    for (const Case& c : cases) {
        failOpenings(c.code);
        const int code = static_cast<int>(c.code);
        EXPECT_EQ(errorOf([] { openRecordFile("SETUP.S01", 1, 1, RecordAccess::Default); }), c.recordError) << code;
        EXPECT_EQ(errorOf([] { openOutputFile("VOICE.O01", 2); }), c.outputError) << code;
    }
}

TEST_F(FaultTest, AReadOnlyMediumStillLetsTheSetupFileBeRead) {
    writeFile(at("SETUP.S01"), "S");
    std::vector<OpenAccess> tried;
    // A write lock or busy file refuses only the writing accesses too.
    for (SystemError refusal :
         {SystemError::Locked, SystemError::ReadOnly, SystemError::AccessDenied, SystemError::NotPermitted}) {
        tried.clear();
        auto realOpen = guard.saved.open;
        fileSystem().open = [&tried, realOpen, refusal](const std::string& path, OpenAccess access,
                                                        FileHandle& handle) {
            tried.push_back(access);
            return access == OpenAccess::ReadOnly ? realOpen(path, access, handle) : refusal;
        };
        openRecordFile("setup.s01", 1, 1, RecordAccess::Default);
        FieldRef byte;
        bindFields(1, {{1, &byte}});
        readNextRecord(1);
        EXPECT_EQ(fieldValue(byte), "S") << static_cast<int>(refusal);
        EXPECT_EQ(tried, (std::vector<OpenAccess>{OpenAccess::ReadWrite, OpenAccess::WriteOnly, OpenAccess::ReadOnly}));
        closeChannels({1});
    }
    // The output file on such a medium is refused.
    fileSystem().createTemporary = [](const std::string&, FileHandle&, std::string&) { return SystemError::ReadOnly; };
    EXPECT_EQ(errorOf([] { openOutputFile("VOICE.O01", 2); }), 70);
}
