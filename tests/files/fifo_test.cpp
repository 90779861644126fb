// A FIFO under a file name: the opening must neither hang nor take it as a
// file (POSIX only: the other platforms have no FIFOs in folders).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>

#include "file_fixture.h"
#include "files/channels.h"

namespace {

class FifoTest : public FileTest {};

TEST_F(FifoTest, OpeningAFifoReturnsAtOnceRefused) {
    ASSERT_EQ(::mkfifo(at("PIPE.S01").c_str(), 0666), 0);
    auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(errorOf([&] { openRecordFile(files, "PIPE.S01", 1, 1, RecordAccess::Read); }), 75);
    EXPECT_EQ(errorOf([&] { openRecordFile(files, "PIPE.S01", 1, 1, RecordAccess::Default); }), 75);
    EXPECT_EQ(errorOf([&] { openOutputFile(files, "PIPE.S01", 2); }), 75);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(hangSeconds));
    EXPECT_TRUE(channelIsFree(1));
    EXPECT_TRUE(channelIsFree(2));
}

}  // namespace
