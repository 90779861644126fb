// Replacing an output file: whatever stands under the final name, the new
// file arrives whole under that name or not at all, links are replaced as
// directory entries, and a failure at any step keeps the old file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "file_fixture.h"
#include "console/listing_entries.h"
#include "files/channels.h"

namespace {

namespace fs = std::filesystem;

// Each test puts something under the final name or makes one step of `system` fail, writes a whole
// file through channel 2, and then inspects the real folder directly, so the checks do not depend
// on the code under test. writeOutputFile folds opening, writing and closing into one error
// number, with 0 for success. Most of the work is seen only at the close, where the rest of the
// bytes, the flush and the replacement happen. Faults and `real.here` outlast a call, so loops
// over cases must set them anew.
class OutputFileTest : public FileTest {
protected:
    // Holds the targets of links, apart from the folder written to: a write that followed a link
    // would show up as changed bytes here.
    TempDir outside;

    // Writes `bytes` as the whole output file `name` on channel 2.
    int writeOutputFile(const std::string& name, const std::string& bytes) {
        // The first call that raises ends the sequence, so a failed write never reaches the close.
        return errorOf([&] {
            openOutputFile(files, name, 2);
            writeBytes(files, 2, bytes);
            closeChannels(files, {2});
        });
    }

    // Names in the folder that the listing never shows (a temporary file
    // left behind would be one).
    std::vector<std::string> dotNames() const {
        std::vector<std::string> names;
        // directory_iterator leaves out "." and "..", so a name with a leading dot is a real
        // leftover.
        for (const auto& entry : fs::directory_iterator(folder.path))
            if (entry.path().filename().string().front() == '.') names.push_back(entry.path().filename().string());
        return names;
    }

    static mode_t modeOf(const fs::path& path) {
        // lstat describes a link itself instead of its target. A failed call gives 0, which no
        // existing file has as its mode, since the type bits are never all clear.
        struct stat info {};
        return ::lstat(path.c_str(), &info) == 0 ? info.st_mode : 0;
    }

    static mode_t newFileMode() {
        // The mask can only be read by setting another one, so it is put back at once. With a mask
        // of 022 the result is 0666 & ~022 = 0644.
        mode_t mask = ::umask(0);
        ::umask(mask);
        return 0666 & ~mask;
    }
};

}  // namespace

TEST_F(OutputFileTest, WhateverStandsUnderTheNameOnlyItsEntryIsReplaced) {
    struct Case {
        std::string what;
        int error;  // 0: the new file is under the name
    };
    // Longer than two 512-byte writes (512 + 512 + 276), so the content check covers more than one
    // piece.
    const std::string group(1300, 'g');
    for (const Case& c : std::vector<Case>{{"nothing", 0},
                                           {"file", 0},
                                           {"link to an outside file", 0},
                                           {"link to the open voice file", 0},
                                           {"hard link", 0},
                                           {"dangling link", 0},
                                           {"link to a folder", 0},
                                           {"folder", 75},
                                           {"fifo", 75}}) {
        SCOPED_TRACE(c.what);
        TempDir here;
        // Relative names now resolve in this case's own folder, so nothing left by an earlier case
        // can stand under the name.
        real.here = here.path.string();
        const fs::path name = here.path / "GRAND_PN.O01";
        const fs::path other = outside.path / "OUTSIDE";
        writeFile(other, "outside bytes");
        writeFile(here.path / "SETUP.V01", "voice bytes");
        if (c.what == "file") {
            writeFile(name, "old group");
            // Under a mask of 022 a new file would get 0644, so 0640 on the result shows that the
            // bits were carried over.
            fs::permissions(name, fs::perms(0640));
        }
        if (c.what == "link to an outside file") fs::create_symlink(other, name);
        if (c.what == "link to the open voice file") {
            // The channel is opened before the replacement and stays open across it, which lets
            // the read further down prove that its file was not touched.
            fs::create_symlink("SETUP.V01", name);
            openRecordFile(files, "SETUP.V01", 1, 1, RecordAccess::Read);
        }
        if (c.what == "hard link") {
            fs::create_hard_link(other, name);
            // Both names share one file, so setting the bits through `other` sets them for `name`
            // as well.
            fs::permissions(other, fs::perms(0604));
        }
        if (c.what == "dangling link") fs::create_symlink(outside.path / "NOWHERE", name);
        if (c.what == "link to a folder") fs::create_directory_symlink(outside.path, name);
        if (c.what == "folder") fs::create_directory(name);
        if (c.what == "fifo") {
            ASSERT_EQ(::mkfifo(name.c_str(), 0644), 0);
        }

        // The name is typed in lower case but checked in upper case: an existing entry is matched
        // whatever its case, and with nothing there the new file gets the upper-case spelling.
        EXPECT_EQ(writeOutputFile("grand_pn.o01", group), c.error);
        EXPECT_EQ(readFile(other), "outside bytes");
        EXPECT_EQ(readFile(here.path / "SETUP.V01"), "voice bytes");
        if (c.error == 0) {
            // symlink_status does not follow links; with status, a surviving link to a regular
            // file would pass.
            EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(name)));
            EXPECT_EQ(readFile(name), group);
            // A replaced file passes its bits on, whatever its number of
            // names (the other name keeps the old bytes); a link does not.
            const mode_t kept = c.what == "file" ? 0640 : c.what == "hard link" ? 0604 : newFileMode();
            EXPECT_EQ(modeOf(name) & 0777, kept);
            // For the hard link this shows that the name now has a file of its own, while `other`
            // keeps the old one.
            EXPECT_EQ(fs::hard_link_count(name), 1u);
        } else {
            EXPECT_EQ(fs::status(name).type(), c.what == "folder" ? fs::file_type::directory : fs::file_type::fifo);
        }
        // Record 1 of length 1 is the first byte of "voice bytes", hence "v".
        if (c.what == "link to the open voice file") {
            FieldRef byte;
            bindFields(files, 1, {{1, &byte}});
            readRecord(files, 1, 1);
            EXPECT_EQ(fieldValue(files, byte), "v");
            closeChannels(files, {1});
        }
        // dotNames looks in the fixture's folder, not in `here`, so the scan is repeated. front()
        // is evaluated only when the check fails, that is, when the list has an element.
        std::vector<std::string> left;
        for (const auto& entry : fs::directory_iterator(here.path))
            if (entry.path().filename().string().front() == '.') left.push_back(entry.path().filename().string());
        EXPECT_TRUE(left.empty()) << left.front();
    }
}

// The replacement goes to the entry found, under its own spelling; using the typed spelling would
// leave two files that differ only in case.
TEST_F(OutputFileTest, AnExistingCaseVariantKeepsItsSpelling) {
    writeFile(at("Grand_Pn.o01"), "old");
    EXPECT_EQ(writeOutputFile("GRAND_PN.O01", "new"), 0);
    EXPECT_EQ(readFile(at("Grand_Pn.o01")), "new");
    EXPECT_FALSE(fs::exists(fs::symlink_status(at("GRAND_PN.O01"))));
}

TEST_F(OutputFileTest, TheTemporaryFileIsAHiddenNewFileBesideTheFinalName) {
    fs::create_directory(at("sub"));
    // 600 bytes split into a full piece of 512 and a rest of 88, which gives the two writes
    // expected below.
    EXPECT_EQ(writeOutputFile("SUB/X.O01", std::string(600, 'x')), 0);
    std::vector<std::string> steps;
    for (const FileCall& call : system.calls) {
        const std::string last = fs::path(call.path).filename().string();
        switch (call.operation) {
            case FileOperation::CreateTemporary: steps.push_back("create " + last); break;
            case FileOperation::Write: steps.push_back("write " + std::to_string(call.count)); break;
            case FileOperation::Flush: steps.push_back("flush"); break;
            case FileOperation::Close: steps.push_back("close"); break;
            case FileOperation::Replace:
                steps.push_back("replace " + fs::path(call.name).filename().string());
                // From a dot-name beside the final name.
                EXPECT_EQ(fs::path(call.path).parent_path(), at("sub"));
                EXPECT_EQ(last.front(), '.');
                break;
            case FileOperation::FlushFolder: steps.push_back("flush folder " + last); break;
            default: break;
        }
    }
    // The order is the guarantee: the bytes are flushed before the name points to them, and the
    // folder is flushed last so that the rename itself lasts.
    EXPECT_EQ(steps, (std::vector<std::string>{"create sub", "write 512", "write 88", "flush", "close",
                                               "replace X.O01", "flush folder sub"}));
    EXPECT_EQ(readFile(at("sub") / "X.O01"), std::string(600, 'x'));
}

TEST_F(OutputFileTest, AFailureAtAnyStepKeepsTheOldFileAndLeavesNoTemporaryFile) {
    struct Case {
        std::string step;
        SystemError code;
        int error;
    };
    const std::vector<Case> cases{
        {"create", SystemError::NoSpace, 61},      {"create", SystemError::ReadOnly, 70},
        {"create", SystemError::Other, 75},        {"write", SystemError::NoSpace, 61},
        {"write", SystemError::TooLarge, 61},      {"flush", SystemError::DeviceFault, 57},
        {"flush", SystemError::NoSpace, 61},       {"close", SystemError::DeviceFault, 57},
        {"replace", SystemError::DeviceFault, 57}, {"replace", SystemError::AccessDenied, 75},
        {"replace", SystemError::Other, 57},       {"finish", SystemError::AttributesRefused, 70},
        {"finish", SystemError::NotPermitted, 75},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step + " " + std::to_string(static_cast<int>(c.code)));
        system.clearFaults();
        writeFile(at("VOICE_1.O01"), "old group");
        const std::map<std::string, FileOperation> operations{
            {"create", FileOperation::CreateTemporary}, {"write", FileOperation::Write},
            {"flush", FileOperation::Flush},            {"close", FileOperation::Close},
            {"replace", FileOperation::Replace},        {"finish", FileOperation::FinishTemporary}};
        system.fail(operations.at(c.step), c.code);
        EXPECT_EQ(writeOutputFile("VOICE_1.O01", std::string(700, 'n')), c.error);
        EXPECT_EQ(readFile(at("VOICE_1.O01")), "old group");
        EXPECT_TRUE(dotNames().empty()) << dotNames().front();
        // The channel is free again.
        EXPECT_EQ(errorOf([&] { openOutputFile(files, "OTHER.O01", 2); }), c.step == "create" ? c.error : 0);
        errorOf([&] { closeChannels(files); });
    }
}

TEST_F(OutputFileTest, AFileThatMayNotBeWrittenIsNotReplacedEither) {
    writeFile(at("VOICE_1.O01"), "protected");
    system.fail(FileOperation::OpenEntryWriteOnly, SystemError::AccessDenied);
    EXPECT_EQ(writeOutputFile("VOICE_1.O01", "new"), 75);
    EXPECT_EQ(readFile(at("VOICE_1.O01")), "protected");
    EXPECT_TRUE(dotNames().empty());
}

// Nothing is ever written in place: without a new file in the folder the old
// file is not touched, whatever stands under the name, and the line names the
// folder that refused.
TEST_F(OutputFileTest, AFolderThatRefusesNewFilesLeavesWhatStandsUnderTheNameUntouched) {
    struct Case {
        std::string what;     // under the final name
        SystemError refusal;  // of the temporary file
        int error;
    };
    const std::vector<Case> cases{
        {"file", SystemError::AccessDenied, 70}, {"file", SystemError::NotPermitted, 70},
        {"file", SystemError::NoSpace, 61},      {"hard link", SystemError::AccessDenied, 70},
        {"link", SystemError::AccessDenied, 70}, {"nothing", SystemError::AccessDenied, 70},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what + " " + std::to_string(static_cast<int>(c.refusal)));
        TempDir here;
        real.here = here.path.string();
        system.clearFaults();
        system.calls.clear();
        system.fail(FileOperation::CreateTemporary, c.refusal);
        const fs::path name = here.path / "VOICE_1.O01";
        const fs::path other = outside.path / ("OTHER" + std::to_string(&c - cases.data()));
        writeFile(other, "other bytes");
        if (c.what == "file") writeFile(name, "old group, longer than the new one");
        if (c.what == "hard link") fs::create_hard_link(other, name);
        if (c.what == "link") fs::create_symlink(other, name);
        NumberedError raised{ErrorNumber{}, {}};
        try {
            openOutputFile(files, "VOICE_1.O01", 2);
            writeBytes(files, 2, "new group");
            closeChannels(files, {2});
        } catch (const NumberedError& error) {
            raised = error;
        }
        EXPECT_EQ(static_cast<int>(raised.number), c.error);
        EXPECT_EQ(raised.about, c.error == 70 ? here.path.string() + " may not be written" : "VOICE_1.O01");
        EXPECT_EQ(readFile(other), "other bytes");
        if (c.what == "file") {
            EXPECT_EQ(readFile(name), "old group, longer than the new one");
        }
        if (c.what == "nothing") {
            EXPECT_FALSE(fs::exists(fs::symlink_status(name)));
        }
        EXPECT_TRUE(system.callsOf(FileOperation::Write).empty());
        EXPECT_TRUE(system.callsOf(FileOperation::Truncate).empty());
        // The only opening for writing was the test of the file's protection,
        // of the entry itself.
        for (const FileCall& call : system.callsOf(FileOperation::Open)) EXPECT_EQ(call.access, OpenAccess::ReadOnly);
        for (const FileCall& call : system.callsOf(FileOperation::OpenEntryWriteOnly))
            EXPECT_EQ(call.name, name.string());
        EXPECT_TRUE(channelIsFree(2));
    }
}

// The folder's owner swaps the name for a link between the lookup and the
// opening: what the link points to is never opened, let alone written.
TEST_F(OutputFileTest, ANameSwappedForALinkAfterTheLookupIsReplacedAsALink) {
    struct Case {
        std::string swappedTo;  // what the link points to
        bool folderRefuses;     // the temporary file
        int error;
    };
    const std::vector<Case> cases{
        {"file", true, 70}, {"file", false, 0}, {"fifo", false, 0}, {"fifo", true, 70},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.swappedTo + (c.folderRefuses ? ", the folder refuses" : ""));
        TempDir here;
        TempDir away;
        real.here = here.path.string();
        system.clearFaults();
        if (c.folderRefuses) system.fail(FileOperation::CreateTemporary, SystemError::AccessDenied);
        const fs::path name = here.path / "VOICE_1.O01";
        const fs::path victim = away.path / "VICTIM";
        if (c.swappedTo == "file") writeFile(victim, "the victim's bytes");
        if (c.swappedTo == "fifo") {
            ASSERT_EQ(::mkfifo(victim.c_str(), 0644), 0);
        }
        writeFile(name, "old group");
        system.beforeCall = [&](const FileCall& call) {
            if (call.operation != FileOperation::OpenEntryWriteOnly || call.name != name.string()) return;
            fs::remove(name);
            fs::create_symlink(victim, name);
        };
        EXPECT_EQ(writeOutputFile("VOICE_1.O01", "new group"), c.error);
        system.beforeCall = nullptr;
        if (c.swappedTo == "file") {
            EXPECT_EQ(readFile(victim), "the victim's bytes");
        }
        EXPECT_EQ(fs::status(victim).type(), c.swappedTo == "file" ? fs::file_type::regular : fs::file_type::fifo);
        if (c.error == 0) {
            // (Read only as a file: a link to the FIFO would hold the test.)
            ASSERT_TRUE(fs::is_regular_file(fs::symlink_status(name)));
            EXPECT_EQ(readFile(name), "new group");
        } else {
            EXPECT_TRUE(fs::is_symlink(fs::symlink_status(name)));
        }
        for (const auto& entry : fs::directory_iterator(here.path))
            EXPECT_NE(entry.path().filename().string().front(), '.') << entry.path();
    }
}

// A new name is checked for another spelling against what the listing before
// it read (every entry, whatever the listing's pattern shows), never by
// reading the folder again: a file made after the listing is not seen.
TEST_F(OutputFileTest, AnotherSpellingIsFoundAmongTheEntriesTheListingRead) {
    struct Case {
        bool beforeListing;       // the case variant is there when the listing reads the folder
        std::string variantHolds;  // afterwards
        bool upperCaseMade;       // the new file made under the upper-case name beside it
    };
    const std::vector<Case> cases = {{true, "new", false}, {false, "old", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.beforeListing);
        for (const auto& entry : fs::directory_iterator(folder.path)) fs::remove(entry.path());
        writeFile(at("SETUP.S01"), "");
        if (c.beforeListing) writeFile(at("Grand_Pn.o01"), "old");
        std::string here;
        ASSERT_EQ(system.currentDirectory(0, here), SystemError::None);
        EXPECT_EQ(matchingEntries(system, here, "*.S??", &files.listed).size(), 1u);
        if (!c.beforeListing) writeFile(at("Grand_Pn.o01"), "old");
        system.calls.clear();
        EXPECT_EQ(writeOutputFile("GRAND_PN.O01", "new"), 0);
        EXPECT_TRUE(system.callsOf(FileOperation::ReadFolder).empty());
        EXPECT_EQ(readFile(at("Grand_Pn.o01")), c.variantHolds);
        EXPECT_EQ(fs::exists(fs::symlink_status(at("GRAND_PN.O01"))), c.upperCaseMade);
    }
}
