#include "app/conversion.h"

#include <string>

#include "app/voice_steps.h"
#include "console/console.h"
#include "files/channels.h"
#include "files/text.h"
#include "files/errors.h"
#include "files/file_key.h"
#include "files/files.h"
#include "files/names.h"
#include "group/group_image.h"
#include "group/template_choice.h"

void convertVoice(Files& files, const DialogueState& state, int v) {
    if (v < 1 || v > voiceCount) raiseError(ErrorNumber::IllegalFunctionCall);
    const ChosenTemplate chosen = chooseTemplate(files);
    const std::string& header = chosen.header;
    // The name fields are shown before the image is built. Only split 1 can
    // hold a wave number the image refuses (every further split written has
    // a named wave, below 64), so a refusal still comes after the field of
    // the split that causes it and no other.
    for (const VoiceSplit& split : writtenSplits(state.splits, state.waves))
        printLine(waveNameField(state.waves, split.wave));
    const std::string& voiceName = state.voiceNames.names[static_cast<std::size_t>(v)];
    // What the image refuses (a wave number beyond a byte) is the voice's.
    const std::string voice = "voice " + std::to_string(v) + " (" + trimTrailingBlanks(voiceName) + ") of " +
                              channelFileName(files, state.voiceFile.byte.channel);
    const GroupFile group =
        namingErrors(voice, [&] { return composeGroupFile(header, state.splits, state.waves, voiceName); });
    // The template just read is never replaced: the user's own voice file
    // would be lost.
    const std::string templatePath = locateFile(files.system, resolveName(files.system, chosen.name, false));
    const FileKey templateFile = fileKeyOf(files.system, templatePath);
    if (isSameFile(templateFile, fileKeyOf(files.system, groupFilePath(files, group))))
        raiseFileError(ErrorNumber::PermissionDenied, group.created + " is the template");
    writeGroupFile(files, group);
}
