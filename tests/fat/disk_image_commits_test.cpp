// One operation, one commit, one save: the image file over the POSIX file
// system with faults put in by the wrapper, each case on an image that mformat
// makes and mcopy fills (patched where the case needs it), checked back with
// mtools and fsck.fat and byte for byte.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fat/fat_folder.h"
#include "fat/fat_table.h"
#include "fat/fat_volume.h"
#include "fat/system_disk_image.h"
#include "files/channels.h"
#include "files/file_fixture.h"
#include "files/system_posix.h"
#include "support/disk_tools.h"
#include "support/error_of.h"

namespace {

namespace fs = std::filesystem;

// The files the images start with.
const std::map<std::string, std::string> startFiles{
    {"SETUP.S01", patternBytes(1300, 1)},
    {"GRAND_PN.O01", patternBytes(2100, 2)},
    {"SUB/INNER.S01", patternBytes(40, 3)},
};

// The POSIX file system, where every image put in place by a save must be
// sound and hold no temporary entry.
class CheckedHost : public PosixFileSystem {
public:
    SystemError replace(const std::string& from, const std::string& to) override {
        FatVolume saved;
        EXPECT_EQ(mountVolume(loadImage(from), saved), SystemError::None);
        EXPECT_FALSE(saved.damaged);
        listFolder(saved, 0, [](const FatEntry& entry) {
            EXPECT_EQ(entry.name.rfind("TX2V", 0), std::string::npos) << entry.name;
            return true;
        });
        return PosixFileSystem::replace(from, to);
    }
};

class ImageCommitTest : public ::testing::Test {
protected:
    TempDir folder;
    fs::path image = folder.path / "disk.img";
    CheckedHost real;
    FaultyFileSystem host{real};
    std::unique_ptr<DiskImage> drives;
    std::optional<Files> files;
    bool savesHeld = false;  // a batch run's way: one save, when it asks

    void SetUp() override {
        formatFloppy(image, 720);
        for (const auto& [name, bytes] : startFiles) copyIntoImage(image, name, bytes);
    }

    void TearDown() override { closeAll(); }

    void closeAll() {
        try {
            if (files) closeChannels(*files);
        } catch (const NumberedError&) {
        }
    }

    // Renames of a new image over the image file.
    int saves() const { return static_cast<int>(host.callsOf(FileOperation::Replace).size()); }

    // The image named `path` becomes drive A:.
    void useImage(const std::string& path, bool held = false) {
        files.reset();
        ImageOpening opening = openDiskImage(path, host);
        ASSERT_EQ(opening.error, SystemError::None);
        drives = std::move(opening.image);
        savesHeld = held;
        files.emplace(Files{*drives, {}});
    }
    void useImage() { useImage(image.string()); }

    // A step of the dialogue's: the image saved after it, also when it fails.
    template <typename Step>
    void savingAfter(Step&& step) {
        ::savingAfter(savesHeld ? nullptr : drives.get(), step);
    }

    void writeThrough(const std::string& name, const std::string& bytes) {
        savingAfter([&] {
            openOutputFile(*files, name, 2);
            writeBytes(*files, 2, bytes);
            closeChannels(*files, {2});
        });
    }

    void openMissing(const std::string& name) {
        savingAfter([&] {
            openRecordFile(*files, name, 1, 1, RecordAccess::Read);
            closeChannels(*files, {1});
        });
    }

    // Every start file but `changed` as it was, `changed` as given; the image sound.
    void expectFiles(const std::map<std::string, std::string>& changed = {}) {
        auto expected = startFiles;
        for (const auto& [name, bytes] : changed) expected[name] = bytes;
        for (const auto& [name, bytes] : expected) EXPECT_EQ(copyOutOfImage(image, name), bytes) << name;
        EXPECT_EQ(fsckComplaints(image), "");
    }
};

}  // namespace

TEST_F(ImageCommitTest, EachChangeIsSavedOnceAndNeverWithATemporaryEntry) {
    useImage();
    EXPECT_FALSE(drives->damaged());
    writeThrough("GRAND_PN.O01", "replaced");  // an existing group file
    EXPECT_EQ(saves(), 1);
    writeThrough("SUB\\NEW.O01", "new");
    EXPECT_EQ(saves(), 2);
    openMissing("MISSING.S01");
    EXPECT_EQ(saves(), 3);
    openMissing("SETUP.S01");  // reading changes nothing
    EXPECT_EQ(saves(), 3);
    expectFiles({{"GRAND_PN.O01", "replaced"}, {"SUB/NEW.O01", "new"}, {"MISSING.S01", ""}});
}

TEST_F(ImageCommitTest, AFailedSaveIsTheImageFilesErrorAndKeepsTheLastSave) {
    struct Case {
        SystemError error;
        int number;
    };
    const std::vector<Case> cases{
        {SystemError::NoSpace, 61},      {SystemError::TooLarge, 61}, {SystemError::AccessDenied, 70},
        {SystemError::NotPermitted, 70}, {SystemError::ReadOnly, 70}, {SystemError::Locked, 70},
        {SystemError::DeviceFault, 57},  {SystemError::Other, 57},    {SystemError::NoMedium, 57},
    };
    // As named on the command line, a folder in it.
    fs::create_directory(folder.path / "in");
    fs::rename(image, folder.path / "in" / "disk.img");
    image = folder.path / "in" / "disk.img";
    const fs::path here = fs::current_path();
    fs::current_path(folder.path);
    for (const auto& failure : cases) {
        SCOPED_TRACE(failure.number);
        const auto before = loadImage(image);
        // The image file's first write on the host fails: the new image's.
        host.clearFaults();
        host.fail(FileOperation::Write, failure.error, 1);
        useImage("in/disk.img");
        try {
            writeThrough("GRAND_PN.O01", "lost");
            ADD_FAILURE() << "no error";
        } catch (const NumberedError& error) {
            EXPECT_EQ(static_cast<int>(error.number), failure.number);
            EXPECT_EQ(error.about, "in/disk.img");
        }
        closeAll();
        EXPECT_TRUE(loadImage(image) == before);
        EXPECT_EQ(folderEntries(folder.path / "in"), std::vector<std::string>{"disk.img"});
        // The host is back: the next change is saved, from the last save on.
        writeThrough("NEW.O01", "next");
        EXPECT_EQ(copyOutOfImage(image, "NEW.O01"), "next");
        expectFiles();
        runTool("mdel -i " + quoted(image.string()) + " ::NEW.O01");
    }
    fs::current_path(here);
}

// A batch run holds the saves: its commits reach the image file in one save,
// when it asks, and a failed one leaves the file as it was.
TEST_F(ImageCommitTest, HeldSavesReachTheImageFileOnceWhenAsked) {
    useImage(image.string(), true);
    const auto before = loadImage(image);
    writeThrough("GRAND_PN.O01", "replaced");
    writeThrough("SUB\\NEW.O01", "new");
    openMissing("MISSING.S01");
    EXPECT_EQ(saves(), 0);
    EXPECT_TRUE(loadImage(image) == before);
    saveOrRaise(*drives);
    EXPECT_EQ(saves(), 1);
    expectFiles({{"GRAND_PN.O01", "replaced"}, {"SUB/NEW.O01", "new"}, {"MISSING.S01", ""}});
    // Nothing new: nothing saved.
    saveOrRaise(*drives);
    EXPECT_EQ(saves(), 1);

    const auto saved = loadImage(image);
    writeThrough("LATER.O01", "later");
    host.fail(FileOperation::Write, SystemError::NoSpace, 1);
    EXPECT_EQ(errorOf([&] { saveOrRaise(*drives); }), 61);
    EXPECT_TRUE(loadImage(image) == saved);
    EXPECT_EQ(folderEntries(folder.path), std::vector<std::string>{"disk.img"});
}

// Among held commits a failed operation goes back to the last commit, byte
// for byte, with the blocks that the commits before it wrote kept: it leaves
// nothing to save, and the next commit saves with none of it.
TEST_F(ImageCommitTest, AFailedOperationAmongHeldCommitsGoesBackToTheLastOne) {
    useImage(image.string(), true);
    writeThrough("GRAND_PN.O01", patternBytes(3000, 8));  // its clusters freed and taken again
    writeThrough("FIRST.O01", patternBytes(5000, 9));
    saveOrRaise(*drives);
    EXPECT_EQ(saves(), 1);
    const auto before = loadImage(image);
    std::int64_t freeBefore = 0;
    ASSERT_EQ(drives->freeSpace("A:\\", freeBefore), SystemError::None);
    // Fills the disk a block at a time (its entry, the FAT, clusters) before it fails.
    EXPECT_EQ(errorOf([&] { writeThrough("LOST.O01", std::string(800 * 1024, 'x')); }), 61);
    std::int64_t freeAfter = 0;
    ASSERT_EQ(drives->freeSpace("A:\\", freeAfter), SystemError::None);
    EXPECT_EQ(freeAfter, freeBefore);
    saveOrRaise(*drives);
    EXPECT_EQ(saves(), 1);
    EXPECT_TRUE(loadImage(image) == before);
    writeThrough("SUB\\LATER.O01", patternBytes(2500, 10));
    saveOrRaise(*drives);
    EXPECT_EQ(saves(), 2);
    expectFiles({{"GRAND_PN.O01", patternBytes(3000, 8)},
                 {"FIRST.O01", patternBytes(5000, 9)},
                 {"SUB/LATER.O01", patternBytes(2500, 10)}});
    EXPECT_EQ(folderEntries(folder.path), std::vector<std::string>{"disk.img"});
    const auto listing = runTool("mdir -i " + quoted(image.string()) + " ::").output;
    EXPECT_EQ(listing.find("LOST"), std::string::npos) << listing;
    EXPECT_EQ(listing.find("TX2V"), std::string::npos) << listing;
    EXPECT_EQ(freeBytesByMdir(image), freeBefore - 3072);  // three clusters of 1024
}

TEST_F(ImageCommitTest, AfterAFailedSaveTheFilesOfTheLostCommitAreDead) {
    // The root's first free slot is a deleted entry, whose old cluster a later file took.
    copyIntoImage(image, "GONE.S01", patternBytes(900, 4));
    runTool("mdel -i " + quoted(image.string()) + " ::GONE.S01");
    copyIntoImage(image, "LATER.S01", patternBytes(900, 5));
    host.fail(FileOperation::Write, SystemError::NoSpace, 1);
    useImage();
    const auto before = loadImage(image);
    FileSystem& drive = *drives;
    FileHandle handle = -1;
    std::string temporary;
    ASSERT_EQ(drive.createTemporary("A:\\", handle, temporary), SystemError::None);
    ASSERT_EQ(drive.write(handle, "group", 5), SystemError::None);
    FileHandle empty = -1;
    EXPECT_EQ(drive.createExclusive("A:\\EMPTY.S01", empty), SystemError::None);
    EXPECT_EQ(errorOf([&] { saveOrRaise(*drives); }), 61);
    EXPECT_TRUE(loadImage(image) == before);
    // Space is back; the handles of the lost state write nowhere.
    EXPECT_EQ(drive.write(empty, "empty", 5), SystemError::BadHandle);
    EXPECT_EQ(drive.write(handle, "group", 5), SystemError::BadHandle);
    EXPECT_EQ(drive.truncate(handle, 0), SystemError::BadHandle);
    EXPECT_EQ(drive.flush(handle), SystemError::BadHandle);
    EXPECT_EQ(drive.close(handle), SystemError::BadHandle);
    EXPECT_EQ(drive.replace(temporary, "A:\\GRAND_PN.O01"), SystemError::NotFound);
    drive.flushFolder("A:\\");
    EXPECT_TRUE(loadImage(image) == before);
    writeThrough("GRAND_PN.O01", "replaced");
    expectFiles({{"GRAND_PN.O01", "replaced"}, {"LATER.S01", patternBytes(900, 5)}});
}

TEST_F(ImageCommitTest, AFailedOperationGoesBackAndItsFilesAreDead) {
    useImage();
    const auto before = loadImage(image);
    FileSystem& drive = *drives;
    FileHandle handle = -1;
    std::string temporary;
    ASSERT_EQ(drive.createTemporary("A:\\", handle, temporary), SystemError::None);
    ASSERT_EQ(drive.write(handle, "part", 4), SystemError::None);
    const std::string tooMuch(800 * 1024, 'x');
    EXPECT_EQ(drive.write(handle, tooMuch.data(), tooMuch.size()), SystemError::NoSpace);
    EXPECT_EQ(drive.write(handle, "more", 4), SystemError::BadHandle);
    FoundEntry found;
    EXPECT_EQ(drive.lookup("A:\\", temporary.substr(3), found), SystemError::NotFound);
    EXPECT_EQ(drive.close(handle), SystemError::BadHandle);
    EXPECT_EQ(saves(), 0);
    EXPECT_TRUE(loadImage(image) == before);
    // A device name is refused at the replace, which leaves nothing behind either.
    EXPECT_EQ(errorOf([&] { writeThrough("CON.O01", "device"); }), 75);
    EXPECT_EQ(errorOf([&] { writeThrough("sub\\lpt1", "device"); }), 75);
    EXPECT_EQ(errorOf([&] { openMissing("NUL.S01"); }), 75);
    EXPECT_EQ(saves(), 0);
    EXPECT_TRUE(loadImage(image) == before);
}

TEST_F(ImageCommitTest, ADamagedImageRefusesTheFirstWriteAndStaysByteForByte) {
    struct Damage {
        const char* what;
        std::function<void(FatVolume&)> apply;
    };
    const std::vector<Damage> damages{
        // Another file's cluster marked free: it would be handed to the new group file.
        {"a used cluster marked free",
         [](FatVolume& v) {
             FatEntry setup;
             ASSERT_EQ(findPath(v, "SETUP.S01", setup), SystemError::None);
             writeFatEntry(v, setup.firstCluster + 1, 0);
         }},
        // The old group file's chain loops: replacing it must not begin.
        {"the old group file's chain loops",
         [](FatVolume& v) {
             FatEntry group;
             ASSERT_EQ(findPath(v, "GRAND_PN.O01", group), SystemError::None);
             writeFatEntry(v, group.firstCluster + 2, group.firstCluster);
         }},
    };
    const auto made = loadImage(image);
    for (const auto& damage : damages) {
        SCOPED_TRACE(damage.what);
        FatVolume volume;
        ASSERT_EQ(mountVolume(made, volume), SystemError::None);
        damage.apply(volume);
        saveImage(image, volume.image);
        EXPECT_EQ(openDiskImage(image.string(), host).problem, ImageProblem::Damaged);
        useImage();
        EXPECT_TRUE(drives->damaged());
        const auto before = loadImage(image);
        EXPECT_EQ(errorOf([&] { writeThrough("GRAND_PN.O01", patternBytes(3000, 6)); }), 57);
        EXPECT_EQ(errorOf([&] { openMissing("MISSING.S01"); }), 57);
        EXPECT_EQ(errorOf([&] { writeThrough("NEW.O01", "new"); }), 57);
        EXPECT_EQ(saves(), 0);
        EXPECT_TRUE(loadImage(image) == before);
        EXPECT_EQ(copyOutOfImage(image, "SUB/INNER.S01"), startFiles.at("SUB/INNER.S01"));
    }
}

TEST_F(ImageCommitTest, TheEmptyFileForAMissingNameClearsALongNameLeftInFront) {
    copyIntoImage(image, "A deleted long name.o01", patternBytes(100, 7));
    FatVolume volume;
    ASSERT_EQ(mountVolume(loadImage(image), volume), SystemError::None);
    FatEntry deleted;
    ASSERT_EQ(findPath(volume, "ADELET~1.O01", deleted), SystemError::None);
    writeFatEntry(volume, deleted.firstCluster, 0);
    volume.image[deleted.slot] = 0xE5;  // the DOS way: the long-name entries stay
    saveImage(image, volume.image);
    useImage();
    openMissing("MISSING.S01");
    expectFiles({{"MISSING.S01", ""}});
}

TEST_F(ImageCommitTest, AFolderThatTheHostRefusesToOpenIsNamedAFolder) {
    // Windows opens a folder as a file with "access denied".
    fs::create_directory(folder.path / "folder.img");
    host.fail(FileOperation::Open, SystemError::AccessDenied, 0, "folder.img");
    EXPECT_EQ(openDiskImage((folder.path / "folder.img").string(), host).error, SystemError::IsAFolder);
    EXPECT_EQ(openDiskImage((folder.path / "none.img").string(), host).error, SystemError::NotFound);
}

// The image file is replaced as any file: its bits and (as root) its owner
// pass to the new image whatever its number of names, and another name of it
// keeps the old image.
TEST_F(ImageCommitTest, AnImageFileWithASecondNameKeepsItsBitsAndOwner) {
    const bool root = ::geteuid() == 0;
    const uid_t someone = 65534;  // nobody
    ASSERT_EQ(::chmod(image.c_str(), 0600), 0);
    if (root) {
        ASSERT_EQ(::chown(image.c_str(), someone, someone), 0);
    }
    fs::create_hard_link(image, folder.path / "second.img");
    const auto before = loadImage(image);
    useImage();
    writeThrough("GRAND_PN.O01", "replaced");
    struct stat saved {};
    ASSERT_EQ(::stat(image.c_str(), &saved), 0);
    EXPECT_EQ(saved.st_mode & 07777, 0600u);
    EXPECT_EQ(saved.st_nlink, 1u);
    if (root) {
        EXPECT_EQ(saved.st_uid, someone);
    }
    EXPECT_TRUE(loadImage(folder.path / "second.img") == before);
    expectFiles({{"GRAND_PN.O01", "replaced"}});
}

// A folder that cannot be flushed after the move leaves the new image in
// place: the save's error is said, and the next change is saved on top of it,
// as the file holds it.
TEST_F(ImageCommitTest, AFolderNotFlushedAfterTheMoveKeepsTheNewImageForTheNextSave) {
    host.fail(FileOperation::FlushFolder, SystemError::DeviceFault, 1);
    useImage();
    EXPECT_THROW(writeThrough("GRAND_PN.O01", "kept"), NumberedError);
    closeAll();
    EXPECT_EQ(copyOutOfImage(image, "GRAND_PN.O01"), "kept");
    writeThrough("NEW.O01", "next");
    expectFiles({{"GRAND_PN.O01", "kept"}, {"NEW.O01", "next"}});
}
