#include "app/sampler_files.h"

#include <string_view>

#include "app/voice_steps.h"
#include "console/console.h"
#include "files/errors.h"
#include "files/text.h"
#include "tx16w/listed_waves.h"

namespace {

// A version mark is shown as the character itself, in a print zone.
void showVersionMark(char mark) {
    // A zero mark prints nothing, not even the label.
    if (mark == '\0') return;
    printText("Version: ");
    printZoned(std::string_view(&mark, 1));
}

// A numbered list entry: the number, "-", the name in its zone.
void showEntry(int number, const std::string& name) {
    printInteger(number);
    printText("-");
    printZoned(name);
}

}  // namespace

void showSetupFile(Files& files, DialogueState& state) {
    ReadingSeen seen;
    seen.opened = [](char mark) {
        showVersionMark(mark);
        printLine("Waves Used:");
        printLine("");
    };
    seen.waveName = showEntry;
    state.waves = readSetupWaves(files, state.setupName, seen);
    printLine("");
    printLine("");
}

void showVoiceFile(Files& files, DialogueState& state) {
    // A setup name that no voice file's name can be made from is the fault.
    std::string name = namingErrors(state.setupName, [&] { return voiceFileName(state.setupName); });
    printZoned(name);
    ReadingSeen seen;
    seen.opened = showVersionMark;
    state.voiceNames = readVoiceFileNames(files, name, state.voiceFile, seen);
}

void listVoices(const DialogueState& state) {
    printLine(" Voices available:");
    printLine("");
    for (int v = 1; v <= voiceCount; ++v) {
        const std::string& name = state.voiceNames.names[static_cast<std::size_t>(v)];
        // Numbers are not closed up over a hidden voice: if voice 2 is skipped, the list goes from
        // 1 to 3.
        if (findText(name, "init") != 0) continue;  // hidden, still choosable
        showEntry(v, name);
    }
    printLine("");
}

void showVoiceSplits(DialogueState& state, int v) {
    state.splits = readVoiceSplits(state.voiceFile, v, state.splits);
    printLine("");
    printText("Waves in ");
    printLine(state.voiceNames.names[static_cast<std::size_t>(v)]);
    int listed = listedWaveCount(state.splits, state.waves);
    for (int e = 1; e <= listed; ++e)
        printZoned(waveName(state.waves, state.splits.rows[static_cast<std::size_t>(e)].wave));
    printLine("");
    printLine("");
}
