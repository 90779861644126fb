// The table of a POSIX system: its calls as they are.
#include "files/system_posix.h"

FileSystem systemFileSystem() { return posixFileSystem(); }

FileSystem& fileSystem() {
    static FileSystem inUse = systemFileSystem();
    return inUse;
}
