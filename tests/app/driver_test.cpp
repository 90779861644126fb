// The driver's own screens, run in-process on a terminal console.
#include <gtest/gtest.h>

#include <string>

#include "app/driver.h"
#include "console/console.h"
#include "support/memory_host.h"

namespace {

TEST(ErrorScreen, RingsTheBellBeforeTheHeading) {
    std::string out;
    ConsoleHost host = memoryHost("k", &out);
    // Set before the guard takes the host; the expected text has a terminal's line ends, "\r\n".
    // The "k" is there as the key the closing prompt asks for, and 15 is that prompt's length.
    host.outputIsTerminal = true;
    ConsoleGuard guard(host);
    errorScreen();
    flushConsole();
    const std::string start = "\aError somewhere.  Please check the following:\r\n";
    EXPECT_EQ(out.substr(0, start.size()), start) << testing::PrintToString(out.substr(0, 80));
    EXPECT_EQ(out.substr(out.size() - 15), "Hit key to exit");
}

}  // namespace
