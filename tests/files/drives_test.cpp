// Drives and the Windows file seam over the real system (run under wine on
// Linux, where C: is the wine prefix's drive and Z: the Linux root): each drive
// keeps its own current directory, a missing drive is "Device unavailable",
// device names are refused, and the safe replace's temporary file is hidden
// until it takes the final name.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console.h"
#include "console/host.h"
#include "console/listing.h"
#include "file_fixture.h"
#include "files/channels.h"
#include "files/names.h"
#include "files/safe_replace.h"
#include "files/system.h"
#include "support/memory_host.h"
#include "support/program_run.h"

namespace {

// Checks how names, listings, free space and file replacement behave on real Windows drives,
// calling the file system directly and also through channels and the console listing. The drive
// helpers pick letters from the live drive mask, so some checks are skipped where there is no
// second fixed drive. The fixture stands the process in a temporary folder on C:, and that current
// directory, like the "=C:" environment variable, belongs to the whole process and has to be put
// back after a test. The replacement tests follow one order: create the temporary file, write,
// then finish and rename it over the target. The last test runs the program itself and looks at
// its output.
std::wstring wide(const std::string& text) { return std::filesystem::path(text).wstring(); }

// A drive letter that no drive has, 0 when every letter is taken.
char missingDrive() {
    // Bit 0 of the mask is A:, bit 1 is B: and so on, so Q: is tested with bit 16.
    DWORD drives = GetLogicalDrives();
    // Only Q down to D are tried, so 0 means that these letters are taken; A, B and C are not
    // looked at.
    for (char letter = 'Q'; letter >= 'D'; --letter)
        if (!(drives & (1u << (letter - 'A')))) return letter;
    return 0;
}

// A drive other than C: to stand on, 0 when there is none.
char otherDrive() {
    DWORD drives = GetLogicalDrives();
    for (char letter = 'Z'; letter > 'C'; --letter) {
        // GetDriveTypeW takes a root path with its trailing backslash. Only fixed drives count, so
        // a removable, optical or network drive is passed over even when its bit is set.
        const wchar_t root[] = {static_cast<wchar_t>(letter), L':', L'\\', L'\0'};
        if ((drives & (1u << (letter - 'A'))) && GetDriveTypeW(root) == DRIVE_FIXED) return letter;
    }
    return 0;
}

// The real seam, a folder on C:, and the process's directories put back after.
// (The fixture's folder, but the platform's own current directories.)
class DriveTest : public FileTest {
protected:
    // Member initialisers run before SetUp, so this is the directory from before the test moved
    // into its folder.
    std::filesystem::path previous = std::filesystem::current_path();
    std::string here = folder.path.string();

    void SetUp() override {
        real.here.clear();
        // The tests build paths and the "=C:" variable on this drive letter. A failure here ends
        // SetUp before the process changes directory, and the test body does not run.
        ASSERT_EQ(here.substr(0, 3), "C:\\") << "the temporary folder is expected on C:";
        std::filesystem::current_path(folder.path);
    }
    void TearDown() override {
        FileTest::TearDown();
        // Windows does not remove a directory that is a process's current one, so the process
        // steps out before the fixture's members are destroyed.
        std::filesystem::current_path(previous);
        // A null value deletes the variable; left in place, it would point later tests in this
        // process at this test's folder.
        SetEnvironmentVariableW(L"=C:", nullptr);
    }
    std::string currentOf(char drive) {
        std::string path;
        // EXPECT rather than ASSERT, because ASSERT returns without a value and this method
        // returns a string.
        EXPECT_EQ(system.currentDirectory(drive, path), SystemError::None) << drive;
        return path;
    }
};

TEST_F(DriveTest, EachDriveKeepsItsOwnCurrentDirectory) {
    // Drive 0 asks for the current drive, and a letter is taken in either case.
    EXPECT_EQ(currentOf(0), here);
    EXPECT_EQ(currentOf('C'), here);
    EXPECT_EQ(currentOf('c'), here);
    // A drive with no backslash after it is relative to that drive's own directory. The name typed
    // comes out in capitals while the directory keeps its spelling.
    EXPECT_EQ(resolveName(system, "c:setup.s01", false).path, here + "\\SETUP.S01");

    char other = otherDrive();
    // The checks above have already run by now; only the part that needs two drives is skipped.
    if (other == 0) GTEST_SKIP() << "no second drive";
    const std::string otherRoot = std::string(1, other) + ":\\";
    // Standing on the other drive; C: keeps its directory as the command
    // prompt records it.
    std::filesystem::current_path(otherRoot);
    // Windows keeps the directory of a drive that is not current in a hidden environment variable
    // named after the drive, here "=C:".
    SetEnvironmentVariableW(L"=C:", wide(here).c_str());
    EXPECT_EQ(currentOf(0), otherRoot);
    EXPECT_EQ(currentOf(other), otherRoot);
    EXPECT_EQ(currentOf('C'), here);
    EXPECT_EQ(resolveName(system, "setup.s01", false).path, otherRoot + "SETUP.S01");
    EXPECT_EQ(resolveName(system, "C:setup.s01", false).path, here + "\\SETUP.S01");
    // A rooted path ignores the drive's current directory; without a letter, as in the next check,
    // it takes only the current drive.
    EXPECT_EQ(resolveName(system, "C:\\x\\setup.s01", false).path, "C:\\X\\SETUP.S01");
    EXPECT_EQ(resolveName(system, "\\setup.s01", false).path, otherRoot + "SETUP.S01");

    // A file on C: opened by its drive while another drive is current.
    writeFile(folder.path / "SETUP.S01", "S");
    // errorOf gives 0 when no numbered error is raised.
    EXPECT_EQ(errorOf([&] { openRecordFile(files, "c:setup.s01", 1, 1, RecordAccess::Read); }), 0);
}

TEST_F(DriveTest, TheListingShowsTheNamedDrivesDirectoryAndItsFreeSpace) {
    writeFile(folder.path / "SETUP.S01", "S");
    char other = otherDrive();
    // With a second drive the process stands there, so the listing has to follow the "c:" in the
    // pattern. Without one the test still runs, from C: itself.
    if (other != 0) {
        std::filesystem::current_path(std::string(1, other) + ":\\");
        SetEnvironmentVariableW(L"=C:", wide(here).c_str());
    }
    std::string out;
    attachConsole(memoryHost("", &out));
    listDirectory(files, "c:*.s??");
    // The text is compared only after a flush, so that nothing still held by the console is
    // missed.
    flushConsole();
    // Other tests write to the same drive meanwhile: the figure by its form.
    EXPECT_EQ(maskFreeSpace(out), here + "\nSETUP   .S01      \n N Bytes free\n");
}

TEST_F(DriveTest, FreeSpaceIsTheDrives) {
    char other = otherDrive();
    if (other == 0) GTEST_SKIP() << "no second drive";
    // Starts at -1 so that a call which reports success without setting the figure fails the check
    // below.
    std::int64_t atRoot = -1;
    const std::string root = std::string(1, other) + ":\\";
    ASSERT_EQ(system.freeSpace(root, atRoot), SystemError::None);
    EXPECT_GT(atRoot, 0);
    char missing = missingDrive();
    ASSERT_NE(missing, 0);
    std::int64_t none = -1;
    // Only a failure is asked for here, not a particular error.
    EXPECT_NE(system.freeSpace(std::string(1, missing) + ":\\", none), SystemError::None);
}

TEST_F(DriveTest, AMissingDriveIsDeviceUnavailable) {
    char missing = missingDrive();
    ASSERT_NE(missing, 0);
    const std::string drive = std::string(1, missing) + ":";
    std::string path;
    EXPECT_EQ(system.currentDirectory(missing, path), SystemError::NoDrive);
    // The name relative to the drive and the rooted one in the next check must both give 68,
    // whether or not a current directory is needed.
    EXPECT_EQ(errorOf([&] { resolveName(system, drive + "SETUP.S01", false); }), 68);
    EXPECT_EQ(errorOf([&] { openRecordFile(files, drive + "\\SETUP.S01", 1, 1, RecordAccess::Read); }), 68);
    EXPECT_EQ(errorOf([&] { openOutputFile(files, drive + "VOICE.O01", 2); }), 68);
    std::string out;
    attachConsole(memoryHost("", &out));
    EXPECT_EQ(errorOf([&] { listDirectory(files, drive + "*.s??"); }), 68);
    flushConsole();
    // The error has to come before the directory line is printed, so not even a heading may
    // appear.
    EXPECT_EQ(out, "");
}

TEST_F(DriveTest, DeviceNamesAreRefusedLikeAnythingThatIsNoFile) {
    // Letter case, an extension and a folder in front make no difference; "sub" is never created,
    // yet the answer is still 75.
    for (std::string name : {"CON", "nul.s01", "Aux", "PRN.O01", "COM1", "lpt9.txt", "sub\\CON.V01"}) {
        EXPECT_EQ(errorOf([&] { openRecordFile(files, name, 1, 1, RecordAccess::Read); }), 75) << name;
        EXPECT_EQ(errorOf([&] { openOutputFile(files, name, 2); }), 75) << name;
        // A refused opening must leave its channel free, as the next name uses the same two
        // numbers.
        EXPECT_TRUE(channelIsFree(1));
        EXPECT_TRUE(channelIsFree(2));
    }
    // Names that only look like one are files.
    for (std::string name : {"CONS.S01", "COM10", "LPT0", "NULL.O01"}) {
        EXPECT_EQ(errorOf([&] { openOutputFile(files, name, 2); }), 0) << name;
        closeChannels(files, {2});
    }
}

unsigned attributesOf(FileSystem& system, const std::string& folder, const std::string& name) {
    // Stands for "no such entry". It has all bits set, so a masked result cannot show that a name
    // is absent; compare the whole value for that.
    unsigned found = ~0u;
    system.readFolder(folder, [&](const FolderEntry& entry) {
        if (entry.name == name) found = entry.attributes;
        return true;
    });
    return found;
}

TEST_F(DriveTest, TheTemporaryFileIsHiddenAndTheReplacedFileIsNot) {
    const std::string target = here + "\\VOICE.O01";
    const std::string other = here + "\\OTHER.O01";
    struct Case {
        bool existing;
        DWORD oldAttributes;
        // Compared after masking with hidden and system, so other attributes such as archive do
        // not matter.
        unsigned expected;
        bool secondName = false;  // the old file has another name too
    };
    for (Case c : {Case{false, 0, 0u}, Case{true, FILE_ATTRIBUTE_NORMAL, 0u},
                   Case{true, FILE_ATTRIBUTE_SYSTEM, attributeSystem},
                   Case{true, FILE_ATTRIBUTE_SYSTEM, attributeSystem, true}}) {
        // The system attribute is 4, so the last two cases would both read "4" without the added
        // words.
        SCOPED_TRACE(std::to_string(c.oldAttributes) + (c.secondName ? ", a second name" : ""));
        std::filesystem::remove(target);
        std::filesystem::remove(other);
        if (c.existing) {
            writeFile(target, "old");
            SetFileAttributesW(wide(target).c_str(), c.oldAttributes);
        }
        if (c.secondName) {
            // Both names now lead to one file with one set of attributes. The replacement must
            // give the target name a new file and leave the old contents under the other name.
            ASSERT_TRUE(CreateHardLinkW(wide(other).c_str(), wide(target).c_str(), nullptr));
        }
        FileHandle handle = -1;
        std::string temporary;
        ASSERT_EQ(system.createTemporary(here, handle, temporary), SystemError::None);
        std::string name = temporary.substr(temporary.find_last_of('\\') + 1);
        EXPECT_EQ(attributesOf(system, here, name) & attributeHidden, attributeHidden);
        ASSERT_EQ(system.write(handle, "new", 3), SystemError::None);
        ASSERT_EQ(system.flush(handle), SystemError::None);
        // Takes the handle while it is still open, so it comes before close, and the rename
        // follows once the file is closed.
        ASSERT_EQ(system.finishTemporary(handle, target, temporary), SystemError::None);
        ASSERT_EQ(system.close(handle), SystemError::None);
        ASSERT_EQ(system.replace(temporary, target), SystemError::None);
        EXPECT_EQ(readFile(target), "new");
        // The hidden attribute must be gone, while a system attribute comes over from the old
        // file: 4 before gives 4 after, and no old file gives 0.
        EXPECT_EQ(attributesOf(system, here, "VOICE.O01") & (attributeHidden | attributeSystem), c.expected);
        EXPECT_EQ(attributesOf(system, here, name), ~0u) << "the temporary name is gone";
        if (c.secondName) {
            EXPECT_EQ(readFile(other), "old");
            // After the replacement this name is a different file from the target and still has
            // the old attributes, so each is reset by itself.
            SetFileAttributesW(wide(other).c_str(), FILE_ATTRIBUTE_NORMAL);
        }
        SetFileAttributesW(wide(target).c_str(), FILE_ATTRIBUTE_NORMAL);
    }
}

// The attributes come after the move: a read-only file that another program
// holds open is not replaced, and the temporary file, never made read-only,
// is removed; one that nobody holds is replaced and read-only again.
TEST_F(DriveTest, AReadOnlyFileHeldOpenElsewhereIsKeptAndNoTemporaryFileStays) {
    const std::string target = here + "\\VOICE.O01";
    for (const bool held : {true, false}) {
        SCOPED_TRACE(held ? "held open" : "not held");
        // In the second round the file is still read-only from the first and could not be
        // rewritten. In the first round it does not exist yet, and the failed call is ignored.
        SetFileAttributesW(wide(target).c_str(), FILE_ATTRIBUTE_NORMAL);
        writeFile(target, "old");
        ASSERT_TRUE(SetFileAttributesW(wide(target).c_str(), FILE_ATTRIBUTE_READONLY));
        // Another program's handle, which lets nobody rename or remove the file.
        HANDLE other = held ? CreateFileW(wide(target).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                          nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)
                            : INVALID_HANDLE_VALUE;
        if (held) {
            ASSERT_NE(other, INVALID_HANDLE_VALUE);
        }
        Replacement replacement;
        // The folder and the final path are filled in first; startReplacement supplies the handle
        // written to below.
        replacement.folder = here;
        replacement.finalPath = target;
        ASSERT_EQ(startReplacement(system, replacement), SystemError::None);
        ASSERT_EQ(system.write(replacement.handle, "new", 3), SystemError::None);
        // Starts as a step other than the expected one, so the check for Replacing shows that the
        // call set it.
        ReplaceStep failed = ReplaceStep::Flushing;
        const SystemError error = completeReplacement(system, replacement, failed);
        if (held) {
            EXPECT_NE(error, SystemError::None);
            EXPECT_EQ(failed, ReplaceStep::Replacing);
            // The temporary file is cleared away while the other handle is still open, so this
            // cannot depend on the target being released.
            abandonReplacement(system, replacement);
            CloseHandle(other);
        } else {
            EXPECT_EQ(error, SystemError::None);
        }
        EXPECT_EQ(readFile(target), held ? "old" : "new");
        // Holds in both rounds: the kept file never lost the attribute, and the new one was given
        // it after the move.
        EXPECT_EQ(attributesOf(system, here, "VOICE.O01") & attributeReadOnly, attributeReadOnly);
        std::vector<std::string> names;
        system.readFolder(here, [&](const FolderEntry& entry) {
            if (entry.name != "." && entry.name != "..") names.emplace_back(entry.name);
            return true;
        });
        EXPECT_EQ(names, std::vector<std::string>{"VOICE.O01"});
    }
    // Windows refuses to delete a read-only file, which would keep the temporary folder from being
    // removed.
    SetFileAttributesW(wide(target).c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST_F(DriveTest, ReadsAtAnOffsetLeaveTheWritePositionAlone) {
    FileHandle handle = -1;
    ASSERT_EQ(system.createExclusive(here + "\\DATA.BIN", handle), SystemError::None);
    ASSERT_EQ(system.write(handle, "abc", 3), SystemError::None);
    char buffer[8] = {};
    std::size_t got = 0;
    // Two bytes from offset 1 of "abc" are "bc".
    ASSERT_EQ(system.readAt(handle, buffer, 2, 1, got), SystemError::None);
    EXPECT_EQ(std::string(buffer, got), "bc");
    ASSERT_EQ(system.write(handle, "def", 3), SystemError::None);
    // The file is now six bytes long, so offset 6 is exactly its end: the read succeeds with a
    // count of 0 and is no error.
    ASSERT_EQ(system.readAt(handle, buffer, 8, 6, got), SystemError::None);
    EXPECT_EQ(got, 0u) << "nothing beyond the end";
    system.close(handle);
    EXPECT_EQ(readFile(folder.path / "DATA.BIN"), "abcdef");
    // Names differing only in case are the same file here, so exclusive creation finds DATA.BIN.
    EXPECT_EQ(system.createExclusive(here + "\\data.bin", handle), SystemError::Exists);
}

TEST(DriveProgram, TheDirectoryLineIsTheNativePath) {
    TempDir folder;
    writeFile(folder.path / "SETUP.S01", "");
    ProgramRun run = runProgram(folder.path, "k");
    // The leading line break makes the path start its line, and the expected text stops before the
    // free space, which varies from run to run.
    EXPECT_NE(run.output.find("\n" + folder.path.string() + "\nSETUP   .S01      \n "), std::string::npos)
        << run.output;
}

}  // namespace
