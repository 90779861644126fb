// The whole program on floppy images whose host fails or dies at a save: a
// file-size limit and a really full medium end in the image file's own error
// with the last save kept, and a kill at any save leaves an image that
// fsck.fat passes, with no temporary entry and each group file old or new.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/disk_tools.h"
#include "support/program_run.h"

namespace {

namespace fs = std::filesystem;

// Voices 1, 2 and 3 with the default template each, then leave.
const std::string threeConversions = "k\n1\n\n2\n\n3\n\n0\ny\n";
const std::vector<std::string> groupFiles = {"GRAND_PN.O01", "STRINGS.O01", "PAD_MIX.O01"};
const std::string oldGroupFile = "the old group file";

// A 360K image of the demo files, GRAND_PN.O01 there already, at `image`.
void makeImage(const fs::path& image) {
    TempDir demo;
    const std::string command =
        std::string(TX2VELKARA_DEMO_GENERATOR) + " " + quoted(demo.path.string()) + " >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    formatFloppy(image, 360);
    for (const char* name : {"DEMO.O01", "SETUP.S01", "SETUP.V01"}) {
        copyIntoImage(image, name, readFile(demo.path / name));
    }
    copyIntoImage(image, "GRAND_PN.O01", oldGroupFile);
}

std::map<std::string, std::string> filesOf(const fs::path& image) {
    std::map<std::string, std::string> files;
    for (const char* name : {"DEMO.O01", "SETUP.S01", "SETUP.V01"}) files[name] = copyOutOfImage(image, name);
    for (const auto& name : groupFiles) {
        const bool there = runTool("mdir -i " + quoted(image.string()) + " ::" + name).exitStatus == 0;
        files[name] = there ? copyOutOfImage(image, name) : "(none)";
    }
    return files;
}

bool holdsATemporaryEntry(const fs::path& image) {
    return runTool("mdir -a -i " + quoted(image.string()) + " ::").output.find("TX2V") != std::string::npos;
}

const std::string errorScreen = "Error somewhere.  Please check the following:\n";

// The start of a shell command that runs the rest under strace with every
// fsync slowed by `microseconds`; LeakSanitizer, which cannot work under
// strace, is left out of a sanitized build.
std::string slowFlushes(int microseconds) {
    return "ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 strace -f -o /dev/null -e trace=fsync "
           "-e inject=fsync:delay_enter=" + std::to_string(microseconds) + " ";
}

}  // namespace

TEST(DiskImageFaults, AFileSizeLimitAtTheSaveIsTheImageFilesDiskFull) {
    TempDir work;
    fs::create_directory(work.path / "in");
    const fs::path image = work.path / "in" / "demo.img";
    makeImage(image);
    const std::string before = readFile(image);
    RunOptions options;
    options.input = threeConversions;
    options.arguments = {"--disk", "in/demo.img"};
    options.shellLine = "ulimit -f 0 && exec \"$@\"";
    const ProgramRun run = runProgram(work.path, options);
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.errors, "tx2velkara: Disk full (in/demo.img)\n");
    EXPECT_NE(run.output.find(errorScreen), std::string::npos) << run.output;
    EXPECT_TRUE(readFile(image) == before);
    EXPECT_EQ(folderEntries(work.path / "in"), std::vector<std::string>{"demo.img"});
}

TEST(DiskImageFaults, AFileThatAnotherProgramPutIntoTheImageIsNeverSavedOver) {
    TempDir work;
    fs::create_directory(work.path / "in");
    const fs::path image = work.path / "in" / "demo.img";
    makeImage(image);
    const fs::path reference = work.path / "reference.img";
    fs::copy_file(image, reference);
    const CommandRun whole = runCommand(TX2VELKARA_BINARY, {"-d", reference.string()}, work.path, threeConversions);
    ASSERT_EQ(whole.exitStatus, 0) << whole.output;
    writeFile(work.path / "other.s01", "put there by another program");
    // The first conversion is typed; once the program lists the voices
    // again, its save is done, and mcopy adds a file to the image (later
    // than the save by the clock); then the second conversion follows.
    RunOptions options;
    options.arguments = {"--disk", "in/demo.img"};
    options.input = "k\n1\n\n";
    options.when = "\n Voices available:";
    options.whenShown = [&] {
        waitUntilAWriteIsLaterThan(image);
        const std::string put = "mcopy -i " + quoted(image.string()) + " " +
                                quoted((work.path / "other.s01").string()) + " ::OTHER.S01";
        EXPECT_EQ(runTool(put).exitStatus, 0);
    };
    options.inputAfter = "2\n\n0\ny\n";
    const ProgramRun run = runProgram(work.path, options);
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.errors, "tx2velkara: Permission denied (in/demo.img changed on disk)\n");
    EXPECT_NE(run.output.find(errorScreen), std::string::npos) << run.output;
    EXPECT_EQ(copyOutOfImage(image, "OTHER.S01"), "put there by another program");
    EXPECT_EQ(copyOutOfImage(image, "GRAND_PN.O01"), copyOutOfImage(reference, "GRAND_PN.O01"));
    EXPECT_EQ(filesOf(image).at("STRINGS.O01"), "(none)");
    EXPECT_EQ(fsckComplaints(image), "");
    EXPECT_EQ(folderEntries(work.path / "in"), std::vector<std::string>{"demo.img"});
}

// A dialogue that makes NEWA.O01 (a mistyped template name) and converts
// voice 1, and `--all` on the same image at once, each flush slowed down to
// widen the moment of every save: a run that ends well has its files in the
// image; the other fails with the image file changed on disk or in use.
TEST(DiskImageFaults, TwoRunsAtOnceOnOneImageNeverEndWellWithAFileLost) {
    if (runTool("strace -f -o /dev/null true").exitStatus != 0) GTEST_SKIP() << "skipped: strace cannot trace here";
    TempDir work;
    const fs::path image = work.path / "demo.img";
    writeFile(work.path / "dialogue.txt", "k\n1\nNEWA.O01\nDEMO.O01\n0\ny\n");
    const std::string slowly = slowFlushes(30000);
    const std::string both = slowly + "\"$1\" --disk demo.img <dialogue.txt >/dev/null 2>dialogue.err & " + slowly +
                             "\"$1\" --all demo.img >/dev/null 2>all.err; echo $? >all.status; wait $!; "
                             "echo $? >dialogue.status";
    const auto refusal = [](const std::string& line) {
        return line == "Permission denied (demo.img changed on disk)" || line == "Permission denied (demo.img is in use)";
    };
    for (int attempt = 1; attempt <= 10; ++attempt) {
        SCOPED_TRACE("attempt " + std::to_string(attempt));
        ASSERT_EQ(runCommand(TX2VELKARA_DEMO_GENERATOR, {"--image", image.string()}, work.path, "").exitStatus, 0);
        const CommandRun run = runCommand("/bin/sh", {"-c", both, "sh", TX2VELKARA_BINARY}, work.path, "");
        ASSERT_EQ(run.exitStatus, 0) << run.errors;
        const std::string listing = runTool("mdir -b -i " + quoted(image.string()) + " ::").output;
        const auto holds = [&](const std::string& name) { return listing.find("/" + name + "\n") != std::string::npos; };
        const std::string dialogueErrors = readFile(work.path / "dialogue.err");
        const std::string allErrors = readFile(work.path / "all.err");
        if (readFile(work.path / "dialogue.status") == "0\n") {
            EXPECT_TRUE(holds("NEWA.O01") && holds("GRAND_PN.O01")) << listing;
            EXPECT_EQ(dialogueErrors, "");
        } else {
            EXPECT_EQ(readFile(work.path / "dialogue.status"), "1\n");
            EXPECT_TRUE(dialogueErrors.starts_with("tx2velkara: ") && dialogueErrors.ends_with(")\n") &&
                        refusal(dialogueErrors.substr(12, dialogueErrors.size() - 13)))
                << dialogueErrors;
        }
        if (readFile(work.path / "all.status") == "0\n") {
            EXPECT_TRUE(holds("GRAND_PN.O01") && holds("STRINGS.O01") && holds("PAD_MIX.O01")) << listing;
            EXPECT_EQ(allErrors, "tx2velkara: 3 group files written from 1 disk; 0 problems\n");
        } else {
            EXPECT_EQ(readFile(work.path / "all.status"), "1\n");
            const std::string prefix = "tx2velkara: demo.img: ";
            const auto end = allErrors.find('\n');
            EXPECT_TRUE(allErrors.starts_with(prefix) && end != std::string::npos &&
                        refusal(allErrors.substr(prefix.size(), end - prefix.size())))
                << allErrors;
            EXPECT_TRUE(allErrors.ends_with("tx2velkara: 0 group files written from 1 disk; 1 problem\n"))
                << allErrors;
        }
        EXPECT_EQ(fsckComplaints(image), "");
        EXPECT_EQ(folderEntries(work.path),
                  (std::vector<std::string>{"all.err", "all.status", "demo.img", "dialogue.err", "dialogue.status",
                                            "dialogue.txt"}));
    }
}

// mcopy adds a file to the image while a save is under way (the image's lock
// held, the flush of its temporary file slowed down): the save is refused,
// and the file stays.
TEST(DiskImageFaults, AFileThatAnotherProgramAddsDuringASaveIsNeverSavedOver) {
    if (runTool("strace -f -o /dev/null true").exitStatus != 0) GTEST_SKIP() << "skipped: strace cannot trace here";
    TempDir work;
    const fs::path image = work.path / "demo.img";
    ASSERT_EQ(runCommand(TX2VELKARA_DEMO_GENERATOR, {"--image", image.string()}, work.path, "").exitStatus, 0);
    writeFile(work.path / "dialogue.txt", "k\n1\n\n0\ny\n");
    writeFile(work.path / "other.s01", "put there by another program");
    const std::string line =
        slowFlushes(300000) + "\"$1\" --disk demo.img "
        "<dialogue.txt >/dev/null 2>dialogue.err & n=0; while flock -n demo.img true && [ $n -lt 6000 ]; "
        "do sleep 0.01; n=$((n+1)); done; mcopy -i demo.img other.s01 ::OTHER.S01; wait $!; echo $? >dialogue.status";
    const CommandRun run = runCommand("/bin/sh", {"-c", line, "sh", TX2VELKARA_BINARY}, work.path, "");
    ASSERT_EQ(run.exitStatus, 0) << run.errors;
    EXPECT_EQ(readFile(work.path / "dialogue.status"), "1\n");
    EXPECT_EQ(readFile(work.path / "dialogue.err"), "tx2velkara: Permission denied (demo.img changed on disk)\n");
    EXPECT_EQ(copyOutOfImage(image, "OTHER.S01"), "put there by another program");
    EXPECT_NE(runTool("mdir -i " + quoted(image.string()) + " ::GRAND_PN.O01").exitStatus, 0);
    EXPECT_EQ(fsckComplaints(image), "");
    EXPECT_EQ(folderEntries(work.path), (std::vector<std::string>{"demo.img", "dialogue.err", "dialogue.status",
                                                                  "dialogue.txt", "other.s01"}));
}

TEST(DiskImageFaults, AKillAtAnySaveLeavesASoundImageWithEachGroupFileOldOrNew) {
    if (runTool("strace -f -o /dev/null true").exitStatus != 0) GTEST_SKIP() << "skipped: strace cannot trace here";
    TempDir work;
    const fs::path image = work.path / "demo.img";
    makeImage(image);
    const std::string made = readFile(image);
    const auto old = filesOf(image);
    const CommandRun whole = runCommand(TX2VELKARA_BINARY, {"-d", image.string()}, work.path, threeConversions);
    ASSERT_EQ(whole.exitStatus, 0) << whole.output;
    const auto done = filesOf(image);
    ASSERT_NE(done.at("GRAND_PN.O01"), oldGroupFile);
    // Each save is one rename: killed on the way into rename `kill`, the
    // image holds the conversions before it and nothing of the later ones.
    for (int kill = 1; kill <= 3; ++kill) {
        SCOPED_TRACE("killed at save " + std::to_string(kill));
        writeFile(image, made);
        const CommandRun run = runCommand(
            "/usr/bin/strace",
            {"-f", "-o", "/dev/null", "-e", "trace=rename,renameat,renameat2",
             "-e", "inject=rename,renameat,renameat2:signal=KILL:when=" + std::to_string(kill), TX2VELKARA_BINARY,
             "-d", image.string()},
            work.path, threeConversions);
        EXPECT_NE(run.exitStatus, 0);
        EXPECT_EQ(fsckComplaints(image), "");
        EXPECT_FALSE(holdsATemporaryEntry(image));
        auto expected = old;
        for (int saved = 0; saved < kill - 1; ++saved) expected[groupFiles[saved]] = done.at(groupFiles[saved]);
        EXPECT_EQ(filesOf(image), expected);
    }
}

namespace {

// A memory file system of `size` on `where`, unmounted at the end.
struct SmallFileSystem {
    fs::path where;
    bool mounted = false;
    SmallFileSystem(fs::path folder, const std::string& size) : where(std::move(folder)) {
        fs::create_directory(where);
        mounted = ::mount("tmpfs", where.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, ("size=" + size).c_str()) == 0;
    }
    ~SmallFileSystem() {
        if (mounted) ::umount2(where.c_str(), MNT_DETACH);
    }
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;
};

}  // namespace

TEST(DiskImageFaults, AReallyFullHostDiskIsTheImageFilesDiskFull) {
    if (::geteuid() != 0) GTEST_SKIP() << "skipped: needs root to mount a small file system";
    TempDir work;
    // Room for the image, not for the new image beside it.
    SmallFileSystem disk(work.path / "disk", "512k");
    if (!disk.mounted) GTEST_SKIP() << "skipped: mounting a small file system failed here";
    const fs::path image = disk.where / "demo.img";
    makeImage(image);
    const std::string before = readFile(image);
    writeFile(image, before);  // every block taken: mformat leaves holes
    const CommandRun run =
        runCommand(TX2VELKARA_BINARY, {"--disk", "disk/demo.img"}, work.path, threeConversions);
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.errors, "tx2velkara: Disk full (disk/demo.img)\n");
    EXPECT_NE(run.output.find(errorScreen), std::string::npos) << run.output;
    EXPECT_TRUE(readFile(image) == before);
    EXPECT_EQ(folderEntries(disk.where), std::vector<std::string>{"demo.img"});
    EXPECT_EQ(fsckComplaints(image), "");
}

TEST(DiskImageFaults, ADamagedImageEndsAtTheFirstWriteByteForByte) {
    struct Damage {
        const char* what;
        std::string file;  // whose first cluster's FAT entry is patched
        int next;          // the new entry: 0 free, else the file's own first cluster (a loop)
    };
    // SETUP.V01's second cluster marked free would go to the new group file;
    // the old group file's chain looping must stop its replace before it begins.
    const std::vector<Damage> damages{{"a used cluster marked free", "SETUP.V01", 0},
                                      {"the old group file's chain loops", "GRAND_PN.O01", -1}};
    for (const auto& damage : damages) {
        SCOPED_TRACE(damage.what);
        TempDir work;
        const fs::path image = work.path / "demo.img";
        makeImage(image);
        if (damage.next == -1) {
            // Two clusters: the second points back at the first.
            copyIntoImage(image, "GRAND_PN.O01", std::string(1500, 'g'));
        }
        auto bytes = loadImage(image);
        // 360K: FAT12 at 512, the root at 2560 (after two 2-sector FATs), 1024-byte clusters.
        const std::size_t root = 512 + 2 * 2 * 512;
        std::size_t first = 0;
        for (std::size_t slot = root; slot < root + 112 * 32; slot += 32) {
            if (std::string(bytes.begin() + static_cast<std::ptrdiff_t>(slot),
                            bytes.begin() + static_cast<std::ptrdiff_t>(slot) + 11) ==
                damage.file.substr(0, damage.file.find('.')) + std::string(8 - damage.file.find('.'), ' ') +
                    damage.file.substr(damage.file.find('.') + 1)) {
                first = bytes[slot + 26] | (bytes[slot + 27] << 8);
            }
        }
        ASSERT_GE(first, 2u);
        const std::uint32_t cluster = first + 1;
        const std::uint32_t value = damage.next == 0 ? 0 : first;
        for (std::size_t fat : {512u, 512u + 1024u}) {
            const std::size_t at = fat + cluster + cluster / 2;
            if (cluster % 2 == 0) {
                bytes[at] = value & 0xFF;
                bytes[at + 1] = static_cast<std::uint8_t>((bytes[at + 1] & 0xF0) | (value >> 8));
            } else {
                bytes[at] = static_cast<std::uint8_t>((bytes[at] & 0x0F) | ((value << 4) & 0xF0));
                bytes[at + 1] = static_cast<std::uint8_t>(value >> 4);
            }
        }
        saveImage(image, bytes);
        ASSERT_NE(fsckComplaints(image), "");
        const CommandRun run = runCommand(TX2VELKARA_BINARY, {"-d", image.string()}, work.path, threeConversions);
        EXPECT_EQ(run.exitStatus, 1);
        EXPECT_EQ(run.errors.rfind("tx2velkara: Device I/O error", 0), 0u) << run.errors;
        EXPECT_NE(run.output.find(errorScreen), std::string::npos) << run.output;
        EXPECT_TRUE(loadImage(image) == bytes);
        EXPECT_EQ(folderEntries(work.path), std::vector<std::string>{"demo.img"});
    }
}
