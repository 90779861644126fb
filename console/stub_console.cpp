// Placeholder until the console lands; removed by that work.
#include <unistd.h>

#include "console/console.h"
#include "console/host.h"
#include "console/listing.h"
#include "console/terminal.h"

void clearScreen() {}
void printLine(std::string_view text) { (void)!write(1, text.data(), text.size()); (void)!write(1, "\n", 1); }
void printHostLine(std::string_view text) { printLine(text); }
void printText(std::string_view text) { (void)!write(1, text.data(), text.size()); }
void printZoned(std::string_view text) { printText(text); printText(" "); }
void printInteger(long long value) { printText(" " + std::to_string(value) + " "); }
std::string promptText(std::string_view) { return {}; }
std::int16_t promptInteger(std::string_view) { return 0; }
std::string pollKey() { return "x"; }
void waitForKey() {}
void beep() {}
int consoleColumn() { return 0; }
void flushConsole() {}
void attachConsole(ConsoleHost) {}
ConsoleHost memoryHost(std::string, std::string*) { return {}; }
ConsoleHost openTerminal() { return {}; }
void restoreTerminal() {}
void listDirectory(std::string_view) {}
