#include "app/batch_template.h"

#include "app/batch_disk.h"
#include "app/batch_files.h"
#include "app/batch_plan.h"
#include "files/files.h"
#include "files/names.h"
#include "files/text.h"
#include "group/group_image.h"
#include "group/template_choice.h"

namespace {

// The first 240 bytes of a regular file on the computer, filled up with zero
// bytes as the reader fills a short file; false when it cannot be read.
bool readComputerTemplate(FileSystem& platform, const std::string& path, std::string& header) {
    FileKind kind = FileKind::Missing;
    if (platform.kindAt(path, kind) != SystemError::None || kind != FileKind::Regular) return false;
    FileHandle handle = -1;
    if (platform.open(path, OpenAccess::ReadOnly, handle) != SystemError::None) return false;
    header.assign(templateHeaderLength, '\0');
    std::size_t at = 0;
    SystemError error = SystemError::None;
    for (std::size_t got = 1; at < header.size() && got > 0 && error == SystemError::None; at += got) {
        got = 0;
        error = platform.readAt(handle, header.data() + at, header.size() - at, static_cast<std::int64_t>(at), got);
    }
    platform.close(handle);
    return error == SystemError::None;
}

}  // namespace

bool readBatchTemplate(Files& files, FileSystem& platform, const std::string& name, const std::string& startFolder,
                       BatchTemplate& found, TemplateProblem& problem) {
    const std::string wanted = name.empty() ? std::string(defaultTemplateName) : name;
    const std::string shown = " (" + printableText(wanted) + ")";
    // A name the disk cannot hold (a path on the computer with letters
    // beyond ASCII) is looked for on the computer alone.
    if (isTypableName(wanted) && nameExists(files.system, wanted)) {
        found.header = readTemplateHeader(files, wanted);
        found.file = fileKeyOf(files.system, locateFile(files.system, resolveName(files.system, wanted, false)));
    } else if (const std::string path = pathFrom(platform, startFolder, name);
               !name.empty() && readComputerTemplate(platform, path, found.header)) {
        found.file = fileKeyOf(platform, path);
    } else {
        problem.message = "File not found" + shown;
        return false;
    }
    if (hasTemplateSignature(found.header)) return true;
    problem.message = "not a Velkara voice file" + shown;
    return false;
}
