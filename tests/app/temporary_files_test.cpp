// The temporary file of a save, as the whole program makes it, for a group
// file in a folder and for a floppy image alike: for its owner alone until it
// is complete; unnamed where the file system makes such files, so that a kill
// at any system call of the save leaves nothing beside the saved file but in
// the moment between naming it and moving it; and what the user set on the
// old file (its `user.` attributes, its ACL) handed on to the new one, or the
// save refused.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "support/disk_tools.h"
#include "support/program_run.h"

namespace {

namespace fs = std::filesystem;

const std::string oneConversion = "k\n1\n\n0\ny\n";
const std::string oldGroupFile = "the old group file";
constexpr mode_t oldBits = 0640;

// A run of the program that saves one file: GRAND_PN.O01 in the folder
// "disk", or the image "disk/demo.img" holding the demo files, each there
// already with its own bits.
struct Save {
    TempDir work;
    bool image = false;
    fs::path folder;
    fs::path target;
    std::string before;  // the target's bytes before the run

    explicit Save(bool onImage) : image(onImage), folder(work.path / "disk") {
        fs::create_directory(folder);
        TempDir demo;
        const std::string command =
            std::string(TX2VELKARA_DEMO_GENERATOR) + " " + quoted(demo.path.string()) + " >/dev/null";
        EXPECT_EQ(std::system(command.c_str()), 0);
        if (image) {
            target = folder / "demo.img";
            formatFloppy(target, 360);
            for (const char* name : {"DEMO.O01", "SETUP.S01", "SETUP.V01"})
                copyIntoImage(target, name, readFile(demo.path / name));
            copyIntoImage(target, "GRAND_PN.O01", oldGroupFile);
        } else {
            for (const char* name : {"DEMO.O01", "SETUP.S01", "SETUP.V01"})
                fs::copy_file(demo.path / name, folder / name);
            target = folder / "GRAND_PN.O01";
            writeFile(target, oldGroupFile);
        }
        before = readFile(target);
        entries = folderEntries(folder);
        restore();
    }

    // The target as it was, and nothing beside it.
    void restore() {
        for (const auto& name : folderEntries(folder))
            if (name.front() == '.') fs::remove(folder / name);
        writeFile(target, before);
        ::chmod(target.c_str(), oldBits);
    }

    // The program, run through `wrapper` (a command and its arguments before
    // the program's own), in the folder or beside the image.
    CommandRun run(std::vector<std::string> wrapper = {}) const {
        const std::string program = TX2VELKARA_BINARY;
        if (wrapper.empty()) {
            return image ? runCommand(program, {"-d", "disk/demo.img"}, work.path, oneConversion)
                         : runCommand(program, {}, folder, oneConversion);
        }
        // A sanitizer's leak check cannot run under strace.
        const char* sanitizer = std::getenv("ASAN_OPTIONS");
        wrapper.insert(wrapper.begin(),
                       "ASAN_OPTIONS=" + std::string(sanitizer != nullptr ? sanitizer : "") + ":detect_leaks=0");
        const std::string first = "/usr/bin/env";
        wrapper.push_back(program);
        if (image) {
            wrapper.push_back("-d");
            wrapper.push_back("disk/demo.img");
        }
        return runCommand(first, wrapper, image ? work.path : folder, oneConversion);
    }

    // What stands beside the target: the names the folder did not hold.
    std::vector<std::string> beside() const {
        std::vector<std::string> extra;
        for (const auto& name : folderEntries(folder))
            if (std::find(entries.begin(), entries.end(), name) == entries.end()) extra.push_back(name);
        return extra;
    }

    std::vector<std::string> entries;
};

struct Kind {
    const char* what;
    bool image;
};
const Kind kinds[] = {{"a group file in a folder", false}, {"a floppy image", true}};

bool canTrace() { return runTool("strace -o /dev/null true").exitStatus == 0; }

// The system calls of a run as strace lists them, one a line, without the
// lines of signals and the exit.
std::vector<std::string> tracedCalls(const fs::path& log) {
    std::vector<std::string> calls;
    std::string text = readFile(log);
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        at = end + 1;
        if (!line.empty() && line.rfind("+++", 0) != 0 && line.rfind("---", 0) != 0) calls.push_back(line);
    }
    return calls;
}

std::string callName(const std::string& line) { return line.substr(0, line.find('(')); }

// The first call from `from` on that starts with `start` and holds `text`.
std::size_t findCall(const std::vector<std::string>& calls, const std::string& start, const std::string& text,
                     std::size_t from = 0) {
    for (std::size_t i = from; i < calls.size(); ++i)
        if (calls[i].rfind(start, 0) == 0 && calls[i].find(text) != std::string::npos) return i;
    return calls.size();
}

mode_t bitsOf(const fs::path& file) {
    struct stat info {};
    return ::lstat(file.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// The wrapper that makes the run's /proc unreachable (a private mount
// namespace with an empty file system over it): no unnamed file can then be
// named, and the named temporary file is made instead.
const std::vector<std::string> withoutProc = {"/usr/bin/unshare", "-m", "sh", "-c",
                                              "mount -t tmpfs none /proc && exec \"$@\"", "sh"};

bool canHideProc() {
#if defined(__SANITIZE_ADDRESS__)
    return false;  // the address sanitizer reads the process's maps there
#else
    return ::geteuid() == 0 && runTool("unshare -m sh -c 'mount -t tmpfs none /proc && ! test -e /proc/self'")
                                       .exitStatus == 0;
#endif
}

// Kills the save at each of its system calls in turn (traced once whole
// first, then killed on the way into the call), and checks what is left.
// `namedAt` says which call gives the temporary file its name; before it
// nothing may stand beside the target, after it until the move, only the
// temporary file, with the owner's bits alone until the call `finalBitsAt`
// gives them, and nothing after the move.
void killAtEveryCall(Save& save, const std::vector<std::string>& wrapper, bool unnamed) {
    const fs::path log = save.work.path / "trace.log";
    std::vector<std::string> traced = wrapper;
    traced.insert(traced.end(), {"/usr/bin/strace", "-o", log.string()});
    ASSERT_EQ(save.run(traced).exitStatus, 0);
    const auto calls = tracedCalls(log);
    const std::string folder = "\"" + save.folder.string() + "\"";
    // The save begins where the unnamed file is tried.
    std::size_t start = findCall(calls, "openat(", folder + ", O_RDWR|O_CLOEXEC|O_TMPFILE, 0600");
    if (unnamed) {
        ASSERT_LT(start, calls.size()) << "no unnamed file made";
    }
    const std::string temporary = "\"" + save.folder.string() + "/.tx2velkara-";
    const std::size_t named =
        unnamed ? findCall(calls, "linkat(", temporary, start) : findCall(calls, "openat(", temporary);
    ASSERT_LT(named, calls.size()) << "the temporary file is never named";
    start = std::min(start, named);
    if (!unnamed) {
        EXPECT_NE(calls[named].find("O_EXCL"), std::string::npos) << calls[named];
        EXPECT_NE(calls[named].find(", 0600)"), std::string::npos) << calls[named];
    }
    const std::size_t moved = findCall(calls, "rename(", "\"" + save.target.string() + "\"", named);
    ASSERT_LT(moved, calls.size());
    const std::size_t finalBits = findCall(calls, "fchmod(", "", start);
    ASSERT_LT(finalBits, moved);
    EXPECT_NE(calls[finalBits].find("0640"), std::string::npos) << calls[finalBits];
    // The bits come after the last byte and its flush.
    EXPECT_LT(findCall(calls, "fsync(", "", start), finalBits);
    if (unnamed) {
        EXPECT_LT(finalBits, named);
    }

    // The folder's own flush after the move is the save's last call.
    for (std::size_t kill = start; kill <= moved + 3 && kill < calls.size(); ++kill) {
        const std::string name = callName(calls[kill]);
        int when = 0;
        for (std::size_t i = 0; i <= kill; ++i) when += callName(calls[i]) == name ? 1 : 0;
        SCOPED_TRACE("killed on the way into " + calls[kill].substr(0, 100));
        save.restore();
        std::vector<std::string> killing = wrapper;
        killing.insert(killing.end(), {"/usr/bin/strace", "-o", log.string(), "-e", "trace=" + name, "-e",
                                       "inject=" + name + ":signal=KILL:when=" + std::to_string(when)});
        save.run(killing);
        ASSERT_NE(readFile(log).find("+++ killed by SIGKILL +++"), std::string::npos) << readFile(log);
        if (kill <= moved) {
            EXPECT_EQ(readFile(save.target), save.before);
        } else {
            EXPECT_NE(readFile(save.target), save.before);
        }
        const auto beside = save.beside();
        if (kill > named && kill <= moved) {
            ASSERT_EQ(beside.size(), 1u);
            EXPECT_EQ(beside.front().rfind(".tx2velkara-", 0), 0u) << beside.front();
            EXPECT_EQ(bitsOf(save.folder / beside.front()), kill > finalBits ? oldBits : 0600);
        } else {
            EXPECT_EQ(beside, std::vector<std::string>{});
        }
    }
}

}  // namespace

TEST(TemporaryFiles, AKillAtAnyCallOfASaveLeavesNothingBesideButBetweenNamingAndMoving) {
    if (!canTrace()) GTEST_SKIP() << "skipped: strace cannot trace here";
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.what);
        Save save(kind.image);
        killAtEveryCall(save, {}, true);
    }
}

TEST(TemporaryFiles, WithoutUnnamedFilesTheNamedTemporaryFileIsTheOwnersAloneUntilComplete) {
    if (!canTrace()) GTEST_SKIP() << "skipped: strace cannot trace here";
    if (!canHideProc()) {
        GTEST_SKIP() << "skipped: needs root, unshare to hide /proc in a mount namespace, and no sanitizer";
    }
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.what);
        Save save(kind.image);
        killAtEveryCall(save, withoutProc, false);
    }
}

namespace {

// A raw access ACL: the owner rw-, user 4242 rw-, the group r--, the mask
// rw-, others nothing (version 2, then tag, permissions and id per entry).
std::string rawAcl() {
    std::string bytes;
    auto add = [&](std::uint32_t value, int size) {
        for (int i = 0; i < size; ++i) bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
    };
    add(2, 4);
    const std::uint32_t none = 0xFFFFFFFF;
    for (const auto& [tag, permissions, id] : std::vector<std::tuple<int, int, std::uint32_t>>{
             {0x01, 6, none}, {0x02, 6, 4242}, {0x04, 4, none}, {0x10, 6, none}, {0x20, 0, none}}) {
        add(static_cast<std::uint32_t>(tag), 2);
        add(static_cast<std::uint32_t>(permissions), 2);
        add(id, 4);
    }
    return bytes;
}

// The attribute's bytes; "(none)" when the file has none of the name.
std::string attributeOf(const fs::path& file, const std::string& name) {
    std::string value(4096, '\0');
    const ssize_t size = ::lgetxattr(file.c_str(), name.c_str(), value.data(), value.size());
    if (size < 0) return errno == ENODATA ? "(none)" : "(error " + std::to_string(errno) + ")";
    value.resize(static_cast<std::size_t>(size));
    return value;
}

// Sets the attribute; the errno when it cannot be.
int setAttribute(const fs::path& file, const std::string& name, const std::string& value) {
    return ::lsetxattr(file.c_str(), name.c_str(), value.data(), value.size(), 0) == 0 ? 0 : errno;
}

ino_t numberOf(const fs::path& file) {
    struct stat info {};
    return ::lstat(file.c_str(), &info) == 0 ? info.st_ino : 0;
}

// Why the attributes cannot be tried where the test's files are, if so.
std::string attributesRefusedHere(const fs::path& file) {
    const int user = setAttribute(file, "user.probe", "x");
    if (user != 0) return "the file system under the temporary folder takes no user. attributes (errno " +
                          std::to_string(user) + ")";
    ::lremovexattr(file.c_str(), "user.probe");
    const int acl = setAttribute(file, "system.posix_acl_access", rawAcl());
    if (acl != 0) return "the file system under the temporary folder takes no ACL (errno " + std::to_string(acl) + ")";
    return "";
}

}  // namespace

// Root ignores permissions, so the attribute bytes themselves are compared.
TEST(TemporaryFiles, TheUsersAttributesAndTheAclPassToTheNewFileAndTheSystemsStay) {
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.what);
        Save save(kind.image);
        if (const std::string why = attributesRefusedHere(save.target); !why.empty()) GTEST_SKIP() << why;
        ASSERT_EQ(setAttribute(save.target, "user.origin", "set by the user"), 0);
        // The system's own attributes are not the user's to hand on.
        const bool trusted = setAttribute(save.target, "trusted.note", "the system's") == 0;
        const std::string acl = attributeOf(save.target, "system.posix_acl_access");
        const mode_t bits = bitsOf(save.target);  // the group bits are the ACL's mask now
        const ino_t old = numberOf(save.target);
        const CommandRun run = save.run();
        EXPECT_EQ(run.exitStatus, 0) << run.errors;
        EXPECT_NE(numberOf(save.target), old);
        EXPECT_NE(readFile(save.target), save.before);
        EXPECT_EQ(attributeOf(save.target, "user.origin"), "set by the user");
        EXPECT_EQ(attributeOf(save.target, "system.posix_acl_access"), acl);
        EXPECT_EQ(bitsOf(save.target), bits);
        if (trusted) {
            EXPECT_EQ(attributeOf(save.target, "trusted.note"), "(none)");
        }
        EXPECT_EQ(save.beside(), std::vector<std::string>{});
    }
}

TEST(TemporaryFiles, AnAclThatCannotBeCopiedRefusesTheSaveAndKeepsTheOldFile) {
    if (!canTrace()) GTEST_SKIP() << "skipped: strace cannot trace here";
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.what);
        Save save(kind.image);
        if (const std::string why = attributesRefusedHere(save.target); !why.empty()) GTEST_SKIP() << why;
        const std::string acl = attributeOf(save.target, "system.posix_acl_access");
        const ino_t old = numberOf(save.target);
        const CommandRun run =
            save.run({"/usr/bin/strace", "-o", "/dev/null", "-e", "trace=fsetxattr", "-e",
                      "inject=fsetxattr:error=EPERM"});
        EXPECT_EQ(run.exitStatus, 1);
        const std::string subject = kind.image ? "disk/demo.img" : save.target.string();
        EXPECT_EQ(run.errors, "tx2velkara: Permission denied (" + subject + ")\n");
        EXPECT_EQ(numberOf(save.target), old);
        EXPECT_EQ(readFile(save.target), save.before);
        EXPECT_EQ(attributeOf(save.target, "system.posix_acl_access"), acl);
        EXPECT_EQ(save.beside(), std::vector<std::string>{});
    }
}
