// Faults injected through the file seam: each system failure reaches the
// program as its numbered error, and nothing is reported done that was not.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <set>
#include <string>
#include <vector>

#include "file_fixture.h"
#include "files/channels.h"

namespace {

class FaultTest : public FileTest {
protected:
    std::set<int> badHandles;  // handles of files whose name holds "BAD"

    void SetUp() override {
        FileTest::SetUp();
        auto realOpen = fileSystem().open;
        fileSystem().open = [this, realOpen](const std::string& path, OpenAccess access, bool createNew) {
            int handle = realOpen(path, access, createNew);
            if (handle >= 0 && path.find("BAD") != std::string::npos) badHandles.insert(handle);
            return handle;
        };
    }

    bool isBad(int handle) const { return badHandles.count(handle) != 0; }

    // Every write to a "BAD" file fails with `code`.
    void failWrites(int code) {
        auto realWrite = fileSystem().write;
        fileSystem().write = [this, realWrite, code](int handle, const char* bytes, std::size_t count) -> long {
            return isBad(handle) ? -code : realWrite(handle, bytes, count);
        };
    }

    // Every opening fails with `code`.
    void failOpenings(int code) {
        fileSystem().open = [code](const std::string&, OpenAccess, bool) { return -code; };
    }

    bool channelIsFree(int channel) {
        writeFile(at("PROBE.S01"), "");
        int error = errorOf([&] { openRecordFile("PROBE.S01", channel, 1, RecordAccess::Read); });
        closeChannels({channel});
        return error == 0;
    }
};

}  // namespace

TEST_F(FaultTest, ADiskFullAtAWriteOutFreesTheChannelAndLeavesNoFile) {
    failWrites(ENOSPC);
    openOutputFile("BAD.O01", 2);
    writeBytes(2, std::string(512, 'x'));  // still held in the buffer
    EXPECT_EQ(errorOf([] { writeBytes(2, "y"); }), 61);
    EXPECT_FALSE(std::filesystem::exists(at("BAD.O01")));
    EXPECT_TRUE(channelIsFree(2));
}

TEST_F(FaultTest, ADiskFullAtClosingLeavesNoFile) {
    failWrites(ENOSPC);
    openOutputFile("BAD.O01", 2);
    writeBytes(2, "short");
    EXPECT_EQ(errorOf([] { closeChannels({2}); }), 61);
    EXPECT_FALSE(std::filesystem::exists(at("BAD.O01")));
    EXPECT_TRUE(channelIsFree(2));
}

TEST_F(FaultTest, WriteAndCloseFaultsGiveTheirNumbers) {
    struct Case {
        int code;
        int error;
    };
    for (const Case& c : std::vector<Case>{{EIO, 57}, {EDQUOT, 61}, {EROFS, 70}}) {
        SCOPED_TRACE(c.code);
        fileSystem() = posixFileSystem();
        SetUp();
        failWrites(c.code);
        openOutputFile("BAD.O01", 2);
        EXPECT_EQ(errorOf([] { writeBytes(2, std::string(600, 'x')); }), c.error);
        EXPECT_FALSE(std::filesystem::exists(at("BAD.O01")));
        EXPECT_TRUE(channelIsFree(2));
    }
    auto realClose = fileSystem().close;
    fileSystem() = posixFileSystem();
    SetUp();
    fileSystem().close = [this, realClose](int handle) {
        int result = realClose(handle);
        return isBad(handle) ? -EIO : result;
    };
    openOutputFile("BAD.O01", 2);
    writeBytes(2, "data");
    EXPECT_EQ(errorOf([] { closeChannels(); }), 57);
    EXPECT_FALSE(std::filesystem::exists(at("BAD.O01")));
}

TEST_F(FaultTest, AFailedChannelDoesNotStopTheOthersFromClosing) {
    failWrites(ENOSPC);
    openOutputFile("BAD.O01", 2);
    openOutputFile("GOOD.O01", 3);
    writeBytes(2, "lost");
    writeBytes(3, "kept");
    EXPECT_EQ(errorOf([] { closeChannels(); }), 61);
    EXPECT_EQ(readFile(at("GOOD.O01")), "kept");
    EXPECT_TRUE(channelIsFree(2));
    EXPECT_TRUE(channelIsFree(3));
}

TEST_F(FaultTest, ShortWritesLoseNothing) {
    std::vector<std::size_t> asked;
    auto realWrite = fileSystem().write;
    fileSystem().write = [&asked, realWrite](int handle, const char* bytes, std::size_t count) {
        asked.push_back(count);
        return realWrite(handle, bytes, std::min<std::size_t>(count, 100));
    };
    std::string bytes;
    for (int i = 0; i < 1300; ++i) bytes += static_cast<char>(i * 7);
    openOutputFile("OUT.O01", 2);
    writeBytes(2, bytes);
    closeChannels({2});
    EXPECT_EQ(readFile(at("OUT.O01")), bytes);
    EXPECT_EQ(asked.front(), 512u);  // whole blocks are asked for, then the rest
}

TEST_F(FaultTest, OutputGoesOutInBlocksOf512AndTheRestAtClosing) {
    std::vector<std::size_t> written;
    auto realWrite = fileSystem().write;
    fileSystem().write = [&written, realWrite](int handle, const char* bytes, std::size_t count) {
        long went = realWrite(handle, bytes, count);
        if (went > 0) written.push_back(static_cast<std::size_t>(went));
        return went;
    };
    openOutputFile("OUT.O01", 2);
    for (int i = 0; i < 13; ++i) writeBytes(2, std::string(100, 'z'));
    EXPECT_EQ(written, (std::vector<std::size_t>{512, 512}));
    closeChannels({2});
    EXPECT_EQ(written, (std::vector<std::size_t>{512, 512, 276}));
}

TEST_F(FaultTest, AFailedCutKeepsTheOldFileWhole) {
    writeFile(at("BAD.O01"), "old group");
    fileSystem().truncate = [](int, std::int64_t) { return -EIO; };
    openOutputFile("BAD.O01", 2);
    writeBytes(2, "new");
    EXPECT_EQ(errorOf([] { closeChannels({2}); }), 57);
    EXPECT_EQ(readFile(at("BAD.O01")), "old group");  // nothing of it was touched
    EXPECT_TRUE(channelIsFree(2));
}

TEST_F(FaultTest, AWriteThatMakesNoProgressIsADiskFull) {
    fileSystem().write = [](int, const char*, std::size_t) -> long { return 0; };
    openOutputFile("OUT.O01", 2);
    writeBytes(2, "x");
    EXPECT_EQ(errorOf([] { closeChannels({2}); }), 61);
    EXPECT_FALSE(std::filesystem::exists(at("OUT.O01")));
}

TEST_F(FaultTest, EachRecordReadIsOnePositionedReadOfOneRecord) {
    writeFile(at("SETUP.S01"), "abcdef");
    std::vector<std::pair<std::int64_t, std::size_t>> reads;
    auto realRead = fileSystem().readAt;
    fileSystem().readAt = [&reads, realRead](int handle, char* buffer, std::size_t count, std::int64_t offset) {
        reads.emplace_back(offset, count);
        return realRead(handle, buffer, count, offset);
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
    fileSystem().readAt = [realRead](int handle, char* buffer, std::size_t count, std::int64_t offset) {
        return realRead(handle, buffer, std::min<std::size_t>(count, 7), offset);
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
    for (auto [code, error] : std::vector<std::pair<int, int>>{{EIO, 57}, {EACCES, 75}, {EBADF, 75}}) {
        fileSystem().readAt = [code = code](int, char*, std::size_t, std::int64_t) -> long { return -code; };
        EXPECT_EQ(errorOf([] { readRecord(1, 1); }), error) << code;
    }
}

TEST_F(FaultTest, OpeningFaultsGiveTheirNumbers) {
    struct Case {
        int code;
        int recordError;
        int outputError;
    };
    const std::vector<Case> cases{
        {EIO, 57, 57},    {EROFS, 70, 70},   {EACCES, 75, 75},  {EPERM, 75, 75},      {EMFILE, 75, 67},
        {ENFILE, 75, 67}, {EBUSY, 70, 70},   {ETXTBSY, 70, 70}, {ENAMETOOLONG, 64, 64}, {ENOTDIR, 76, 76},
        {ELOOP, 76, 76},  {EISDIR, 75, 75},  {ENOSPC, 61, 61},
    };
    for (const Case& c : cases) {
        failOpenings(c.code);
        EXPECT_EQ(errorOf([] { openRecordFile("SETUP.S01", 1, 1, RecordAccess::Default); }), c.recordError) << c.code;
        EXPECT_EQ(errorOf([] { openOutputFile("VOICE.O01", 2); }), c.outputError) << c.code;
    }
}

TEST_F(FaultTest, AReadOnlyMediumStillLetsTheSetupFileBeRead) {
    writeFile(at("SETUP.S01"), "S");
    std::vector<OpenAccess> tried;
    // A write lock or busy file refuses only the writing accesses too.
    for (int refusal : {ETXTBSY, EBUSY, EAGAIN, EROFS, EACCES, EPERM}) {
        tried.clear();
        auto realOpen = posixFileSystem().open;
        fileSystem().open = [&tried, realOpen, refusal](const std::string& path, OpenAccess access, bool createNew) {
            tried.push_back(access);
            return access == OpenAccess::ReadOnly ? realOpen(path, access, createNew) : -refusal;
        };
        openRecordFile("setup.s01", 1, 1, RecordAccess::Default);
        FieldRef byte;
        bindFields(1, {{1, &byte}});
        readNextRecord(1);
        EXPECT_EQ(fieldValue(byte), "S") << refusal;
        EXPECT_EQ(tried, (std::vector<OpenAccess>{OpenAccess::ReadWrite, OpenAccess::WriteOnly, OpenAccess::ReadOnly}));
        closeChannels({1});
    }
    // The output file on such a medium is refused.
    EXPECT_EQ(errorOf([] { openOutputFile("VOICE.O01", 2); }), 75);
}

TEST_F(FaultTest, OpeningAFifoReturnsAtOnceRefused) {
    fileSystem() = posixFileSystem();
    FileTest::SetUp();
    ASSERT_EQ(::mkfifo(at("PIPE.S01").c_str(), 0666), 0);
    auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(errorOf([] { openRecordFile("PIPE.S01", 1, 1, RecordAccess::Read); }), 75);
    EXPECT_EQ(errorOf([] { openRecordFile("PIPE.S01", 1, 1, RecordAccess::Default); }), 75);
    EXPECT_EQ(errorOf([] { openOutputFile("PIPE.S01", 2); }), 75);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
    EXPECT_TRUE(channelIsFree(1));
    EXPECT_TRUE(channelIsFree(2));
}
