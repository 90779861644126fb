// Two runs on one floppy image, and another program writing the image file
// in place: a save holds the image file's lock from before its temporary
// file is made until the folder is flushed, and compares the file's bytes
// once the temporary file is written and flushed. A run whose file would be
// lost fails instead (70, the image file in use or changed on disk), and
// what the other one wrote stays. Over file systems in memory with exact
// times, with times kept to the second and without identities, and over the
// platform's own (under wine too).
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "fat/disk_image_file.h"
#include "fat/fat_file.h"
#include "fat/fat_folder.h"
#include "fat/fat_volume.h"
#include "fat/system_disk_image.h"
#include "files/channels.h"
#include "files/errors.h"
#include "files/files.h"
#include "files/platform_system.h"
#include "support/error_of.h"
#include "support/faulty_file_system.h"
#include "support/memory_file_system.h"
#include "support/program_run.h"

namespace {

const std::string imagePath = "/disk/floppy.img";

std::string bytesOf(const std::vector<std::uint8_t>& image) { return std::string(image.begin(), image.end()); }

// One run of the program on the image: drive A: over the image file.
struct Session {
    std::unique_ptr<DiskImage> image;
    std::optional<Files> files;

    explicit Session(FileSystem& host) {
        ImageOpening opening = openDiskImage(imagePath, host);
        EXPECT_EQ(opening.problem, ImageProblem::None);
        image = std::move(opening.image);
        files.emplace(Files{*image, {}});
    }
    ~Session() {
        failureOf([&] { closeChannels(*files); });
    }

    // Writes a file named `name` holding its own name; the error it raised.
    NumberedError write(const std::string& name) {
        return failureOf([&] {
            openOutputFile(*files, name, 2);
            writeBytes(*files, 2, name);
            closeChannels(*files, {2});
            saveOrRaise(*image);
        });
    }
};

// How the host keeps times: exactly, to the second (every change of the test
// in one second), or not at all (the page's: bytes only).
struct HostTimes {
    const char* name;
    bool identities;
    bool wholeSeconds;
};

void PrintTo(const HostTimes& times, std::ostream* out) { *out << times.name; }

class ImageLockTest : public ::testing::TestWithParam<HostTimes> {
protected:
    MemoryFileSystem host{"/disk"};

    void SetUp() override {
        host.identities = GetParam().identities;
        host.wholeSeconds = GetParam().wholeSeconds;
        host.addFile(imagePath, bytesOf(formatFloppyImage(368640)));
    }

    std::string& imageFile() { return host.find(imagePath)->bytes; }

    // The file `name` in the image file's root holds its name.
    bool imageHolds(const std::string& name) {
        FatVolume volume;
        if (mountVolume({imageFile().begin(), imageFile().end()}, volume) != SystemError::None) return false;
        FatEntry entry;
        if (findPath(volume, name, entry) != SystemError::None) return false;
        std::string bytes(name.size(), '\0');
        std::size_t got = 0;
        return readFatFile(volume, entry, 0, bytes.data(), bytes.size(), got) == SystemError::None &&
               got == name.size() && bytes == name && entry.size == name.size();
    }

    // Another program, which takes no lock, puts a file into the image file
    // in place: the same file, the same size.
    void addFileInPlace() {
        FatVolume volume;
        ASSERT_EQ(mountVolume({imageFile().begin(), imageFile().end()}, volume), SystemError::None);
        FatEntry file;
        ASSERT_EQ(createEntry(volume, 0, "OTHER.S01", 0x20, DosStamp{}, file), SystemError::None);
        ASSERT_EQ(writeFatFile(volume, file, 0, "other", 5), SystemError::None);
        host.addFile(imagePath, bytesOf(volume.image));
    }

    // Calls `action` once, at the next call of `operation` on the host.
    void atNext(FileOperation operation, std::function<void()> action) {
        host.beforeCall = [this, operation, action](FileOperation called) {
            if (called != operation) return;
            host.beforeCall = nullptr;
            action();
        };
    }

    int regularFiles() const {
        int count = 0;
        for (const MemoryEntry& entry : host.entries) count += entry.kind == FileKind::Regular ? 1 : 0;
        return count;
    }
};

}  // namespace

// Run 1 saves ONE.O01 and run 2 saves TWO.O01; run 2's save comes at a
// moment of run 1's. A run that ends well has its file in the image file.
TEST_P(ImageLockTest, TwoRunsOnOneImageNeverLoseAFileOfARunThatEndsWell) {
    struct Case {
        const char* when;        // run 2's save, during run 1's
        std::optional<FileOperation> operation;  // at the first call of this on the host; none: before run 1's save
        const char* firstError;  // what each run's line says after the image file's name, "" for none
        const char* secondError;
    };
    const std::vector<Case> cases{
        {"before run 1 saves", std::nullopt, " changed on disk", ""},
        {"as run 1 writes its temporary file", FileOperation::Write, "", " is in use"},
        {"as run 1 compares the image file", FileOperation::ReadAt, "", " is in use"},
        {"just before run 1's move", FileOperation::Replace, "", " is in use"},
        {"as run 1 flushes the folder", FileOperation::FlushFolder, "", " is in use"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.when);
        SetUp();
        Session first(host);
        Session second(host);
        NumberedError secondError{static_cast<ErrorNumber>(-1), {}};
        const auto secondSaves = [&] { secondError = second.write("TWO.O01"); };
        if (!c.operation) {
            secondSaves();
        } else {
            atNext(*c.operation, secondSaves);
        }
        const NumberedError firstError = first.write("ONE.O01");
        host.beforeCall = nullptr;
        for (const auto& [error, expected, name] :
             {std::tuple{firstError, c.firstError, "ONE.O01"}, std::tuple{secondError, c.secondError, "TWO.O01"}}) {
            SCOPED_TRACE(name);
            const std::string line = *expected == '\0' ? "" : imagePath + expected;
            EXPECT_EQ(static_cast<int>(error.number), line.empty() ? 0 : 70);
            EXPECT_EQ(error.about, line);
            EXPECT_EQ(imageHolds(name), line.empty());
            if (static_cast<int>(error.number) == 0) {
                EXPECT_TRUE(imageHolds(name)) << "a run that ended well lost its file";
            }
        }
        EXPECT_EQ(regularFiles(), 1);
    }
}

// Another program writes the image file in place: at a time kept to the
// second, the file's identity stays as it was; only its bytes tell.
TEST_P(ImageLockTest, AWriteInPlaceBeforeTheComparisonIsFoundWhateverTheTimes) {
    struct Case {
        const char* when;
        std::optional<FileOperation> operation;  // at the first call of this in the second save; none: between the saves
    };
    const std::vector<Case> cases{
        {"between two saves", std::nullopt},
        {"as the save makes its temporary file", FileOperation::CreateTemporary},
        {"as the save writes its temporary file", FileOperation::Write},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.when);
        SetUp();
        Session run(host);
        ASSERT_EQ(static_cast<int>(run.write("ONE.O01").number), 0);
        std::string theirs;
        const auto change = [&] {
            addFileInPlace();
            theirs = imageFile();
        };
        if (!c.operation) {
            change();
        } else {
            atNext(*c.operation, change);
        }
        const NumberedError error = run.write("TWO.O01");
        host.beforeCall = nullptr;
        EXPECT_EQ(static_cast<int>(error.number), 70);
        EXPECT_EQ(error.about, imagePath + " changed on disk");
        EXPECT_EQ(imageFile(), theirs);
        EXPECT_EQ(regularFiles(), 1);
    }
}

// Another run holds the lock past the wait: nothing is made, the image file
// stays byte for byte, and the wait is ten seconds.
TEST_P(ImageLockTest, ALockHeldPastTheWaitLeavesTheImageFileAsItWas) {
    Session run(host);
    const std::string before = imageFile();
    host.lockedElsewhere.insert(imagePath);
    const NumberedError error = run.write("ONE.O01");
    EXPECT_EQ(static_cast<int>(error.number), 70);
    EXPECT_EQ(error.about, imagePath + " is in use");
    EXPECT_EQ(imageFile(), before);
    EXPECT_EQ(regularFiles(), 1);
    EXPECT_EQ(host.callCount(FileOperation::CreateTemporary), 0);
    ASSERT_FALSE(host.lockWaits.empty());
    EXPECT_EQ(host.lockWaits.back(), std::chrono::seconds(10));
}

INSTANTIATE_TEST_SUITE_P(Times, ImageLockTest,
                         ::testing::Values(HostTimes{"Exact", true, false}, HostTimes{"WholeSeconds", true, true},
                                           HostTimes{"BytesOnly", false, false}),
                         [](const ::testing::TestParamInfo<HostTimes>& times) { return std::string(times.param.name); });

// The lock that cannot be taken is the image file's own error, as every
// failed save's is, and nothing is made.
TEST(ImageLockFailures, EachIsTheImageFilesErrorAndLeavesItAsItWas) {
    struct Case {
        SystemError error;
        int number;
        const char* after;  // what the line says after the image file's name
    };
    const std::vector<Case> cases{
        {SystemError::Locked, 70, " is in use"},
        {SystemError::NotFound, 70, " changed on disk"},
        {SystemError::AccessDenied, 70, ""},
        {SystemError::DeviceFault, 57, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.after);
        MemoryFileSystem memory{"/disk"};
        memory.addFile(imagePath, bytesOf(formatFloppyImage(368640)));
        const std::string before = memory.find(imagePath)->bytes;
        FaultyFileSystem host{memory};
        host.fail(FileOperation::LockFile, c.error);
        Session run(host);
        const NumberedError error = run.write("ONE.O01");
        EXPECT_EQ(static_cast<int>(error.number), c.number);
        EXPECT_EQ(error.about, imagePath + c.after);
        EXPECT_EQ(memory.find(imagePath)->bytes, before);
        EXPECT_EQ(memory.callCount(FileOperation::CreateTemporary), 0);
    }
}

// The platform's lock: held by another run (here another thread, with its
// own handle), it keeps a save out for the wait, and the save is refused
// with the image file as it was; let go, the next save goes through.
TEST(ImageLockOnThePlatform, ALockHeldByAnotherRunKeepsTheSaveOutUntilItIsLetGo) {
    TempDir folder;
    const std::string image = (folder.path / "floppy.img").string();
    const std::string before = bytesOf(formatFloppyImage(368640));
    writeFile(image, before);
    PlatformFileSystem host;
    DiskImageFile file;
    std::vector<std::uint8_t> loaded;
    ASSERT_EQ(loadDiskImageFile(image, host, file, loaded), SystemError::None);
    file.lockWait = std::chrono::milliseconds(30);
    FatVolume volume;  // the image changed in its last byte
    ASSERT_EQ(mountVolume(std::move(loaded), volume), SystemError::None);
    *writableBytes(volume, volume.image.size() - 1, 1) = 'x';
    const std::vector<std::uint8_t>& changed = volume.image;

    std::promise<void> held;
    std::promise<void> letGo;
    std::thread otherRun([&] {
        PlatformFileSystem other;
        FileHandle lock = -1;
        const SystemError error = other.lockFile(image, std::chrono::milliseconds(0), lock);
        held.set_value();
        letGo.get_future().wait();
        if (error == SystemError::None) other.close(lock);
    });
    held.get_future().wait();
    EXPECT_EQ(saveDiskImageFile(file, changed, volume.unsaved), SystemError::InUse);
    EXPECT_TRUE(readFile(image) == before);
    EXPECT_EQ(folderEntries(folder.path), std::vector<std::string>{"floppy.img"});
    letGo.set_value();
    otherRun.join();

    EXPECT_EQ(saveDiskImageFile(file, changed, volume.unsaved), SystemError::None);
    EXPECT_TRUE(readFile(image) == bytesOf(changed));
    EXPECT_EQ(folderEntries(folder.path), std::vector<std::string>{"floppy.img"});
}
