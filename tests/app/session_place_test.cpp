// Where the session works, settled through the file system it is handed: the
// path argument's folder is entered there (never in the process itself), and
// a refusal is one line on standard error.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/session_place.h"
#include "support/faulty_file_system.h"
#include "support/memory_file_system.h"

namespace {

struct PlaceCase {
    const char* label;
    std::string path;
    SystemError entering;  // what entering the folder fails with (None: as the file system has it)
    bool usable;
    std::string currentDirectory;
    std::string errors;
};

TEST(SessionPlace, ThePathArgumentIsEnteredThroughTheFileSystem) {
    const std::vector<PlaceCase> cases = {
        {"no path argument", "", SystemError::None, true, "/work", ""},
        {"a folder", "disk1", SystemError::None, true, "/work/disk1", ""},
        {"a folder by its full path", "/work/disk1/", SystemError::None, true, "/work/disk1", ""},
        {"nothing there", "nothing", SystemError::None, false, "/work",
         "tx2velkara: nothing: no such file or folder\n"},
        {"a file of no floppy", "/work/SETUP.S01", SystemError::None, false, "/work",
         "tx2velkara: /work/SETUP.S01: not a floppy image\n"},
        {"a folder refused", "disk1", SystemError::AccessDenied, false, "/work",
         "tx2velkara: disk1: permission denied\n"},
        {"a folder beyond a link loop", "disk1", SystemError::LinkLoop, false, "/work",
         "tx2velkara: disk1: too many levels of links\n"},
        {"a folder that fails otherwise", "disk1", SystemError::DeviceFault, false, "/work",
         "tx2velkara: disk1: cannot be entered\n"},
    };
    for (const PlaceCase& c : cases) {
        SCOPED_TRACE(c.label);
        MemoryFileSystem memory;
        memory.addFolder("/work/disk1");
        memory.addFile("SETUP.S01", std::string(737280, '\0'));
        FaultyFileSystem system(memory);
        if (c.entering != SystemError::None) system.fail(FileOperation::EnterWorkingFolder, c.entering);
        CommandLine commandLine;
        commandLine.path = c.path;
        AttachedImage image;
        testing::internal::CaptureStderr();
        const bool usable = enterSessionPlace(system, commandLine, image);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.errors);
        EXPECT_EQ(usable, c.usable);
        EXPECT_EQ(image.disk, nullptr);
        EXPECT_EQ(memory.directories[0], c.currentDirectory);
        EXPECT_EQ(system.callsOf(FileOperation::EnterWorkingFolder).size(), c.path.empty() ? 0u : 1u);
    }
}

}  // namespace
