/*
 * Runs a program in a terminal of its own, inside a detached tmux server, so that tests can send
 * keys and read the screen. The constructor writes a shell script that runs the program and notes
 * its process id, its exit status and the terminal settings before and after in files under
 * `files.path`. The methods either send tmux a command or read those files, and the waiting ones
 * poll until the text or file appears. The destructor stops the server.
 */
#include "tmux_pane.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <thread>

#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// Error text is discarded, so a command that fails looks the same as one that prints nothing.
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

bool waitUntil(const std::function<bool()>& done, int milliseconds = 20000) {
    // The default of 20000 gives 400 checks. The time `done` itself takes is not counted, so the
    // real wait can be longer.
    for (int i = 0; i < milliseconds / 50; ++i) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

}  // namespace

bool tmuxAvailable() { return std::system("command -v tmux >/dev/null 2>&1") == 0; }

std::string shellQuote(const std::string& text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

TmuxPane::TmuxPane(const std::string& program, const std::string& folder, const std::vector<std::string>& arguments) {
    static std::atomic<int> counter{0};
    // Process id and counter together give each pane its own server, also when several test
    // processes run at once.
    socket = "txpane-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
    // In the script, `status` is written under another name and renamed last, so once it appears
    // it is complete and `after` exists too; `waitForEnd` relies on that order. The closing
    // `sleep` keeps the pane open, so the last screen can still be read.
    std::string d = files.path.string();
    std::string command = shellQuote(program);
    for (const std::string& argument : arguments) command += " " + shellQuote(argument);
    // The program replaces a shell that first notes its process id, so the
    // program keeps the pane's terminal as its standard input and output.
    writeFile(files.path / "run.sh", "cd " + shellQuote(folder) + " || exit 1\n" + "stty -g > " + d + "/before\n" +
                                         "sh -c 'echo $$ > \"$1\"; shift; exec \"$@\"' sh " + d + "/pid " +
                                         command + "\n" + "echo $? > " + d + "/status.tmp\n" +
                                         "stty -g > " + d + "/after\n" + "mv " + d + "/status.tmp " + d +
                                         "/status\n" + "sleep 300\n");
    tmux("new-session -d -x 80 -y 24 -s pane " + shellQuote("sh " + d + "/run.sh"));
}

TmuxPane::~TmuxPane() { tmux("kill-server"); }

std::string TmuxPane::tmux(const std::string& arguments) const {
    // The empty configuration keeps a user's own tmux settings out of the tests. The line goes
    // through a shell, so callers quote what needs it.
    return capture("tmux -L " + socket + " -f /dev/null " + arguments);
}

// With `-l` the text is typed as it stands: "Enter" is five letters here, but a key in `press`.
void TmuxPane::type(const std::string& literal) const { tmux("send-keys -t pane -l " + shellQuote(literal)); }

void TmuxPane::press(const std::string& keys) const { tmux("send-keys -t pane " + keys); }

// -N keeps the blanks at the ends of lines.
std::string TmuxPane::screen() const { return tmux("capture-pane -p -N -t pane"); }

std::string TmuxPane::title() const { return tmux("display-message -p -t pane '#{pane_title}'"); }

bool TmuxPane::waitFor(const std::string& text) const {
    return waitUntil([&] { return screen().find(text) != std::string::npos; });
}

int TmuxPane::pid() const {
    std::string text;
    // The file can be seen after it is created and before it is filled, so empty counts as not yet
    // there.
    waitUntil([&] { return !(text = readFile(files.path / "pid")).empty(); });
    return text.empty() ? -1 : std::atoi(text.c_str());
}

bool TmuxPane::waitForEnd(int milliseconds) const {
    return waitUntil([&] { return !exitStatus().empty(); }, milliseconds);
}

std::string TmuxPane::exitStatus() const {
    // Without the line end from `echo`, the status compares directly with a text such as "0".
    std::string status = readFile(files.path / "status");
    while (!status.empty() && (status.back() == '\n' || status.back() == '\r')) status.pop_back();
    return status;
}

std::string TmuxPane::settingsBefore() const { return readFile(files.path / "before"); }

std::string TmuxPane::settingsAfter() const { return readFile(files.path / "after"); }

void expectCleanEnd(const TmuxPane& pane, const std::string& status) {
    ASSERT_TRUE(pane.waitForEnd()) << pane.screen();
    EXPECT_EQ(pane.exitStatus(), status);
    // Two unreadable files would both be "" and pass the comparison below, so the first must hold
    // something.
    EXPECT_FALSE(pane.settingsBefore().empty());
    EXPECT_EQ(pane.settingsAfter(), pane.settingsBefore());
}

void pressKeysUntilEnd(const TmuxPane& pane) {
    // Waits up to 200 ms for the end before each key. After 100 keys it returns without reporting
    // anything, so the caller has to check that the program ended.
    for (int i = 0; i < 100 && !pane.waitForEnd(200); ++i) pane.press("Space");
}
