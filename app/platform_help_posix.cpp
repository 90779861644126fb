// The help on POSIX systems (and the web page): a shell's printf.
#include "app/platform_help.h"

bool isPlatformHelpOption(const std::string&) { return false; }

const char* platformScriptExample() { return "printf 'k\\n1\\n\\n0\\ny\\n' | tx2velkara"; }
