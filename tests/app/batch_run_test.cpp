// The batch run in-process, over the in-memory file system and the fault
// wrapper: a write that fails in the middle of a disk, the template rule as
// it stands, and --out. Nothing here touches the computer's own files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/batch.h"
#include "support/faulty_file_system.h"
#include "support/memory_file_system.h"
#include "support/sampler_fixtures.h"

namespace {

// A disk of three voices, each with one split of its own wave, and the
// default template.
void addDisk(MemoryFileSystem& system, const std::string& folder, const std::vector<std::string>& voiceNames) {
    std::vector<FixtureVoice> voices;
    std::vector<std::string> waves{""};
    std::map<int, int> timbreWaves;
    for (std::size_t v = 0; v < voiceNames.size(); ++v) {
        const int wave = static_cast<int>(v) + 1;
        waves.push_back("WAVE" + std::to_string(wave));
        timbreWaves[wave] = wave;
        voices.push_back(FixtureVoice{voiceNames[v], {FixtureSplit{wave, 60}}, 0});
    }
    system.addFile(folder + "/SETUP.S01", buildSetupFile('1', waves));
    system.addFile(folder + "/SETUP.V01", buildVoiceFile('1', voices, timbreWaves));
    system.addFile(folder + "/DEMO.O01", buildTemplateFile());
}

// The files under `folder`, by their full paths (temporary files included).
std::vector<std::string> filesUnder(MemoryFileSystem& system, const std::string& folder) {
    std::vector<std::string> files;
    for (const MemoryEntry& entry : system.entries)
        if (entry.kind == FileKind::Regular && entry.path.rfind(folder + "/", 0) == 0) files.push_back(entry.path);
    return files;
}

struct InProcessRun {
    std::string errors;
    int status = -1;
};

InProcessRun runIn(FileSystem& system, std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "--all");
    const BatchCommandLine line = parseBatchCommandLine(arguments);
    EXPECT_EQ(line.outcome, BatchParse::Run) << line.message;
    InProcessRun run;
    run.status = runBatch(system, line.request, ReportSink{[&](std::string_view bytes) { run.errors += bytes; }, false});
    return run;
}

TEST(BatchRun, AWriteThatFailsInTheMiddleOfADiskCostsOnlyItsVoice) {
    MemoryFileSystem memory;
    addDisk(memory, "/work/disk", {"ONE", "TWO", "THREE"});
    FaultyFileSystem system(memory);
    // The second group file's bytes meet a full disk.
    system.fail(FileOperation::Write, SystemError::NoSpace, 2);

    const InProcessRun run = runIn(system, {"--verbose", "disk"});
    EXPECT_EQ(run.errors,
              "tx2velkara: disk: wrote ONE.O01 (SETUP.S01 voice 1 (ONE))\n"
              "tx2velkara: disk: SETUP.S01 voice 2 (TWO): Disk full (/work/disk/TWO.O01)\n"
              "tx2velkara: disk: wrote THREE.O01 (SETUP.S01 voice 3 (THREE))\n"
              "tx2velkara: 2 group files written from 1 disk; 1 problem\n");
    EXPECT_EQ(run.status, 1);
    // No temporary file is left; the disk's own files stay.
    EXPECT_EQ(filesUnder(memory, "/work/disk"),
              (std::vector<std::string>{"/work/disk/SETUP.S01", "/work/disk/SETUP.V01", "/work/disk/DEMO.O01",
                                        "/work/disk/ONE.O01", "/work/disk/THREE.O01"}));
    // Nothing went through the process's working folder.
    EXPECT_TRUE(system.callsOf(FileOperation::EnterWorkingFolder).empty());
}

TEST(BatchRun, TheTemplateIsLookedForInTheDiskAndANamedOneOnTheComputer) {
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        std::string computerFile;  // a file beside the disk, in the start folder
        bool templateInDisk = true;
        std::string errors;
    };
    const std::string summary3 = "tx2velkara: 3 group files written from 1 disk; 0 problems\n";
    const std::vector<Case> cases{
        // A voice named like the template in the disk is not written over it.
        {"default in the disk", {"disk"}, "", true,
         "tx2velkara: disk: skipped SETUP.S01 voice 3 (DEMO): DEMO.O01 is the template\n"
         "tx2velkara: 2 group files written from 1 disk; 1 problem\n"},
        // The default has no fallback on the computer.
        {"default only beside the disk", {"disk"}, "/work/DEMO.O01", false,
         "tx2velkara: disk: File not found (demo.o01)\n"
         "tx2velkara: 0 group files written from 1 disk; 1 problem\n"},
        // A named one missing in the disk is read from the start folder; the
        // disk's DEMO.O01 is another file, which its voice replaces.
        {"named, on the computer", {"--template", "MINE.O01", "disk"}, "/work/MINE.O01", true, summary3},
        // A name no disk can hold (bytes beyond ASCII, a character names
        // may not have) is the computer's at once, never a bad name.
        {"named, beyond ASCII", {"--template", "Jos\xc3\xa9 M\xc3\xbcller/MINE.O01", "disk"},
         "/work/Jos\xc3\xa9 M\xc3\xbcller/MINE.O01", true, summary3},
        {"named, with a plus", {"--template", "a+b/MINE.O01", "disk"}, "/work/a+b/MINE.O01", true, summary3},
        {"named, beyond ASCII, nowhere", {"--template", "Jos\xc3\xa9.O01", "disk"}, "", true,
         "tx2velkara: disk: File not found (Jos??.O01)\n"
         "tx2velkara: 0 group files written from 1 disk; 1 problem\n"},
        {"named, nowhere", {"--template", "NONE.O01", "disk"}, "", true,
         "tx2velkara: disk: File not found (NONE.O01)\n"
         "tx2velkara: 0 group files written from 1 disk; 1 problem\n"},
        {"named, without the signature", {"--template", "BAD.O01", "disk"}, "/work/BAD.O01", true,
         "tx2velkara: disk: not a Velkara voice file (BAD.O01)\n"
         "tx2velkara: 0 group files written from 1 disk; 1 problem\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryFileSystem memory;
        addDisk(memory, "/work/disk", {"ONE", "TWO", "DEMO"});
        if (!c.templateInDisk) memory.remove("/work/disk/DEMO.O01");
        if (!c.computerFile.empty())
            memory.addFile(c.computerFile, buildTemplateFile(240, c.computerFile.find("BAD") == std::string::npos));
        const InProcessRun run = runIn(memory, c.arguments);
        EXPECT_EQ(run.errors, c.errors);
        EXPECT_EQ(run.status, c.errors == summary3 ? 0 : 1);
    }
}

// A group file's target that is a setup or voice file read (another name of
// it: a hard link) is skipped as the template is.
TEST(BatchRun, NoSetupOrVoiceFileReadIsReplaced) {
    MemoryFileSystem memory;
    addDisk(memory, "/work/disk", {"ONE", "LINK", "SETNAME"});
    memory.addFile("/work/disk/LINK.O01");
    memory.find("/work/disk/LINK.O01")->number = memory.find("/work/disk/SETUP.V01")->number;
    memory.addFile("/work/disk/SETNAME.O01");
    memory.find("/work/disk/SETNAME.O01")->number = memory.find("/work/disk/SETUP.S01")->number;
    const std::string voiceFile = memory.find("/work/disk/SETUP.V01")->bytes;

    const InProcessRun run = runIn(memory, {"disk"});
    EXPECT_EQ(run.errors,
              "tx2velkara: disk: skipped SETUP.S01 voice 2 (LINK): LINK.O01 is the voice file SETUP.V01\n"
              "tx2velkara: disk: skipped SETUP.S01 voice 3 (SETNAME): SETNAME.O01 is the setup file SETUP.S01\n"
              "tx2velkara: 1 group file written from 1 disk; 2 problems\n");
    EXPECT_EQ(memory.find("/work/disk/SETUP.V01")->bytes, voiceFile);
}

TEST(BatchRun, UnderOutTheFoldersAreMadeAndNothingIsWrittenIntoThePath) {
    MemoryFileSystem memory;
    addDisk(memory, "/work/disk", {"ONE", "TWO", "DEMO"});
    const std::vector<std::string> diskBefore = filesUnder(memory, "/work/disk");
    FaultyFileSystem system(memory);

    const InProcessRun run = runIn(system, {"--out", "out/x", "disk", "./disk/"});
    EXPECT_EQ(run.errors, "tx2velkara: 6 group files written from 2 disks; 0 problems\n");
    EXPECT_EQ(run.status, 0);
    // Each PATH its folder, made once at its first group file; a voice named
    // like the template is written too, since nothing there is the template.
    std::vector<std::string> made;
    for (const FileCall& call : system.callsOf(FileOperation::MakeFolders)) made.push_back(call.name);
    EXPECT_EQ(made, (std::vector<std::string>{"/work/out/x/disk", "/work/out/x/disk-2"}));
    for (const char* folder : {"/work/out/x/disk", "/work/out/x/disk-2"}) {
        EXPECT_EQ(filesUnder(memory, folder),
                  (std::vector<std::string>{std::string(folder) + "/ONE.O01", std::string(folder) + "/TWO.O01",
                                            std::string(folder) + "/DEMO.O01"}));
    }
    EXPECT_EQ(memory.find("/work/out/x/disk/DEMO.O01")->bytes, memory.find("/work/out/x/disk-2/DEMO.O01")->bytes);
    // Nothing written, made or replaced in PATH.
    EXPECT_EQ(filesUnder(memory, "/work/disk"), diskBefore);
    for (const FileCall& call : system.calls) {
        const bool writes = call.operation == FileOperation::Write || call.operation == FileOperation::CreateExclusive ||
                            call.operation == FileOperation::CreateTemporary || call.operation == FileOperation::Replace ||
                            call.operation == FileOperation::Remove || call.operation == FileOperation::Truncate;
        if (writes) {
            EXPECT_EQ(call.name.rfind("/work/disk", 0), std::string::npos) << call.name;
        }
    }
}

TEST(BatchRun, AnOutFolderThatCannotBeMadeIsEachVoicesProblem) {
    MemoryFileSystem memory;
    addDisk(memory, "/work/disk", {"ONE", "TWO"});
    FaultyFileSystem system(memory);
    system.fail(FileOperation::MakeFolders, SystemError::AccessDenied);

    const InProcessRun run = runIn(system, {"--out", "out", "disk"});
    EXPECT_EQ(run.errors,
              "tx2velkara: disk: SETUP.S01 voice 1 (ONE): Permission denied (/work/out/disk)\n"
              "tx2velkara: disk: SETUP.S01 voice 2 (TWO): Permission denied (/work/out/disk)\n"
              "tx2velkara: 0 group files written from 1 disk; 2 problems\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(memory.find("/work/out"), nullptr);
}

}  // namespace
