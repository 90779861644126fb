#include "files/standard_streams.h"

#include <emscripten.h>

#include <cstdio>

namespace {

// The page shows what the program writes to standard error in its status line.
EM_JS(void, writePageError, (const char* bytes, int count), {
    (Module.printErr || console.error)(new TextDecoder().decode(HEAPU8.slice(bytes, bytes + count)));
});

}  // namespace

// The page's standard streams have no text mode.
StreamWrite writeStandard(StandardStream stream, std::string_view bytes) {
    std::FILE* file = stream == StandardStream::Output ? stdout : stderr;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size() && std::fflush(file) == 0;
    return written ? StreamWrite::Written : StreamWrite::Failed;
}

void writeErrorLine(std::string_view line) { writePageError(line.data(), static_cast<int>(line.size())); }

// Standard error is the page's status line, never the terminal.
bool errorsShareOutputTerminal() { return false; }

bool errorsAreTerminal() { return false; }

int errorsTerminalColumns() { return 0; }
