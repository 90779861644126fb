/*
 * Looks for the template in the disk's file system first and then, for a name the user gave, on
 * the computer. Both ways fill the same header, so the one signature check at the end serves both.
 */
#include "app/batch_template.h"

#include <fstream>
#include <iterator>
#include <system_error>

#include "app/batch_files.h"
#include "app/batch_plan.h"
#include "files/files.h"
#include "group/group_image.h"
#include "group/template_choice.h"

namespace {

// The first 240 bytes of a file on the computer, filled up with zero bytes
// as the reader fills a short file; false when it cannot be read.
bool readComputerTemplate(const std::filesystem::path& file, std::string& header) {
    std::error_code error;
    // With the error code, a missing or unreachable path gives false instead of an exception; a
    // folder is turned away here too.
    if (!std::filesystem::is_regular_file(file, error)) return false;
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    header.assign(templateHeaderLength, '\0');
    in.read(header.data(), templateHeaderLength);
    // A 100-byte file sets the end and fail bits but not the bad bit, so it counts as read, with
    // 140 zero bytes behind it.
    return !in.bad();
}

}  // namespace

bool readBatchTemplate(Files& files, const std::string& name, const std::filesystem::path& startFolder,
                       BatchTemplate& found, TemplateProblem& problem) {
    const std::string wanted = name.empty() ? std::string(defaultTemplateName) : name;
    const std::string shown = " (" + printableText(wanted) + ")";
    if (nameExists(files.system, wanted)) {
        found.header = readTemplateHeader(files, wanted);
        found.nameOnDisk = nameInCurrentFolder(files.system, wanted);
    } else if (name.empty() || !readComputerTemplate(startFolder / std::filesystem::path(name), found.header)) {
        problem.message = "File not found" + shown;
        return false;
    }
    if (hasTemplateSignature(found.header)) return true;
    problem.message = "not a Velkara voice file" + shown;
    return false;
}
