// The page's one call into the program besides main: the files in the root
// of a floppy image copied out into a folder of the page's file system, so
// that the page can offer each on its own for download. The image is read by
// the same file system that the session on it used. Only a file read out
// whole is copied: one that cannot be read (a damaged image) is named, with
// the reason, in a report instead.
#include <emscripten.h>

#include <string>
#include <vector>

#include "fat/system_disk_image.h"
#include "files/error_numbers.h"
#include "files/errors.h"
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

// The whole file, or the error that stopped its reading.
SystemError readOut(FileSystem& image, const std::string& name, std::string& bytes) {
    FileHandle from = -1;
    SystemError error = image.open("A:\\" + name, OpenAccess::ReadOnly, from);
    if (error != SystemError::None) return error;
    std::vector<char> buffer(64 * 1024);
    std::size_t got = 0;
    while ((error = image.readAt(from, buffer.data(), buffer.size(), static_cast<std::int64_t>(bytes.size()), got)) ==
               SystemError::None &&
           got > 0) {
        bytes.append(buffer.data(), got);
    }
    image.close(from);
    return error;
}

// Writes `bytes` as the new file `target`; on failure nothing of it stays.
SystemError writeNew(FileSystem& host, const std::string& target, const std::string& bytes) {
    FileHandle to = -1;
    SystemError error = host.createExclusive(target, to);
    if (error != SystemError::None) return error;
    error = bytes.empty() ? SystemError::None : host.write(to, bytes.data(), bytes.size());
    const SystemError closed = host.close(to);
    if (error == SystemError::None) error = closed;
    if (error != SystemError::None) host.remove(target);
    return error;
}

// Why a file was not copied, as the page says it.
std::string reasonFor(SystemError error) {
    if (error == SystemError::DeviceFault) return "the image is damaged";
    if (error == SystemError::NoSpace || error == SystemError::TooLarge) return "the page has no room left for it";
    return std::string(errorText(errorNumberFor(error, SystemStep::Reading)));
}

}  // namespace

// Copies every file in the root of the image at `imagePath` that can be read
// out whole into `folder` under its 8.3 name, and writes a line "NAME<TAB>
// REASON" for each of the others to the new file `report` (left empty when
// all were copied). Returns 0 when all were copied, 1 when the image could
// not be read or a file not copied (those that were stay).
extern "C" EMSCRIPTEN_KEEPALIVE int copyImageFiles(const char* imagePath, const char* folder, const char* report) {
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
    std::string unread;
    for (const std::string& name : names) {
        std::string bytes;
        SystemError error = readOut(image, name, bytes);
        if (error == SystemError::None) error = writeNew(host, std::string(folder) + "/" + name, bytes);
        if (error == SystemError::None) continue;
        complete = false;
        unread += name + "\t" + reasonFor(error) + "\n";
    }
    if (writeNew(host, report, unread) != SystemError::None) return 1;
    return complete ? 0 : 1;
}
