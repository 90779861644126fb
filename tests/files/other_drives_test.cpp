// With a disk image as drive A:, the other drive letters are the host's own
// drives where the host has drive letters, and "Device unavailable" where it
// has none. The host here is a stand-in with one drive, C:, holding the image
// file and a few files of its own; its handles count from 0 as the image's do.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/listing.h"
#include "files/channels.h"
#include "files/fat_volume.h"
#include "files/system_disk_image.h"
#include "support/error_of.h"
#include "support/memory_host.h"

namespace {

// Lays a formatted disk image over an in-memory host and checks which of the two a path or drive
// letter reaches. The fixture stores the image and one data file in the host's map; useImage wraps
// the host's table with the opened image and installs the result as fileSystem(). Channel calls,
// listings and direct table calls then run through it, so useImage has to come first in a test.
// The image is itself an entry of the map, so comparing its bytes shows whether a write reached
// it.
const std::string imagePath = "C:\\WORK\\DISK.IMG";

// One instance is shared by the fixture and by the lambdas of the tables built on it, so a test
// sees at once what a table call changed. Open handles hold a path, not bytes: removing the file
// under an open handle makes the next access throw from at().
struct HostFiles {
    std::map<std::string, std::string> files;  // by full path
    std::map<FileHandle, std::pair<std::string, std::size_t>> open;  // path, write position
    FileHandle nextHandle = 0;
    int temporaries = 0;
};

// What the host has of drives: C: alone, only the current drive (as POSIX),
// or no answer at all.
enum class HostDrives { DriveC, CurrentOnly, Unknown };

// "C:\\WORK\\DATA.S01" gives "C:\\WORK". A path without a backslash comes back whole, since rfind
// then returns npos.
std::string parentOf(const std::string& path) { return path.substr(0, path.rfind('\\')); }

FileSystem hostTable(const std::shared_ptr<HostFiles>& host, HostDrives drives) {
    FileSystem table;
    auto openAs = [host](const std::string& path, FileHandle& handle) {
        handle = host->nextHandle++;
        host->open[handle] = {path, 0};
        return SystemError::None;
    };
    // The requested access is not recorded, so this host refuses an opening only when the path is
    // absent.
    table.open = [host, openAs](const std::string& path, OpenAccess, FileHandle& handle) {
        return host->files.count(path) == 0 ? SystemError::NotFound : openAs(path, handle);
    };
    table.createExclusive = [host, openAs](const std::string& path, FileHandle& handle) {
        if (host->files.count(path) != 0) return SystemError::Exists;
        // Indexing the map is what creates the file, empty. It must come before openAs, because
        // reads and writes look the path up with at().
        host->files[path];
        return openAs(path, handle);
    };
    table.createTemporary = [host, openAs](const std::string& folder, FileHandle& handle, std::string& path) {
        // The counter only goes up, so a temporary name does not come back even after its file was
        // renamed or removed.
        path = folder + "\\~TEMP" + std::to_string(host->temporaries++);
        host->files[path];
        return openAs(path, handle);
    };
    table.readAt = [host](FileHandle handle, char* buffer, std::size_t count, std::int64_t offset, std::size_t& got) {
        const std::string& bytes = host->files.at(host->open.at(handle).first);
        const auto at = static_cast<std::size_t>(offset);
        // The test against the size comes first because copy throws when its start lies beyond the
        // end. A read at or past the end succeeds with 0 bytes, and one that crosses it is cut
        // short: 4 bytes asked at offset 8 of the 10 in "host bytes" give 2.
        got = at >= bytes.size() ? 0 : bytes.copy(buffer, count, at);
        return SystemError::None;
    };
    table.write = [host](FileHandle handle, const char* bytes, std::size_t count) {
        auto& [path, position] = host->open.at(handle);
        std::string& file = host->files.at(path);
        // Growing first lets replace overwrite exactly count bytes. Writing the 11 bytes of "to
        // the host" to an empty file resizes it from 0 to 11 and leaves the position at 11 for the
        // next write.
        if (file.size() < position + count) file.resize(position + count);
        file.replace(position, count, bytes, count);
        position += count;
        return SystemError::None;
    };
    table.truncate = [host](FileHandle handle, std::int64_t length) {
        host->files.at(host->open.at(handle).first).resize(static_cast<std::size_t>(length));
        return SystemError::None;
    };
    table.flush = [](FileHandle) { return SystemError::None; };
    table.close = [host](FileHandle handle) {
        return host->open.erase(handle) == 1 ? SystemError::None : SystemError::BadHandle;
    };
    table.status = [host](FileHandle handle, FileStatus& status) {
        status.kind = FileKind::Regular;
        status.size = static_cast<std::int64_t>(host->files.at(host->open.at(handle).first).size());
        return SystemError::None;
    };
    table.remove = [host](const std::string& path) {
        return host->files.erase(path) == 1 ? SystemError::None : SystemError::NotFound;
    };
    table.lookup = [host](const std::string& folder, std::string_view name, FoundEntry& found) {
        // Names match byte for byte here, so "c:data.s01" is found in the first test only because
        // the layers above bring it to the stored spelling.
        if (host->files.count(folder + "\\" + std::string(name)) == 0) return SystemError::NotFound;
        found.name = name;
        found.kind = FileKind::Regular;
        return SystemError::None;
    };
    table.readFolder = [host](const std::string& folder, const std::function<bool(const FolderEntry&)>& each) {
        for (const auto& [path, bytes] : host->files) {
            // The callback is asked only about files directly in the folder, and its false ends
            // the walk. The + 1 skips the backslash. A folder the map knows nothing of yields no
            // entries, not an error.
            if (parentOf(path) == folder && !each(FolderEntry{path.substr(folder.size() + 1), 0})) break;
        }
        return SystemError::None;
    };
    table.replace = [host](const std::string& from, const std::string& to) {
        host->files[to] = host->files.at(from);
        host->files.erase(from);
        return SystemError::None;
    };
    table.flushFolder = [](const std::string&) { return SystemError::None; };
    // For Unknown the member stays unassigned, which is how this host gives no answer at all.
    if (drives != HostDrives::Unknown) {
        table.currentDirectory = [drives](char drive, std::string& path) {
            // Drive 0 asks for the current drive and is answered whenever this function is set.
            // 'C' is answered only under DriveC, and the comparison is with the capital, so the
            // 'c' of the first test must have been raised before it gets here.
            if (drive != 0 && (drive != 'C' || drives != HostDrives::DriveC)) return SystemError::NoDrive;
            path = "C:\\WORK";
            return SystemError::None;
        };
    }
    table.resolveLinks = [](const std::string& path, std::string& target) {
        target = path;
        return SystemError::None;
    };
    table.freeSpace = [](const std::string&, std::int64_t& bytes) {
        bytes = 123456;
        return SystemError::None;
    };
    table.separator = '\\';
    return table;
}

class OtherDrivesTest : public ::testing::Test {
protected:
    FileSystemGuard guard;
    std::shared_ptr<HostFiles> host = std::make_shared<HostFiles>();

    void SetUp() override {
        const auto image = formatFloppyImage(737280);
        // Built from the iterator pair so that zero bytes in the image are kept and the length
        // stays that of the image.
        host->files[imagePath] = std::string(image.begin(), image.end());
        host->files["C:\\WORK\\DATA.S01"] = "host bytes";
    }

    void TearDown() override {
        // An error from closing is swallowed so that the console is still replaced below. The
        // listing helper points the console at a string of its own that is gone by now.
        try {
            closeChannels();
        } catch (const NumberedError&) {
        }
        attachConsole(memoryHost("", nullptr));
    }

    void useImage(HostDrives drives) {
        FileSystem table;
        // A failed ASSERT leaves only this helper, not the test that called it; fileSystem() then
        // keeps the table it had.
        ASSERT_EQ(openDiskImage(imagePath, hostTable(host, drives), table), SystemError::None);
        fileSystem() = table;
    }

    std::vector<std::string> hostNames() const {
        std::vector<std::string> names;
        for (const auto& [path, bytes] : host->files) names.push_back(path);
        return names;
    }

    std::string listing(const std::string& pattern) {
        std::string out;
        attachConsole(memoryHost("", &out));
        listDirectory(pattern);
        // Flushed before out is returned, so that text the console still holds is part of the
        // result.
        flushConsole();
        return out;
    }
};

std::string recordOn(int channel, int length) {
    FieldRef field;
    // One field spans the whole record, so length should be the record length the channel was
    // opened with.
    bindFields(channel, {{length, &field}});
    readNextRecord(channel);
    return fieldValue(field);
}

void writeThrough(const std::string& name, const std::string& bytes) {
    openOutputFile(name, 3);
    writeBytes(3, bytes);
    // Closing belongs to the write: only then does the new file stand complete under its final
    // name. Channel 3 must be free on entry and is free again afterwards.
    closeChannels({3});
}

}  // namespace

TEST_F(OtherDrivesTest, DriveAIsTheImageAndTheOtherLettersAreTheHostsDrives) {
    useImage(HostDrives::DriveC);
    std::string path;
    EXPECT_EQ(fileSystem().currentDirectory(0, path), SystemError::None);
    EXPECT_EQ(path, "A:\\");
    EXPECT_EQ(fileSystem().currentDirectory('a', path), SystemError::None);
    EXPECT_EQ(path, "A:\\");
    EXPECT_EQ(fileSystem().currentDirectory('c', path), SystemError::None);
    EXPECT_EQ(path, "C:\\WORK");
    EXPECT_EQ(fileSystem().currentDirectory('B', path), SystemError::NoDrive);

    // A file on each drive open at once, both handle 0 underneath.
    writeThrough("SETUP.S01", "image bytes");
    openRecordFile("SETUP.S01", 1, 11, RecordAccess::Read);
    // Without a backslash after the colon the name is taken from drive C's current directory,
    // C:\WORK. Channel 2 is read before channel 1 below, so mixed-up handles would show as the
    // wrong bytes.
    openRecordFile("c:data.s01", 2, 10, RecordAccess::Read);
    EXPECT_EQ(recordOn(2, 10), "host bytes");
    EXPECT_EQ(recordOn(1, 11), "image bytes");
    closeChannels({1, 2});
    openRecordFile("C:\\WORK\\DATA.S01", 1, 4, RecordAccess::Read);
    EXPECT_EQ(recordOn(1, 4), "host");
    closeChannels({1});
    EXPECT_EQ(errorOf([] { openRecordFile("B:DATA.S01", 1, 1, RecordAccess::Read); }), 68);

    // Written on C:, through the host's own safe replace; the image gains nothing.
    const std::string imageBefore = host->files.at(imagePath);
    writeThrough("C:VOICE.O01", "to the host");
    EXPECT_EQ(host->files.at("C:\\WORK\\VOICE.O01"), "to the host");
    EXPECT_EQ(host->files.at(imagePath), imageBefore);
    FoundEntry found;
    EXPECT_EQ(fileSystem().lookup("A:\\", "VOICE.O01", found), SystemError::NotFound);
    writeThrough("A:VOICE.O01", "to the image");
    EXPECT_EQ(fileSystem().lookup("A:\\", "VOICE.O01", found), SystemError::None);
    EXPECT_EQ(host->files.at("C:\\WORK\\VOICE.O01"), "to the host");
    // In the map's sorted order. A temporary file left behind by the replacement would appear here
    // as an extra name.
    const std::vector<std::string> left{"C:\\WORK\\DATA.S01", imagePath, "C:\\WORK\\VOICE.O01"};
    EXPECT_EQ(hostNames(), left);
    // A rename never moves a file from one drive to another.
    EXPECT_EQ(fileSystem().replace("A:\\VOICE.O01", "C:\\WORK\\OTHER.O01"), SystemError::NotPermitted);
}

TEST_F(OtherDrivesTest, TheListingOfAnotherDriveShowsItsDirectoryAndFreeSpace) {
    useImage(HostDrives::DriveC);
    // The name is padded to 8 characters and the extension to 3. DISK.IMG lies in the same folder
    // but does not match the pattern, and 123456 is the host table's fixed answer.
    EXPECT_EQ(listing("C:*.S01"), "C:\\WORK\nDATA    .S01      \n 123456 Bytes free\n");
    writeThrough("SETUP.S01", "image bytes");
    std::int64_t imageFree = 0;
    // Asked after the write, because the new file takes space in the image and the listing has to
    // report what is left now.
    ASSERT_EQ(fileSystem().freeSpace("A:\\", imageFree), SystemError::None);
    EXPECT_EQ(listing("*.S01"), "A:\\\nSETUP   .S01      \n " + std::to_string(imageFree) + " Bytes free\n");
}

TEST_F(OtherDrivesTest, AHostWithoutDriveLettersHasNoOtherDrive) {
    // One host refuses the letter C, the other cannot be asked at all; both must look the same
    // from above.
    for (HostDrives drives : {HostDrives::CurrentOnly, HostDrives::Unknown}) {
        SCOPED_TRACE(static_cast<int>(drives));
        useImage(drives);
        std::string path;
        EXPECT_EQ(fileSystem().currentDirectory('C', path), SystemError::NoDrive);
        EXPECT_EQ(fileSystem().currentDirectory(0, path), SystemError::None);
        EXPECT_EQ(path, "A:\\");
        EXPECT_EQ(errorOf([] { openRecordFile("C:DATA.S01", 1, 1, RecordAccess::Read); }), 68);
        EXPECT_EQ(errorOf([] { openOutputFile("C:VOICE.O01", 3); }), 68);
        EXPECT_EQ(errorOf([&] { listing("C:*.*"); }), 68);
        // The path itself, as the listing or a caller may hand it on.
        FileHandle handle = -1;
        // The host's map does hold this very path and its open would find it, so the refusal has
        // to come from the image's table before the host is asked.
        EXPECT_EQ(fileSystem().open("C:\\WORK\\DATA.S01", OpenAccess::ReadOnly, handle), SystemError::NoDrive);
        std::int64_t bytes = 0;
        EXPECT_EQ(fileSystem().freeSpace("C:\\WORK", bytes), SystemError::NoDrive);
    }
    // The refused output file must not have been created on the host in either round.
    EXPECT_EQ(host->files.count("C:\\WORK\\VOICE.O01"), 0u);
}
