// Memory that runs out inside the dialogue leads to the error screen with
// the out-of-memory error, whichever step met it.
#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <optional>
#include <string>

#include "app/driver.h"
#include "console/console.h"
#include "console/program_end.h"
#include "files/channels.h"
#include "files/errors.h"
#include "files/system.h"
#include "support/memory_host.h"

namespace {

TEST(OutOfMemory, AnAllocationThatFailsInADialogueStepShowsTheErrorScreen) {
    FileSystemGuard files;
    fileSystem().open = [](const std::string&, OpenAccess, FileHandle&) -> SystemError { throw std::bad_alloc(); };
    fileSystem().createExclusive = [](const std::string&, FileHandle&) -> SystemError { throw std::bad_alloc(); };
    fileSystem().readFolder = [](const std::string&, const std::function<bool(const FolderEntry&)>&) -> SystemError {
        throw std::bad_alloc();
    };
    std::string output;
    ConsoleGuard console(memoryHost("k\n", &output));
    std::optional<NumberedError> shown;
    try {
        runDialogue(shown);
    } catch (const ProgramEnd&) {
        // Input ends at the error screen's key wait.
    }
    flushConsole();
    closeChannels();
    ASSERT_TRUE(shown.has_value());
    EXPECT_EQ(shown->number, 7);
    EXPECT_NE(output.find("Error somewhere.  Please check the following:\n"), std::string::npos) << output;
    EXPECT_EQ(errorSummary(*shown), "tx2velkara: Out of memory");
}

}  // namespace
