// What the command line says differently on each platform: the extra
// spelling of --help its users expect, and the scripting and batch examples,
// which the platform's own command interpreter runs as they stand.
#pragma once

#include <string>

// Whether `argument` is the platform's own spelling of --help ("/?" on
// Windows; none elsewhere).
bool isPlatformHelpOption(const std::string& argument);

// One command line that pipes the answers of a session into the program:
// key, the default setup file, voice 1, the default template, voice 0, leave.
const char* platformScriptExample();

// One command line that converts every voice of every image of a library
// spread over folders with --all.
const char* platformBatchExample();
