#include "app/conversion.h"

#include <string>

#include "app/voice_steps.h"
#include "console/console.h"
#include "files/channels.h"
#include "files/text.h"
#include "files/errors.h"
#include "group/group_image.h"
#include "group/template_choice.h"

void convertVoice(Files& files, const DialogueState& state, int v) {
    if (v < 1 || v > voiceCount) raiseError(ErrorNumber::IllegalFunctionCall);
    std::string header = chooseTemplate(files);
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
    writeGroupFile(files, group);
}
