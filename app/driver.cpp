/*
 * Runs the dialogue as two nested loops over one DialogueState. Each setup pass reads a setup file
 * and its voice file into the state, then repeats the voice pass, which converts from that state
 * until the user enters 0 and declines to leave. The loops end only by an exception: ProgramEnd
 * passes through to the caller, while a numbered error or lack of memory is recorded and ends in
 * the error screen.
 */
#include "app/driver.h"

#include <array>
#include <new>
#include <string_view>

#include "app/conversion.h"
#include "app/dialogue_state.h"
#include "app/sampler_files.h"
#include "console/console.h"
#include "console/listing.h"
#include "console/program_end.h"
#include "fat/system_disk_image.h"
#include "files/errors.h"
#include "files/text.h"
#include "tx16w/voice_file.h"
#include "tx16w/voice_layout.h"

namespace {

constexpr std::string_view defaultSetupName = "SETUP.s01";

// The size has to match the number of lines: a spare element would be an empty view and print as
// one more blank line.
constexpr std::array<std::string_view, 20> helpLines = {
    "On a disk with the tx16w setup and voice files (samename.Sxx and samename.Vxx),",
    "save a copy of a Velkara voice file (nnnnnnnn.Oxx) as a template. (Use one with",
    "same approximate voice parameters for easier conversion.)",
    "",
    "'Login' on the same drive as has the Yamaha files (eg A:>). Run this",
    "conversion program from that drive. ",
    "",
    "When asked for file names, type in the full name including dot-extensions.",
    "",
    "A Velkara voice file of the same name as the chosen voice is saved to the disk. ",
    "Put the disk in the tx16w and use Velkara voice utility 'load'.  Velkara will",
    "prompt for missing waves.  Touch up the group parameters as needed.",
    "",
    "IMPORTANT: You'll need to go to Wave Edit and use the Wave Pitch/Auto function",
    "on each wave for proper playback pitch.",
    "",
    "Velkara may get confused about Yam waves with same name (Sample_r.W01,",
    "Sample_r.W02, etc.) You'll need to reload these waves seperately using",
    "the wave utility 'load'.",
    "",
};

// Polls until a key arrives; the key itself is discarded.
void waitForAnyKey() {
    while (pollKey().empty()) waitForKey();
}

// One pass of the voice loop: the list, the voice prompt, then a conversion
// or the leave question; declining to leave sets `restart`.
void voicePass(Files& files, DialogueState& state, DiskImage* image) {
    listVoices(state);
    state.voiceNumber = promptInteger("Voice to do by number");
    state.restart = false;
    if (state.voiceNumber == 0) {
        // Closed before the question, because the setup file of a following pass is opened on the
        // same channel 1.
        closeVoiceFile(state.voiceFile);
        state.answer = promptText("Exit program? (Y)");
        // Only a lone Y or y leaves; an empty reply counts as declining and goes back to the setup
        // prompt.
        if (state.answer == "Y" || state.answer == "y") throw ProgramEnd{};
        state.restart = true;
        return;
    }
    // Only 1..32 name a voice; any other number shows the list again.
    if (state.voiceNumber < 1 || state.voiceNumber > voiceCount) return;
    // Has to come before the conversion, which works from the splits this call stores in the
    // state.
    showVoiceSplits(state, state.voiceNumber);
    savingAfter(image, [&] { convertVoice(files, state, state.voiceNumber); });
}

void setupPass(Files& files, DialogueState& state, DiskImage* image) {
    printLine("");
    listDirectory(files, "*.s??");
    std::string typed = promptText("Name of Setup File");
    state.setupName = typed.empty() ? std::string(defaultSetupName) : typed;
    printLine("");
    printZoned(state.setupName);
    savingAfter(image, [&] { showSetupFile(files, state); });
    // Follows the setup file, which has given up channel 1 by now; the voice file then keeps that
    // channel through the voice loop.
    savingAfter(image, [&] { showVoiceFile(files, state); });
    // The test comes after the pass because `restart` is still true when a declined exit leads
    // here again; voicePass clears it first.
    do {
        voicePass(files, state, image);
    } while (!state.restart);
}

}  // namespace

void showHelp(bool withIntroduction) {
    if (withIntroduction) {
        printLine("This program puts tx16w voice/timbers into a Velkara voice/group:");
        printLine("");
    }
    for (std::string_view line : helpLines) printLine(line);
    printText("Hit key to exit");
    waitForAnyKey();
}

void errorScreen() {
    beep();
    printLine("Error somewhere.  Please check the following:");
    showHelp(false);
}

void runDialogue(Files& files, std::optional<NumberedError>& shownError, DiskImage* image) {
    clearScreen();
    DialogueState state;
    try {
        showHelp(true);
        for (;;) setupPass(files, state, image);
    } catch (const NumberedError& error) {
        shownError = error;
    } catch (const std::bad_alloc&) {
        // This exception carries no number, so it is given one and reported like the others; with
        // nothing in `about`, the summary has no parentheses.
        shownError = NumberedError{ErrorNumber::OutOfMemory, {}};
    }
    // Outside the try, so that an error raised while this screen is shown goes to the caller and
    // does not start the screen again.
    errorScreen();
}

std::string errorSummary(const NumberedError& error) {
    std::string line = "tx2velkara: ";
    line += errorText(error.number);
    if (!error.about.empty()) {
        line += " (" + printableText(error.about) + ")";
    }
    return line;
}
