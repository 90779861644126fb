// The help on Windows: "/?" as every command there takes it, and an example
// for the command prompt. Its echo ends each line with CR LF (which ends an
// answer as LF does) and "echo." writes an empty line; the lines come from a
// cmd of their own, as a block in parentheses is not piped everywhere (wine's
// command prompt leaves it on the screen).
#include "app/platform_help.h"

bool isPlatformHelpOption(const std::string& argument) { return argument == "/?"; }

const char* platformScriptExample() { return "cmd /c \"echo k& echo 1& echo.& echo 0& echo y\" | tx2velkara"; }

const char* platformBatchExample() { return "for /r library %f in (*.img) do tx2velkara --all \"%f\""; }
