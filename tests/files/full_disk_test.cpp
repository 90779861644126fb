// "Disk full" end to end on a real, tiny file system. Needs root to mount it;
// anywhere else the test says so and is skipped.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <string>

#include "file_fixture.h"

namespace {

// Mounts a 64 KiB memory file system on a folder, and always unmounts it.
struct TinyFileSystem {
    std::filesystem::path where;
    bool mounted = false;
    explicit TinyFileSystem(std::filesystem::path folder) : where(std::move(folder)) {
        std::filesystem::create_directory(where);
        mounted = ::mount("tmpfs", where.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k") == 0;
    }
    ~TinyFileSystem() {
        if (mounted) ::umount2(where.c_str(), MNT_DETACH);
    }
    TinyFileSystem(const TinyFileSystem&) = delete;
    TinyFileSystem& operator=(const TinyFileSystem&) = delete;
};

class FullDiskTest : public FileTest {};

}  // namespace

TEST_F(FullDiskTest, WritingPastARealFullFileSystemIsDiskFull) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to mount a tiny file system";
    TinyFileSystem disk(at("disk"));
    if (!disk.mounted) GTEST_SKIP() << "mounting a tiny file system failed here";

    real.here = disk.where.string();
    openOutputFile(files, "VOICE.O01", 2);
    int error = 0;
    for (int block = 0; block < 1000 && error == 0; ++block)
        error = errorOf([&] { writeBytes(files, 2, std::string(512, 'v')); });
    if (error == 0) error = errorOf([&] { closeChannels(files, {2}); });
    EXPECT_EQ(error, 61);
    EXPECT_FALSE(std::filesystem::exists(disk.where / "VOICE.O01"));  // no partial file left behind

    // The channel is free again, and a small file still fits once the space is back.
    openOutputFile(files, "SMALL.O01", 2);
    writeBytes(files, 2, "fits");
    closeChannels(files, {2});
    EXPECT_EQ(readFile(disk.where / "SMALL.O01"), "fits");
}
