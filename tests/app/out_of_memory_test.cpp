// Memory that runs out inside the dialogue leads to the error screen with
// the out-of-memory error, whichever step met it.
#include <gtest/gtest.h>

#include <new>
#include <optional>
#include <string>

#include "app/driver.h"
#include "console/console.h"
#include "console/program_end.h"
#include "files/channels.h"
#include "files/errors.h"
#include "files/files.h"
#include "files/system.h"
#include "support/memory_file_system.h"
#include "support/memory_host.h"

namespace {

// Every opening and listing runs out of memory.
class StarvedFileSystem : public MemoryFileSystem {
public:
    SystemError open(const std::string&, OpenAccess, FileHandle&) override { throw std::bad_alloc(); }
    SystemError createExclusive(const std::string&, FileHandle&) override { throw std::bad_alloc(); }
    SystemError readFolder(const std::string&, const FolderVisitor&) override { throw std::bad_alloc(); }
};

TEST(OutOfMemory, AnAllocationThatFailsInADialogueStepShowsTheErrorScreen) {
    StarvedFileSystem system;
    Files files{system, {}};
    std::string output;
    ConsoleGuard console(memoryHost("k\n", &output));
    std::optional<NumberedError> shown;
    try {
        runDialogue(files, shown);
    } catch (const ProgramEnd&) {
        // Input ends at the error screen's key wait.
    }
    flushConsole();
    closeChannels(files);
    ASSERT_TRUE(shown.has_value());
    EXPECT_EQ(static_cast<int>(shown->number), 7);
    EXPECT_NE(output.find("Error somewhere.  Please check the following:\n"), std::string::npos) << output;
    EXPECT_EQ(errorSummary(*shown), "tx2velkara: Out of memory");
}

}  // namespace
