// The platform's own file system with a test's folder as the current
// directory (files/folder_file_system.h), so that a test never changes the
// process's. With `here` cleared, the platform's own current directories.
#pragma once

#include <string>

#include "files/folder_file_system.h"
#include "files/platform_system.h"

// The platform's file system a PlatformFolder stands on: made before it.
struct PlatformBeneath {
    PlatformFileSystem platform;
};

class PlatformFolder : private PlatformBeneath, public FolderFileSystem {
public:
    explicit PlatformFolder(std::string folder) : FolderFileSystem(platform, std::move(folder)) {}
};
