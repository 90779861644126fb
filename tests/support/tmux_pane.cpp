/*
 * Drives a program inside a tmux pane by running tmux commands through the shell and reading what
 * they print. The constructor writes a script that runs the program and leaves its process id,
 * exit status and terminal settings as small files, then starts a detached session on that script.
 * Keys go in and the screen comes out through tmux, while the process id, the end and the settings
 * are learnt from the files. All waiting is repeated asking through one polling helper with a time
 * limit. The script sleeps after the program has ended, so the last screen can still be read.
 */
#include "tmux_pane.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <thread>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

// The command's error text and exit status are dropped, so a tmux call that fails shows only as an
// empty or short result.
std::string capture(const std::string& command) {
    std::string out;
    if (FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r")) {
        char buffer[4096];
        std::size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
        pclose(pipe);
    }
    return out;
}

// Polls `done` until it holds, or `milliseconds` have gone by (the time
// limit only ends a wait for what will never come).
bool waitUntil(const std::function<bool()>& done, int milliseconds = hangSeconds * 1000) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;) {
        // The condition is tested before the clock, so even a limit of 0 gives it one chance.
        if (done()) return true;
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

}  // namespace

bool tmuxAvailable() { return std::system("command -v tmux >/dev/null 2>&1") == 0; }

TmuxPane::TmuxPane(const std::string& program, const std::string& folder, const std::vector<std::string>& arguments,
                   int columns) {
    static std::atomic<int> counter{0};
    // The process id keeps test processes running side by side apart, and the counter keeps the
    // panes of one process apart: txpane-4711-0, then txpane-4711-1.
    socket = "txpane-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
    auto at = [this](const char* name) { return shellQuote((files.path / name).string()); };
    std::string command = shellQuote(program);
    // Appended piece by piece: a blank joined in front of the quoted argument
    // makes g++ 12 at -O3 warn of an overlap that is not there.
    for (const std::string& argument : arguments) {
        command += ' ';
        command += shellQuote(argument);
    }
    // The program replaces a shell that first notes its process id, so the
    // program keeps the pane's terminal as its standard input and output.
    writeFile(files.path / "run.sh", "cd " + shellQuote(folder) + " || exit 1\n" + "stty -g > " + at("before") +
                                         "\n" + "sh -c 'echo $$ > \"$1\"; shift; exec \"$@\"' sh " + at("pid") +
                                         " " + command + "\n" + "echo $? > " + at("status.tmp") + "\n" +
                                         "stty -g > " + at("after") + "\n" + "mv " + at("status.tmp") + " " +
                                         at("status") + "\n" + "sleep 300\n");
    // The script's path is quoted twice, once for the shell that runs tmux and once for the shell
    // that tmux starts in the pane. The script records the settings in "after" before it moves
    // "status.tmp" to "status", so whoever finds a status finds it whole and the settings already
    // there.
    tmux("new-session -d -x " + std::to_string(columns) + " -y 24 -s pane " + shellQuote("sh " + at("run.sh")));
}

TmuxPane::~TmuxPane() { tmux("kill-server"); }

std::string TmuxPane::tmux(const std::string& arguments) const {
    // -L picks the private server by name, and -f /dev/null keeps the user's tmux configuration
    // from changing keys or sizes.
    return capture("tmux -L " + socket + " -f /dev/null " + arguments);
}

// With -l tmux does not look up key names: "Enter" is typed as five letters.
void TmuxPane::type(const std::string& literal) const { tmux("send-keys -t pane -l " + shellQuote(literal)); }

// The keys are not quoted, so one call can send several, such as "C-c Enter".
void TmuxPane::press(const std::string& keys) const { tmux("send-keys -t pane " + keys); }

// -N keeps the blanks at the ends of lines.
std::string TmuxPane::screen() const { return tmux("capture-pane -p -N -t pane"); }

std::string TmuxPane::history() const { return tmux("capture-pane -p -N -S - -t pane"); }

std::string TmuxPane::title() const { return tmux("display-message -p -t pane '#{pane_title}'"); }

bool TmuxPane::waitFor(const std::string& text) const {
    return waitForScreen([&](const std::string& shown) { return shown.find(text) != std::string::npos; });
}

bool TmuxPane::waitForScreen(const std::function<bool(const std::string&)>& shows) const {
    return waitUntil([&] { return shows(screen()); });
}

bool TmuxPane::waitForUnreadInput() const {
    std::string tty = tmux("display-message -p -t pane '#{pane_tty}'");
    while (!tty.empty() && tty.back() == '\n') tty.pop_back();
    // The terminal is opened only to ask about its queue. Nothing is read from it, which would
    // take bytes from the program, and O_NOCTTY keeps it from becoming the test's own controlling
    // terminal.
    int terminal = open(tty.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
    if (terminal < 0) return false;
    const bool waiting = waitUntil([&] {
        int unread = 0;
        return ioctl(terminal, FIONREAD, &unread) == 0 && unread > 0;
    });
    close(terminal);
    return waiting;
}

int TmuxPane::pid() const {
    std::string text;
    // The shell creates the file before echo fills it, so the wait is for content. The number
    // stays right after the start, because exec keeps the process id.
    waitUntil([&] { return !(text = readFile(files.path / "pid")).empty(); });
    return text.empty() ? -1 : std::atoi(text.c_str());
}

bool TmuxPane::waitForEnd(int milliseconds) const {
    return waitUntil([&] { return !exitStatus().empty(); }, milliseconds);
}

// The line end is cut off so that callers can compare with "0". The shell reports a program ended
// by signal n as 128 + n, so an interrupt gives "130".
std::string TmuxPane::exitStatus() const {
    std::string status = readFile(files.path / "status");
    while (!status.empty() && (status.back() == '\n' || status.back() == '\r')) status.pop_back();
    return status;
}

std::string TmuxPane::settingsBefore() const { return readFile(files.path / "before"); }

std::string TmuxPane::settingsAfter() const { return readFile(files.path / "after"); }

void expectCleanEnd(const TmuxPane& pane, const std::string& status) {
    // ASSERT_TRUE leaves only this function: the caller's test goes on, but a program still
    // running is not compared further.
    ASSERT_TRUE(pane.waitForEnd()) << pane.screen();
    EXPECT_EQ(pane.exitStatus(), status);
    // Without this, two empty records would pass as equal settings.
    EXPECT_FALSE(pane.settingsBefore().empty());
    EXPECT_EQ(pane.settingsAfter(), pane.settingsBefore());
}

void pressKeysUntilEnd(const TmuxPane& pane) {
    // Each wait of 200 ms is both the test for the end and the pause between keys. Nothing is
    // reported when the time runs out, so the caller has to check the end itself.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(hangSeconds);
    while (!pane.waitForEnd(200) && std::chrono::steady_clock::now() < deadline) pane.press("Space");
}
