// A floppy image that another program changes during a session: the next
// save is refused (70, the line naming the image file as changed on disk)
// and what the other program wrote stays. Over a file system in memory, with
// identities and without (as the page's, where the bytes are compared), and
// over the platform's own (under wine too).
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fat/fat_file.h"
#include "fat/fat_folder.h"
#include "fat/fat_volume.h"
#include "fat/system_disk_image.h"
#include "files/channels.h"
#include "files/errors.h"
#include "files/files.h"
#include "files/platform_system.h"
#include "support/error_of.h"
#include "support/memory_file_system.h"
#include "support/program_run.h"

namespace {

const std::string imagePath = "/disk/floppy.img";

std::string bytesOf(const std::vector<std::uint8_t>& image) { return std::string(image.begin(), image.end()); }

class ImageChangedTest : public ::testing::TestWithParam<bool> {
protected:
    MemoryFileSystem host{"/disk"};
    std::unique_ptr<DiskImage> drives;
    std::optional<Files> files;

    void SetUp() override {
        host.identities = GetParam();
        startSession();
    }

    // A fresh empty image, drive A: of a new session.
    void startSession() {
        host.addFile(imagePath, bytesOf(formatFloppyImage(368640)));
        files.reset();
        drives = openDiskImage(imagePath, host).image;
        ASSERT_NE(drives, nullptr);
        files.emplace(Files{*drives, {}});
    }

    void TearDown() override {
        try {
            if (files) closeChannels(*files);
        } catch (const NumberedError&) {
        }
    }

    std::string& imageFile() { return host.find(imagePath)->bytes; }

    // As the dialogue writes a group file: the image saved after it.
    void writeThrough(const std::string& name, const std::string& bytes) {
        savingAfter(drives.get(), [&] {
            openOutputFile(*files, name, 2);
            writeBytes(*files, 2, bytes);
            closeChannels(*files, {2});
        });
    }

    // Another program puts a file into the image file's root, in place.
    void addFileElsewhere() {
        FatVolume volume;
        ASSERT_EQ(mountVolume(loadedImage(), volume), SystemError::None);
        FatEntry file;
        ASSERT_EQ(createEntry(volume, 0, "OTHER.S01", 0x20, DosStamp{}, file), SystemError::None);
        ASSERT_EQ(writeFatFile(volume, file, 0, "other", 5), SystemError::None);
        host.addFile(imagePath, bytesOf(volume.image));
    }

    std::vector<std::uint8_t> loadedImage() { return {imageFile().begin(), imageFile().end()}; }

    int regularFiles() const {
        int count = 0;
        for (const MemoryEntry& entry : host.entries) count += entry.kind == FileKind::Regular ? 1 : 0;
        return count;
    }
};

}  // namespace

TEST_P(ImageChangedTest, SavesFollowOneAnotherAndAChangeElsewhereIsNeverSavedOver) {
    // Each save finds the image file as the last one left it.
    writeThrough("ONE.O01", "one");
    writeThrough("TWO.O01", "two");
    addFileElsewhere();
    const std::string theirs = imageFile();
    for (const std::string name : {"THREE.O01", "FOUR.O01"}) {
        const NumberedError error = failureOf([&] { writeThrough(name, "lost"); });
        EXPECT_EQ(static_cast<int>(error.number), 70) << name;
        EXPECT_EQ(error.about, imagePath + " changed on disk") << name;
        EXPECT_EQ(imageFile(), theirs) << name;
        EXPECT_EQ(regularFiles(), 1) << name;
    }
}

TEST_P(ImageChangedTest, AnImageFileGoneOrNoImageFileAnyMoreIsChangedToo) {
    struct Case {
        const char* what;
        std::function<void(MemoryFileSystem&)> change;
        int filesLeft;
    };
    const std::vector<Case> cases{
        {"removed", [](MemoryFileSystem& fs) { fs.remove(imagePath); }, 0},
        {"larger than any image", [](MemoryFileSystem& fs) { fs.addFile(imagePath, std::string(33 << 20, 'x')); }, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        startSession();
        c.change(host);
        const NumberedError error = failureOf([&] { writeThrough("ONE.O01", "one"); });
        EXPECT_EQ(static_cast<int>(error.number), 70);
        EXPECT_EQ(error.about, imagePath + " changed on disk");
        EXPECT_EQ(regularFiles(), c.filesLeft);
    }
}

// With an identity, the same bytes written again are a change (as an
// editor sees a file touched); without one, only other bytes are.
TEST_P(ImageChangedTest, TheSameBytesWrittenAgainAreAChangeOnlyWhereTheFileHasAnIdentity) {
    writeThrough("ONE.O01", "one");
    host.addFile(imagePath, std::string(imageFile()));
    const NumberedError error = failureOf([&] { writeThrough("TWO.O01", "two"); });
    EXPECT_EQ(static_cast<int>(error.number), GetParam() ? 70 : 0);
    EXPECT_EQ(regularFiles(), 1);
}

INSTANTIATE_TEST_SUITE_P(Identities, ImageChangedTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& identities) {
                             return identities.param ? std::string("WithIdentities") : std::string("BytesCompared");
                         });

// The platform's identity: the image file written again in place by another
// program, with bytes of the same size, is seen at the next save.
TEST(ImageChangedOnThePlatform, AnImageFileWrittenInPlaceIsNotSavedOver) {
    TempDir folder;
    const std::string image = (folder.path / "floppy.img").string();
    writeFile(image, bytesOf(formatFloppyImage(368640)));
    PlatformFileSystem host;
    std::unique_ptr<DiskImage> drives = openDiskImage(image, host).image;
    ASSERT_NE(drives, nullptr);
    Files files{*drives, {}};
    const auto writeThrough = [&](const std::string& name) {
        savingAfter(drives.get(), [&] {
            openOutputFile(files, name, 2);
            writeBytes(files, 2, name);
            closeChannels(files, {2});
        });
    };
    writeThrough("ONE.O01");
    writeThrough("TWO.O01");
    waitUntilAWriteIsLaterThan(image);
    std::string theirs = readFile(image);
    theirs[theirs.size() - 1] = 'x';
    writeFile(image, theirs);
    const NumberedError error = failureOf([&] { writeThrough("THREE.O01"); });
    EXPECT_EQ(static_cast<int>(error.number), 70);
    EXPECT_EQ(error.about, image + " changed on disk");
    EXPECT_EQ(readFile(image), theirs);
    EXPECT_EQ(folderEntries(folder.path), std::vector<std::string>{"floppy.img"});
    failureOf([&] { closeChannels(files); });
}
