#include "app/conversion.h"

#include <string>

#include "console/console.h"
#include "files/errors.h"
#include "group/group_file.h"
#include "group/group_image.h"
#include "group/template_choice.h"

void convertVoice(Files& files, const DialogueState& state, int v) {
    if (v < 1 || v > voiceCount) raiseError(5);
    std::string header = chooseTemplate(files);
    // The name fields are shown before the image is built. Only split 1 can
    // hold a wave number the image refuses (every further split written has
    // a named wave, below 64), so a refusal still comes after the field of
    // the split that causes it and no other.
    for (const VoiceSplit& split : writtenSplits(state.splits, state.waves))
        printLine(waveNameField(state.waves, split.wave));
    std::string image = composeGroupImage(header, state.splits, state.waves);
    std::string name = groupFileName(state.voiceNames.names[static_cast<std::size_t>(v)]);
    writeGroupFile(files, name, image);
}
