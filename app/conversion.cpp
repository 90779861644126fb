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
#include "group/group_file.h"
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
    // Each name is resolved once: the template where it was read, the group
    // file's for the check and the write alike.
    const FileKey templateFile = fileKeyOf(files.system, chosen.path);
    const ResolvedName groupName = resolveName(files.system, group.name, false);
    const std::string groupPath = locateFile(files.system, groupName, &files.listed);
    if (isSameFile(templateFile, fileKeyOf(files.system, groupPath)))
        raiseFileError(ErrorNumber::PermissionDenied, group.created + " is the template");
    writeGroupFile(files, groupName, group.name, group.image);
}
