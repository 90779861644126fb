// The console over bytes in memory, for the tests and the fuzz targets.
#pragma once

#include <string>

#include "console/host.h"

// A host over fixed input bytes whose redirected output is appended to
// `*output` (dropped when `output` is null); neither side is a terminal.
ConsoleHost memoryHost(std::string input, std::string* output);

// Keeps the one console attached to a test's host while it lives, then
// attaches it to a host that reads nothing and writes nowhere, so that no
// later output goes into a string that is gone.
struct ConsoleGuard {
    ConsoleGuard() = default;
    explicit ConsoleGuard(ConsoleHost host) { attachConsole(std::move(host)); }
    ~ConsoleGuard() { attachConsole(memoryHost("", nullptr)); }
    ConsoleGuard(const ConsoleGuard&) = delete;
    ConsoleGuard& operator=(const ConsoleGuard&) = delete;
};
