#include "files/file_key.h"

namespace {

// A file system that cannot tell kinds (a floppy image's) is asked by opening.
bool isThere(FileSystem& system, const std::string& path) {
    FileKind kind = FileKind::Missing;
    const SystemError told = system.kindAt(path, kind);
    if (told == SystemError::None) return kind != FileKind::Missing;
    if (told != SystemError::NotPermitted) return false;
    FileHandle handle = -1;
    if (system.open(path, OpenAccess::ReadOnly, handle) != SystemError::None) return false;
    system.close(handle);
    return true;
}

}  // namespace

FileKey fileKeyOf(FileSystem& system, const std::string& path) {
    FileKey key;
    // Where the file system numbers its files one question tells both whether
    // the file is there and which it is.
    FileIdentity identity;
    const SystemError identified = system.identify(path, identity);
    if (identified == SystemError::NotFound) return key;
    if (identified != SystemError::None || !identity.known) {
        if (!isThere(system, path)) return key;
        key.found = true;
    }
    if (identified == SystemError::None && identity.known) {
        key.found = true;
        key.numbered = true;
        key.device = identity.device;
        key.number = identity.number;
        return key;
    }
    // Two floppy images both have "A:\DEMO.O01": the medium tells them apart.
    std::string target;
    if (system.resolveLinks(path, target) != SystemError::None) target = path;
    key.place = system.mediumName() + '\n' + target;
    return key;
}

bool isSameFile(const FileKey& a, const FileKey& b) {
    if (!a.found || !b.found || a.numbered != b.numbered) return false;
    return a.numbered ? a.device == b.device && a.number == b.number : a.place == b.place;
}
