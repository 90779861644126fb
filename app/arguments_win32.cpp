// Windows: `argv` holds the arguments in the ANSI code page, which has no
// spelling for most names; the UTF-16 command line has them all, split by the
// system's own rules and made UTF-8 here once.
#include <windows.h>
#include <shellapi.h>

#include "app/arguments.h"
#include "console/wide_text_win32.h"

std::vector<std::string> programArguments(int argc, char** argv) {
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide == nullptr) return {argv + (argc > 0 ? 1 : 0), argv + argc};
    std::vector<std::string> arguments;
    for (int i = 1; i < count; ++i) arguments.push_back(utf8FromWide(wide[i]));
    LocalFree(wide);
    return arguments;
}
