// The platform's own file system with a test's folder as the current
// directory of its only drive, so that a test never changes the process's.
// With no folder, the platform's own current directories.
#pragma once

#include <string>

#include "files/platform_system.h"

class FolderFileSystem : public PlatformFileSystem {
public:
    explicit FolderFileSystem(std::string folder) : here(std::move(folder)) {}

    SystemError currentDirectory(char drive, std::string& path) override {
        if (here.empty()) return PlatformFileSystem::currentDirectory(drive, path);
        if (drive != 0) return SystemError::NoDrive;
        path = here;
        return SystemError::None;
    }

    std::string here;
};
