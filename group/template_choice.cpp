/*
 * Asks for a template until a file's first 240 bytes hold the signature, reading each candidate as
 * one record through channel 2. The reader closes that channel before the signature is judged, so
 * the next answer can open it again.
 */
#include "group/template_choice.h"

#include "console/console.h"
#include "console/listing.h"
#include "files/channels.h"
#include "files/text.h"
#include "group/group_image.h"

namespace {

constexpr int templateChannel = 2;
constexpr std::string_view templateSignature = "VLKVV";

}  // namespace

std::string readTemplateHeader(Files& files, std::string_view name, std::string* foundAt) {
    openRecordFile(files, name, templateChannel, templateHeaderLength, RecordAccess::Read);
    if (foundAt != nullptr) *foundAt = channelSystemPath(files, templateChannel);
    FieldRef header;
    bindFields(files, templateChannel, {{templateHeaderLength, &header}});
    readNextRecord(files, templateChannel);
    // Copied out while the channel is still open, because the field is bound to that channel's
    // record.
    std::string copy = fieldValue(files, header);
    closeChannels(files, {templateChannel});
    return copy;
}

// findText gives 0 for no match, so the signature counts anywhere in the header, not only at its
// start.
bool hasTemplateSignature(const std::string& header) { return findText(header, templateSignature) != 0; }

ChosenTemplate chooseTemplate(Files& files) {
    for (;;) {
        listDirectory(files, "*.o??");
        std::string typed = promptText("Name of Velkara Voice File for templet: (or <cntrl> C to exit): ");
        std::string name = typed.empty() ? std::string(defaultTemplateName) : typed;
        std::string path;
        std::string header = readTemplateHeader(files, name, &path);
        if (hasTemplateSignature(header)) return {header, name, path};
        printLine("");
        printLine("Need full name:");
    }
}
