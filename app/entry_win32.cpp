// Windows: `main`'s arguments would come in the ANSI code page, which has no
// spelling for most names; `wmain` (linked with -municode) has them in UTF-16,
// made UTF-8 here once.
#include <string>
#include <vector>

#include "app/entry.h"
#include "console/wide_text_win32.h"

int wmain(int argc, wchar_t** argv) {
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) arguments.push_back(utf8FromWide(argv[i]));
    return runProgram(arguments);
}
