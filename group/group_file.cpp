#include "group/group_file.h"

#include "files/channels.h"
#include "files/errors.h"
#include "files/files.h"
#include "files/names.h"
#include "files/text.h"

namespace {

constexpr int outputChannel = 2;
constexpr std::string_view groupExtension = ".o01";

}  // namespace

std::string groupFileName(std::string_view voiceName) {
    std::string kept = leftPart(trimTrailingBlanks(voiceName), 8);
    // The name comes from the voice file, not from the user: it must stay a
    // plain name in the current folder. A refusal names it as it was made.
    const std::string made = kept + std::string(groupExtension);
    if (hasDrivePrefix(kept)) raiseFileError(ErrorNumber::DeviceUnavailable, made);
    if (kept.find_first_of("/\\") != std::string::npos) raiseFileError(ErrorNumber::BadFileName, made);
    if (kept.empty()) raiseFileError(ErrorNumber::BadFileName, made);  // blanks only would give the hidden ".o01"
    for (char& c : kept)
        if (c == ' ') c = '_';
    return kept + std::string(groupExtension);
}

void writeGroupFile(Files& files, std::string_view name, const std::string& image) {
    writeGroupFile(files, resolveName(files.system, name, false), name, image);
}

void writeGroupFile(Files& files, const ResolvedName& resolved, std::string_view name, const std::string& image) {
    openOutputFile(files, resolved, name, outputChannel, NameOrigin::Made);
    writeBytes(files, outputChannel, image);
    closeChannels(files, {outputChannel});
}
