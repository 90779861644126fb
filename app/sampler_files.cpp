/*
 * Prints the setup and voice files to the console while filling the DialogueState that later steps
 * read. showSetupFile stores the wave names, and showVoiceFile the open voice file and the voice
 * names; showVoiceSplits uses all three, so it must come after both. listVoices needs only the
 * voice names. Wave slots count from 0, while voices and split rows count from 1.
 */
#include "app/sampler_files.h"

#include <string_view>

#include "console/console.h"
#include "files/text.h"
#include "tx16w/listed_waves.h"
#include "tx16w/setup_file.h"

namespace {

// A version mark is shown as the character itself, in a print zone.
void showVersionMark(char mark) {
    // A zero mark prints nothing, not even the label.
    if (mark == '\0') return;
    printText("Version: ");
    printZoned(std::string_view(&mark, 1));
}

// A numbered list entry: the number, "-", the name in its zone.
void showEntry(int number, std::string_view name) {
    printInteger(number);
    printText("-");
    printZoned(name);
}

}  // namespace

void showSetupFile(Files& files, DialogueState& state) {
    SetupFile setup = openSetupFile(files, state.setupName);
    showVersionMark(setup.versionMark);
    printLine("Waves Used:");
    printLine("");
    for (int wave = 0; wave < waveCount; ++wave) {
        std::string& name = state.waves.names[static_cast<std::size_t>(wave)];
        // Stored even when empty, so an unused slot replaces a name left there by an earlier setup
        // file.
        name = readWaveName(setup, wave);
        if (!name.empty()) showEntry(wave, name);
        skipWaveData(setup);
    }
    closeSetupFile(setup);
    printLine("");
    printLine("");
}

void showVoiceFile(Files& files, DialogueState& state) {
    std::string name = voiceFileName(state.setupName);
    printZoned(name);
    state.voiceFile = openVoiceFile(files, name);
    showVersionMark(state.voiceFile.versionMark);
    state.voiceNames = readVoiceNames(state.voiceFile);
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
