// The console's one long-lived state and the operations over it. Output is
// gathered in `pendingOutput` and written before every read of input, at the
// bell and at the end, so the number of writes grows with the prompts, not
// with the characters.
//
// On a terminal a line end is CR LF, a character printed at column 80 goes to
// the next line first, and every byte outside 32..126 shows as its code page
// 437 glyph. Redirected output gets the bytes exactly, LF line ends and no
// inserted line ends; the column counts every byte written (print forms,
// prompts, echo, "*Break*") and wraps at 80 as on the screen, so fit test and
// zones come out the same.
//
// Echo of a typed line on redirected output: only characters added at the
// end of the line are written, as they come; other edits (deletions, cursor
// moves, overwriting) write nothing there.
#include "console/console.h"

#include <algorithm>
#include <vector>

#include "console/cp437.h"
#include "console/host.h"
#include "console/keys.h"
#include "console/line_edit.h"
#include "console/print_form.h"
#include "console/program_end.h"
#include "console/render.h"
#include "console/utf8.h"
#include "console/values.h"
#include "files/errors.h"  // InputPastEndOfFile: the input ended inside an answer

namespace {

// How long the rest of an escape sequence may take to arrive before a lone
// Esc is taken as the Esc key.
constexpr int escapeWaitMs = 50;
constexpr int keyNone = -1;

struct ConsoleState {
    ConsoleHost host;
    int column = 0;
    std::string pendingOutput;
    std::string pendingInput;
    bool inputEnded = false;
    bool outputGone = false;
    bool skipLineFeed = false;  // input that is not a terminal: an LF right after a CR
    bool resumed = false;       // the program was stopped and continued: redraw the edit line
};

ConsoleState& console() {
    static ConsoleState state;
    return state;
}

bool outputIsTerminal() { return console().host.outputIsTerminal; }

void writePending() {
    ConsoleState& c = console();
    if (c.pendingOutput.empty()) return;
    std::string bytes;
    bytes.swap(c.pendingOutput);
    if (c.outputGone || !c.host.writeOutput) return;
    try {
        c.host.writeOutput(bytes);
    } catch (const ProgramEnd&) {
        c.outputGone = true;
        throw;
    }
}

// ---- Output: the column model ----

void endLine() {
    ConsoleState& c = console();
    c.pendingOutput += outputIsTerminal() ? "\r\n" : "\n";
    c.column = 0;
}

// A character printed at column 80 goes to column 0 of the next line first:
// a terminal gets the line end, redirected output only the count (no line
// end is inserted there), so both keep the same column.
void wrapIfFull() {
    ConsoleState& c = console();
    if (c.column < consoleWidth) return;
    if (outputIsTerminal()) {
        endLine();
    } else {
        c.column = 0;
    }
}

// One character position: `shown` is what the screen gets for it.
void emitCharacter(std::string_view shown) {
    ConsoleState& c = console();
    wrapIfFull();
    c.pendingOutput += shown;
    ++c.column;
}

// Printed bytes without the fit test, wrapping at 80. Each byte is one
// column, so the text goes out in runs up to the end of the line: what is
// decided per item is decided once, not per character.
void emitText(std::string_view text) {
    ConsoleState& c = console();
    bool terminal = c.host.outputIsTerminal;
    while (!text.empty()) {
        wrapIfFull();
        std::size_t run = std::min(text.size(), static_cast<std::size_t>(consoleWidth - c.column));
        if (terminal) {
            appendTerminalGlyphs(c.pendingOutput, text.substr(0, run));
        } else {
            c.pendingOutput.append(text.substr(0, run));
        }
        c.column += static_cast<int>(run);
        text.remove_prefix(run);
    }
}

void fitItem(int length) {
    if (itemNeedsNewLine(console().column, length)) endLine();
}

// ---- Input: keys ----

// Reads what the host has (waiting up to `waitMs`, < 0 without limit) into
// the pending input; writes out what is gathered first. The host's count.
int readMoreInput(int waitMs) {
    ConsoleState& c = console();
    writePending();
    char buffer[512];  // a paste arrives in a few reads; a key is a few bytes
    int n = c.host.readInput ? c.host.readInput(buffer, static_cast<int>(sizeof buffer), waitMs) : 0;
    if (n > 0) c.pendingInput.append(buffer, static_cast<std::size_t>(n));
    if (n == 0) c.inputEnded = true;
    if (n == inputResumed) c.resumed = true;
    return n;
}

// The next key, waiting up to `waitMs`; keyNone when none came in time,
// keyEndOfInput once the input has ended.
int nextKey(int waitMs) {
    ConsoleState& c = console();
    for (;;) {
        if (!c.pendingInput.empty()) {
            if (!c.host.inputIsTerminal) {
                unsigned char byte = static_cast<unsigned char>(c.pendingInput[0]);
                c.pendingInput.erase(0, 1);
                bool skip = c.skipLineFeed && byte == '\n';
                c.skipLineFeed = byte == '\r';
                if (skip) continue;
                return pipedKey(byte);
            }
            DecodedKey d = decodeTerminalKey(c.pendingInput, !c.inputEnded);
            if (d.consumed == 0) {
                if (readMoreInput(escapeWaitMs) > 0) continue;
                d = decodeTerminalKey(c.pendingInput, false);
            }
            c.pendingInput.erase(0, d.consumed);
            return d.key;
        }
        if (c.inputEnded) return keyEndOfInput;
        if (readMoreInput(waitMs) < 0) return keyNone;
    }
}

// Keys typed ahead on a terminal are thrown away (piped input is left alone:
// it is not typed ahead, and it may never end). The reads are bounded so that
// a terminal that never stops sending cannot hold the program here.
constexpr int mostTypeaheadReads = 1000;

void discardTypeahead() {
    ConsoleState& c = console();
    if (!c.host.inputIsTerminal) return;
    c.pendingInput.clear();
    for (int i = 0; i < mostTypeaheadReads && !c.inputEnded && readMoreInput(0) > 0; ++i) c.pendingInput.clear();
}

// ---- Prompted input ----

struct EditScreen {
    int startColumn = 0;  // where the typed line starts
    int cursorRow = 0;    // terminal: screen line of the cursor, from the first
};

void refresh(EditScreen& screen, const LineEdit& line) {
    EditRefresh r = renderEditLine(screen.startColumn, screen.cursorRow, line.text, line.cursor);
    console().pendingOutput += r.bytes;
    screen.cursorRow = r.cursorRow;
}

// Puts the cursor behind the typed text and brings the column model there.
// Redirected output: the echo has counted every byte it wrote already.
void moveBehindText(EditScreen& screen, LineEdit& line) {
    if (!outputIsTerminal()) return;
    line.cursor = line.text.size();
    refresh(screen, line);
    // A text ending on the last column leaves the cursor on the next line.
    console().column =
        static_cast<int>((static_cast<std::size_t>(screen.startColumn) + line.text.size()) % consoleWidth);
}

[[noreturn]] void breakProgram(EditScreen& screen, LineEdit& line) {
    ConsoleState& c = console();
    moveBehindText(screen, line);
    discardTypeahead();
    emitText("*Break*");
    if (c.host.inputIsTerminal && c.host.outputIsTerminal) {
        endLine();
        emitText("Hit any key to return to system");
        writePending();
        if (c.host.pauseBriefly) c.host.pauseBriefly();
        discardTypeahead();
        while (nextKey(-1) == keyNone) {
        }
        endLine();
    }
    writePending();
    throw ProgramEnd{};
}

// Redirected output: the characters added at the end, counted like printed
// ones, so the column is right wherever the input stops.
void echoAppended(const std::string& before, const LineEdit& line) {
    if (line.text.size() <= before.size() || line.text.compare(0, before.size(), before) != 0) return;
    emitText(std::string_view(line.text).substr(before.size()));
}

void showPrompt(std::string_view prompt) {
    emitText(prompt);
    emitText("? ");
}

// After the program was stopped and continued the screen holds what others
// wrote meanwhile: the prompt and the line so far are drawn again on the
// cursor's line.
void redrawEditLine(std::string_view prompt, EditScreen& screen, const LineEdit& line) {
    ConsoleState& c = console();
    c.resumed = false;
    if (!outputIsTerminal()) return;
    c.pendingOutput += "\r";
    c.column = 0;
    showPrompt(prompt);
    screen = EditScreen{c.column, 0};
    refresh(screen, line);
}

// One line through the line editor, echoed as it is edited; `prompt` is
// already shown.
std::string readLine(std::string_view prompt) {
    ConsoleState& c = console();
    if (outputIsTerminal() && c.column >= consoleWidth) endLine();
    EditScreen screen{c.column, 0};
    LineEdit line;
    c.resumed = false;
    for (;;) {
        int key = nextKey(-1);
        if (c.resumed) redrawEditLine(prompt, screen, line);
        if (key == keyEndOfInput) raiseError(ErrorNumber::InputPastEndOfFile);
        if (key == keyNone) continue;
        std::string before = line.text;
        switch (applyKey(line, key)) {
            case EditOutcome::Bell:
                beep();
                break;
            case EditOutcome::BreakKey:
                breakProgram(screen, line);
            case EditOutcome::Accepted: {
                moveBehindText(screen, line);
                std::size_t end = static_cast<std::size_t>(screen.startColumn) + line.text.size();
                bool alreadyBelow = outputIsTerminal() && !line.text.empty() && end % consoleWidth == 0;
                if (!alreadyBelow) endLine();
                return line.text;
            }
            case EditOutcome::Edited:
                if (outputIsTerminal()) {
                    refresh(screen, line);
                } else {
                    echoAppended(before, line);
                }
                break;
        }
    }
}

void redoFromStart() {
    endLine();
    emitText("Redo from start");
    endLine();
}

}  // namespace

void clearScreen() {
    if (!outputIsTerminal()) return;
    console().pendingOutput += "\x1b[H\x1b[2J";
    console().column = 0;
}

void printLine(std::string_view text) {
    fitItem(static_cast<int>(text.size()));
    emitText(text);
    endLine();
}

void printText(std::string_view text) {
    fitItem(static_cast<int>(text.size()));
    emitText(text);
}

void printZoned(std::string_view text) {
    fitItem(static_cast<int>(text.size()));
    emitText(text);
    int pad = zonePadding(console().column);
    if (pad > 0) {
        constexpr std::string_view blanks = "              ";
        static_assert(blanks.size() == zoneWidth);
        emitText(blanks.substr(0, static_cast<std::size_t>(pad)));
    } else if (console().column != 0) {
        endLine();
    }
}

void printHostLine(std::string_view text) {
    std::vector<std::string> characters = hostCharacters(text);
    fitItem(static_cast<int>(characters.size()));
    for (const std::string& character : characters) emitCharacter(character);
    endLine();
}

void printInteger(long long value) { printText(numberForm(value)); }

std::string promptText(std::string_view prompt) {
    for (;;) {
        showPrompt(prompt);
        std::optional<std::string> value = readTextValue(readLine(prompt));
        if (value) return *value;
        redoFromStart();
    }
}

std::int16_t promptInteger(std::string_view prompt) {
    for (;;) {
        showPrompt(prompt);
        IntegerReading reading = readIntegerValue(readLine(prompt));
        if (reading.status == IntegerStatus::Accepted) return reading.value;
        if (reading.status != IntegerStatus::Unacceptable) {
            endLine();
            emitText(reading.status == IntegerStatus::Overflow ? "Overflow" : "Type mismatch");
        }
        redoFromStart();
    }
}

std::string pollKey() {
    for (;;) {
        int key = nextKey(0);
        if (key == keyNone) return {};
        if (key == keyEndOfInput) throw ProgramEnd{};
        std::string text = pollKeyText(key);
        if (!text.empty()) return text;
    }
}

void waitForKey() {
    ConsoleState& c = console();
    while (c.pendingInput.empty() && !c.inputEnded) {
        if (readMoreInput(-1) < 0) return;
    }
}

void beep() {
    if (!outputIsTerminal()) return;
    console().pendingOutput += '\a';
    writePending();
}

int consoleColumn() { return console().column; }

void flushConsole() { writePending(); }

void attachConsole(ConsoleHost host) {
    ConsoleState& c = console();
    c = ConsoleState{};
    c.host = std::move(host);
}
