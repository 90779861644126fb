// The help on Windows: "/?" as every command there takes it, and an example
// for the command prompt, whose echo ends each line with CR LF (which ends an
// answer as LF does) and whose "echo." writes an empty line.
#include "app/platform_help.h"

bool isPlatformHelpOption(const std::string& argument) { return argument == "/?"; }

const char* platformScriptExample() { return "(echo k& echo 1& echo.& echo 0& echo y) | tx2velkara"; }
