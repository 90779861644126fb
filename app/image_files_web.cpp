// The page's one call into the program besides main: the files in the root
// of a floppy image copied out into a folder of the page's file system, so
// that the page can offer each on its own for download. The image is read by
// the same file system that the session on it used.
#include <emscripten.h>

#include <string>
#include <vector>

#include "fat/system_disk_image.h"
#include "files/platform_system.h"
#include "files/system.h"

namespace {

// What a listing leaves out is not offered either: folders, the volume
// label, hidden files (a temporary file among them) and system files.
constexpr unsigned notOffered = attributeDirectory | attributeVolumeLabel | attributeHidden | attributeSystem;

bool offered(const FolderEntry& entry) {
    return (entry.attributes & notOffered) == 0 && !entry.name.empty() &&
           entry.name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

SystemError copyOut(FileSystem& image, FileSystem& host, const std::string& name,
                    const std::string& target) {
    FileHandle from = -1;
    SystemError error = image.open("A:\\" + name, OpenAccess::ReadOnly, from);
    if (error != SystemError::None) return error;
    FileHandle to = -1;
    error = host.createExclusive(target, to);
    if (error == SystemError::None) {
        std::vector<char> buffer(64 * 1024);
        std::int64_t at = 0;
        std::size_t got = 0;
        while ((error = image.readAt(from, buffer.data(), buffer.size(), at, got)) == SystemError::None && got > 0) {
            if ((error = host.write(to, buffer.data(), got)) != SystemError::None) break;
            at += static_cast<std::int64_t>(got);
        }
        const SystemError closed = host.close(to);
        if (error == SystemError::None) error = closed;
    }
    image.close(from);
    return error;
}

}  // namespace

// Copies every file in the root of the image at `imagePath` into `folder`
// under its 8.3 name. Returns 0 when all were copied, 1 when the image could
// not be read or a file not copied (those that were stay).
extern "C" EMSCRIPTEN_KEEPALIVE int copyImageFiles(const char* imagePath, const char* folder) {
    // Outside main: a file system of its own.
    PlatformFileSystem host;
    ImageOpening opening = openDiskImage(imagePath, host);
    if (!opening.image) return 1;
    DiskImage& image = *opening.image;
    std::vector<std::string> names;
    const SystemError listed = image.readFolder("A:\\", [&](const FolderEntry& entry) {
        if (offered(entry)) names.emplace_back(entry.name);
        return true;
    });
    bool complete = listed == SystemError::None;
    for (const std::string& name : names) {
        complete = copyOut(image, host, name, std::string(folder) + "/" + name) == SystemError::None && complete;
    }
    return complete ? 0 : 1;
}
