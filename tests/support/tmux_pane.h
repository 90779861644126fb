// A program in a real terminal for tests: a tmux pane of 80x24 (or narrower) on a private
// server, keys sent with send-keys, the screen read with capture-pane. The
// pane's script records `stty -g` before and after the program and its exit
// status, so every way out can be checked to give the terminal back as it was.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "program_run.h"

bool tmuxAvailable();

struct TmuxPane {
    TempDir files;       // the pane's script and what it records
    std::string socket;  // the private server's name

    // Runs `program` with `arguments` in `folder` in a new pane of
    // `columns` columns.
    TmuxPane(const std::string& program, const std::string& folder, const std::vector<std::string>& arguments = {},
             int columns = 80);
    ~TmuxPane();
    TmuxPane(const TmuxPane&) = delete;
    TmuxPane& operator=(const TmuxPane&) = delete;

    std::string tmux(const std::string& arguments) const;
    void type(const std::string& literal) const;  // characters as typed
    void press(const std::string& keys) const;    // tmux key names: Enter, C-c, Left ...
    std::string screen() const;                    // the visible screen, one line per row
    std::string history() const;                   // every row so far, scrolled off ones first
    std::string title() const;                     // the pane's title

    // Waits (generously) until the screen shows `text`.
    bool waitFor(const std::string& text) const;
    // Waits (generously) until `shows` holds for the screen.
    bool waitForScreen(const std::function<bool(const std::string&)>& shows) const;
    // Waits (generously) until the pane's terminal holds typed bytes that the
    // program has not read yet.
    bool waitForUnreadInput() const;
    // The program's process id, once it has started.
    int pid() const;
    // Waits (up to `milliseconds`, generously by default) until the program
    // has ended.
    bool waitForEnd(int milliseconds = hangSeconds * 1000) const;
    // The program's exit status ("" while it runs).
    std::string exitStatus() const;
    std::string settingsBefore() const;
    std::string settingsAfter() const;
};

// The program has ended with `status` and the terminal is as it was.
void expectCleanEnd(const TmuxPane& pane, const std::string& status = "0");

// The break key's wait throws away keys typed during its pause, so this
// keeps pressing a key until the program has ended (generously long).
void pressKeysUntilEnd(const TmuxPane& pane);
