// The POSIX file table itself: what it reports of names, folders and open
// handles, and how it turns the system's failures into the seam's codes.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <set>
#include <string>

#include "files/system_posix.h"
#include "support/program_run.h"

namespace {

namespace fs = std::filesystem;

// Exercises PosixFileSystem on real files in a temporary folder that each test gets anew. The
// tests set the scene with std::filesystem or plain POSIX calls, call the table, and mostly check
// the outcome by those same independent means. Several of them turn on whether a call acts on a
// link itself or on what it points to. The last test walks a whole replacement in the order the
// table needs: createTemporary, write, flush, finishTemporary, close, replace, flushFolder.
class SystemTest : public ::testing::Test {
protected:
    TempDir folder;
    PosixFileSystem system;
    std::string here() const { return folder.path.string(); }
};

}  // namespace

TEST_F(SystemTest, LookupReportsTheEntryItselfWithoutFollowingLinks) {
    writeFile(folder.path / "FILE", "x");
    // A second name for the same file, which is why FILE is expected with a link count of 2. SUB
    // also counts 2: its entry in the parent and its own "." entry.
    fs::create_hard_link(folder.path / "FILE", folder.path / "SECOND");
    fs::create_directory(folder.path / "SUB");
    fs::create_symlink("FILE", folder.path / "LINK");
    fs::create_symlink("NOWHERE", folder.path / "DANGLING");
    ASSERT_EQ(::mkfifo((folder.path / "PIPE").c_str(), 0644), 0);
    struct Case {
        std::string name;
        SystemError error;
        FileKind kind;
        std::uint32_t links;
    };
    // "file" shows that the lookup distinguishes case, and the empty name must not be taken for
    // the folder itself. In the NotFound rows the kind and count are only placeholders, as the
    // loop goes on before comparing them.
    for (const Case& c : {Case{"FILE", SystemError::None, FileKind::Regular, 2},
                          Case{"SUB", SystemError::None, FileKind::Folder, 2},
                          Case{"LINK", SystemError::None, FileKind::Link, 1},
                          Case{"DANGLING", SystemError::None, FileKind::Link, 1},
                          Case{"PIPE", SystemError::None, FileKind::Other, 1},
                          Case{"file", SystemError::NotFound, FileKind::Missing, 1},
                          Case{"", SystemError::NotFound, FileKind::Missing, 1}}) {
        FoundEntry found;
        EXPECT_EQ(system.lookup(here(), c.name, found), c.error) << c.name;
        if (c.error != SystemError::None) continue;
        EXPECT_EQ(found.name, c.name);
        EXPECT_EQ(found.kind, c.kind) << c.name;
        EXPECT_EQ(found.linkCount, c.links) << c.name;
    }
    FoundEntry found;
    // A regular file given as the folder is told apart from a name that is merely absent.
    EXPECT_EQ(system.lookup(here() + "/FILE", "X", found), SystemError::NotAFolder);
}

TEST_F(SystemTest, AFolderIsReadEntryByEntryWithTheDirectoryAttributeAlone) {
    writeFile(folder.path / "FILE", "");
    fs::create_directory(folder.path / "SUB");
    fs::create_directory_symlink(folder.path / "SUB", folder.path / "TOSUB");
    fs::create_symlink("FILE", folder.path / "TOFILE");
    std::set<std::string> seen;
    EXPECT_EQ(system.readFolder(here(),
                                [&](const FolderEntry& entry) {
                                    // Collected into a set because a directory has no dependable
                                    // order. Unlike lookup, this call looks through links: TOSUB
                                    // carries the directory attribute of its target, while TOFILE
                                    // carries 0.
                                    seen.insert(std::string(entry.name) + "=" + std::to_string(entry.attributes));
                                    return true;
                                }),
              SystemError::None);
    const std::string folderAttributes = std::to_string(attributeDirectory);
    EXPECT_EQ(seen, (std::set<std::string>{".=" + folderAttributes, "..=" + folderAttributes, "FILE=0",
                                           "SUB=" + folderAttributes, "TOSUB=" + folderAttributes, "TOFILE=0"}));
    int calls = 0;
    // The callback returns true on the first call (1 < 2) and false on the second, so the walk
    // ends after 2 of the entries. Stopping early is still reported as None.
    EXPECT_EQ(system.readFolder(here(), [&](const FolderEntry&) { return ++calls < 2; }), SystemError::None);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(system.readFolder(here() + "/NOSUCH", [](const FolderEntry&) { return true; }), SystemError::NotFound);
    EXPECT_EQ(system.readFolder(here() + "/FILE", [](const FolderEntry&) { return true; }), SystemError::NotAFolder);
}

TEST_F(SystemTest, CreationIsExclusiveAndTemporaryFilesAreHiddenAndDistinct) {
    FileHandle handle = -1;
    ASSERT_EQ(system.createExclusive(here() + "/NEW", handle), SystemError::None);
    EXPECT_EQ(system.close(handle), SystemError::None);
    EXPECT_EQ(system.createExclusive(here() + "/NEW", handle), SystemError::Exists);
    fs::create_symlink("NOWHERE", folder.path / "DANGLING");
    // The link's target is absent, yet the name is taken, so exclusive creation must refuse it.
    // The next check shows that it did not create the target through the link.
    EXPECT_EQ(system.createExclusive(here() + "/DANGLING", handle), SystemError::Exists);
    EXPECT_FALSE(fs::exists(folder.path / "NOWHERE"));

    // For the owner alone while it is filled; unnamed where the file system
    // makes such files, and named when finished, by a dot-name that holds
    // the process number.
    std::set<std::string> names;
    // Each file is removed at the end of its round, so the names must differ by themselves and not
    // because an earlier one is still in the way.
    for (int i = 0; i < 3; ++i) {
        std::string path;
        ASSERT_EQ(system.createTemporary(here(), handle, path), SystemError::None);
        struct stat made {};
        // Asked through the handle, since the file may have no path yet. The mask 07777 also takes
        // in the set-ID and sticky bits, which must be clear.
        ASSERT_EQ(::fstat(handle, &made), 0);
        EXPECT_EQ(made.st_mode & 07777, 0600u);
        if (path.empty()) {
            EXPECT_EQ(folderEntries(folder.path), (std::vector<std::string>{"DANGLING", "NEW"}));
        }
        // Needs the handle still open, and fills in path when the file had no name until now. The
        // name must lie in the same folder, because a rename cannot cross file systems.
        ASSERT_EQ(system.finishTemporary(handle, here() + "/NEW", path), SystemError::None);
        system.close(handle);
        EXPECT_EQ(fs::path(path).parent_path(), folder.path);
        EXPECT_EQ(fs::path(path).filename().string().rfind(".tx2velkara-" + std::to_string(::getpid()) + "-", 0), 0u)
            << path;
        names.insert(path);
        fs::remove(path);
    }
    EXPECT_EQ(names.size(), 3u);
    std::string path;
    EXPECT_EQ(system.createTemporary(here() + "/NOSUCH", handle, path), SystemError::NotFound);
}

// The one opening for writing of a name that a lookup saw: the entry itself,
// never what a link there points to.
TEST_F(SystemTest, AnEntryOpenedForWritingIsNeverReachedThroughALink) {
    TempDir away;
    writeFile(folder.path / "FILE", "old");
    writeFile(away.path / "VICTIM", "the victim's");
    ASSERT_EQ(::mkfifo((away.path / "FIFO").c_str(), 0644), 0);
    fs::create_symlink(away.path / "VICTIM", folder.path / "TO_FILE");
    fs::create_symlink(away.path / "FIFO", folder.path / "TO_FIFO");
    fs::create_symlink(away.path / "NOWHERE", folder.path / "DANGLING");
    // Each link would do a different harm if followed: the victim could be written, opening the
    // FIFO for writing could wait for a reader, and the dangling one could bring its target into
    // being.
    for (const char* link : {"TO_FILE", "TO_FIFO", "DANGLING"}) {
        FileHandle handle = -1;
        EXPECT_EQ(system.openEntryWriteOnly(here() + "/" + link, handle), SystemError::LinkLoop) << link;
    }
    EXPECT_FALSE(fs::exists(away.path / "NOWHERE"));
    EXPECT_EQ(readFile(away.path / "VICTIM"), "the victim's");
    FileHandle handle = -1;
    // The ordinary case: a regular file is opened through its own entry. A missing name, tried
    // last, is reported and not created.
    ASSERT_EQ(system.openEntryWriteOnly(here() + "/FILE", handle), SystemError::None);
    FileStatus status;
    EXPECT_EQ(system.status(handle, status), SystemError::None);
    EXPECT_EQ(status.kind, FileKind::Regular);
    EXPECT_EQ(system.close(handle), SystemError::None);
    EXPECT_EQ(readFile(folder.path / "FILE"), "old");  // opened, never cut
    EXPECT_EQ(system.openEntryWriteOnly(here() + "/MISSING", handle), SystemError::NotFound);
}

TEST_F(SystemTest, OnlyTheCurrentDriveExists) {
    std::string path;
    EXPECT_EQ(system.currentDirectory(0, path), SystemError::None);
    EXPECT_EQ(path, fs::current_path().string());
    // POSIX has no drive letters, so a letter is refused while 0, the current drive, gives the
    // working directory.
    EXPECT_EQ(system.currentDirectory('A', path), SystemError::NoDrive);
    EXPECT_EQ(system.separator(), '/');
}

TEST_F(SystemTest, AFileSizeLimitEndsAWriteWithTooLargeAfterWhatFitted) {
    const std::string path = here() + "/BIG";
    pid_t child = fork();
    ASSERT_GE(child, 0);
    // The child ignores SIGXFSZ because its default action would kill the process before write
    // could report anything. It leaves by _exit, which skips exit handlers and does not print
    // again the output buffers copied from the parent.
    if (child == 0) {
        // In a child process, so the limit binds nothing else.
        signal(SIGXFSZ, SIG_IGN);
        // Of the 1300 bytes the system accepts 1000 and returns a short count; the attempt at the
        // other 300 then fails, and that failure must surface as TooLarge.
        rlimit limit{1000, 1000};
        setrlimit(RLIMIT_FSIZE, &limit);
        PosixFileSystem table;
        FileHandle handle = -1;
        // Exit status 2 means the file could not be created, 1 that write returned another code, 0
        // that it behaved as expected.
        if (table.createExclusive(path, handle) != SystemError::None) _exit(2);
        std::string bytes(1300, 'b');
        _exit(table.write(handle, bytes.data(), bytes.size()) == SystemError::TooLarge ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // Checked first because the exit status means nothing if a signal ended the child.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(fs::file_size(path), 1000u);  // the short write went out, and the rest was refused
}

// A regular file passes on its bits (without set-user-ID, set-group-ID and
// sticky) and, as root, its owner, whatever its number of names; a link only
// its entry. The other name keeps the old file.
TEST_F(SystemTest, ReplacingPassesARegularFilesBitsAndOwnerWhateverItsNames) {
    const std::string to = here() + "/TARGET";
    // Only root may give files to another user, so the ownership checks run only then; the
    // permission checks run for everyone.
    const bool root = ::geteuid() == 0;
    const uid_t someone = 65534;  // nobody
    for (const std::string what : {"file", "hard link", "link"}) {
        SCOPED_TRACE(what);
        // Clears the previous round's result, since creating a hard link or a symbolic link fails
        // on a name that exists.
        fs::remove(to);
        writeFile(folder.path / "OTHER", "other");
        if (what == "file") writeFile(to, "old");
        if (what == "hard link") fs::create_hard_link(folder.path / "OTHER", to);
        if (what == "link") fs::create_symlink("OTHER", to);
        // In the "hard link" round this also sets TARGET, being the same file. In the "link" round
        // it gives the pointed-to file bits that must not reach the new one.
        fs::permissions(folder.path / "OTHER", fs::perms(0604));
        if (root) {
            ASSERT_EQ(::chown((folder.path / "OTHER").c_str(), someone, someone), 0);
        }
        if (what == "file") {
            if (root) {
                ASSERT_EQ(::chown(to.c_str(), someone, someone), 0);
            }
            // 07640 is 0640 plus the set-user-ID, set-group-ID and sticky bits, of which only 0640
            // may survive. It comes after chown, which can clear the set-ID bits.
            ASSERT_EQ(::chmod(to.c_str(), 07640), 0);
        }
        FileHandle handle = -1;
        std::string from;
        ASSERT_EQ(system.createTemporary(here(), handle, from), SystemError::None);
        system.write(handle, "new", 3);
        system.flush(handle);
        // Must run while the old TARGET still stands, as its bits and owner are taken from there.
        // It also leaves in from the name that replace needs.
        ASSERT_EQ(system.finishTemporary(handle, to, from), SystemError::None);
        system.close(handle);
        struct stat fresh {};
        // Taken before the rename to record who owns the new file; in the "link" round that owner
        // has to stay.
        ASSERT_EQ(::lstat(from.c_str(), &fresh), 0);
        EXPECT_EQ(system.replace(from, to), SystemError::None);
        EXPECT_EQ(system.flushFolder(here()), SystemError::None);
        EXPECT_EQ(readFile(to), "new");
        EXPECT_EQ(readFile(folder.path / "OTHER"), "other");
        struct stat replaced {};
        ASSERT_EQ(::lstat(to.c_str(), &replaced), 0);
        // The mask can only be read by setting it, so it is put back at once on the next line.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        // With a mask of 022 the "link" round expects 0666 & ~022 = 0644, the bits of any newly
        // made file.
        const mode_t kept = what == "file" ? 0640 : what == "hard link" ? 0604 : 0666 & ~mask;
        EXPECT_EQ(replaced.st_mode & 07777, kept);
        // One name only: the temporary name is gone, and TARGET no longer shares a file with
        // OTHER.
        EXPECT_EQ(replaced.st_nlink, 1u);
        if (root) {
            EXPECT_EQ(replaced.st_uid, what == "link" ? fresh.st_uid : someone);
        }
    }
}
