// A small program over the console, driven by the terminal tests in tmux.
//   console_probe lines PIDFILE        prompts until "quit", shows each line
//   console_probe poll PIDFILE         shows each polled key until "q"
//   console_probe escape PIDFILE       prints bytes that would move or clear
//   console_probe busy PIDFILE GOFILE  waits for GOFILE before its prompt
//   console_probe flood PIDFILE        prints far more than a pipe holds
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "console/console.h"
#include "console/host.h"
#include "console/program_end.h"
#include "console/terminal.h"
#include "files/errors.h"

namespace {

std::string hexOf(const std::string& bytes) {
    std::string out;
    char piece[4];
    for (unsigned char c : bytes) {
        std::snprintf(piece, sizeof piece, "%02x", c);
        out += piece;
    }
    return out;
}

void showLines() {
    for (;;) {
        std::string line = promptText("Type");
        printLine("got " + std::to_string(line.size()) + " [" + line + "] " + hexOf(line.substr(0, 20)));
        if (line == "quit") return;
    }
}

void showKeys() {
    printLine("Polling");
    for (;;) {
        std::string key;
        while ((key = pollKey()).empty()) waitForKey();
        printLine("key " + hexOf(key));
        if (key == "q") return;
    }
}

void printEscapes() {
    printLine("top line stays");
    printLine("\x1b[2J\x1b[H\x1b]0;retitled\x07\x1b[5;5Hmoved\x0c\x08\x08" "end of escapes");
    promptText("Done");
}

void waitThenPrompt(const std::string& goFile) {
    printLine("busy");
    flushConsole();
    while (!std::filesystem::exists(goFile)) usleep(20000);
    promptText("After busy");
    printLine("not reached");
}

void flood() {
    for (int i = 0; i < 100000; ++i) {
        printLine(std::string(70, 'f'));
        flushConsole();
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::string mode = argc > 1 ? argv[1] : "lines";
    if (argc > 2) {
        if (FILE* f = std::fopen(argv[2], "w")) {
            std::fprintf(f, "%d\n", static_cast<int>(getpid()));
            std::fclose(f);
        }
    }
    try {
        attachConsole(openTerminal());
        if (mode == "lines") showLines();
        if (mode == "poll") showKeys();
        if (mode == "escape") printEscapes();
        if (mode == "busy") waitThenPrompt(argc > 3 ? argv[3] : "");
        if (mode == "flood") flood();
    } catch (const ProgramEnd&) {
    } catch (const NumberedError& e) {
        try {
            printLine("error " + std::to_string(static_cast<int>(e.number)));
        } catch (...) {
        }
    }
    try {
        flushConsole();
    } catch (...) {
    }
    restoreTerminal();
    return 0;
}
