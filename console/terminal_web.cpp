// The console host over a terminal drawn in a web page. The page hands the
// program the bytes the terminal sends for each key (Ctrl-C is the byte 3,
// the break key) and shows what the program writes. A read waits on the page
// through an asynchronous call that suspends the program until a key comes or
// the wait is over, so the page stays alive meanwhile. There are no signals
// and no settings to give back.
#include <emscripten.h>

#include "console/terminal.h"

namespace {

// The page's `read` resolves to the key bytes that came (at most `capacity`),
// or to null when `timeoutMs` (>= 0) passed first.
EM_ASYNC_JS(int, readPageKeys, (char* buffer, int capacity, int timeoutMs), {
    const bytes = await Module.pageTerminal.read(capacity, timeoutMs);
    if (bytes === null) return -1;
    HEAPU8.set(bytes, buffer);
    return bytes.length;
});

EM_JS(void, writePageTerminal, (const char* bytes, int count), {
    Module.pageTerminal.write(HEAPU8.slice(bytes, bytes + count));
});

EM_ASYNC_JS(void, sleepOnPage, (int ms), {
    await new Promise(resolve => setTimeout(resolve, ms));
});

int readKeys(char* buffer, int capacity, int timeoutMs) { return readPageKeys(buffer, capacity, timeoutMs); }

void writeOutput(std::string_view bytes) {
    if (!bytes.empty()) writePageTerminal(bytes.data(), static_cast<int>(bytes.size()));
}

void pauseBriefly() { sleepOnPage(500); }

}  // namespace

ConsoleHost openTerminal() {
    ConsoleHost host;
    host.inputIsTerminal = true;
    host.outputIsTerminal = true;
    host.readInput = readKeys;
    host.writeOutput = writeOutput;
    host.pauseBriefly = pauseBriefly;
    return host;
}

void restoreTerminal() {}

// The page's terminal stays on the page.
bool windowClosesWithProgram() { return false; }

void holdClosingWindow(bool) {}
