// The help on POSIX systems (and the web page): a shell's printf.
#include "app/platform_help.h"

bool isPlatformHelpOption(const std::string&) { return false; }

const char* platformScriptExample() { return "printf 'k\\n1\\n\\n0\\ny\\n' | tx2velkara"; }

// xargs -P 4: four runs at a time, 16 images each.
const char* platformBatchExample() {
    return "find library -name '*.img' -print0 | xargs -0 -n 16 -P 4 tx2velkara --all";
}
