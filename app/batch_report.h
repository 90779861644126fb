// What a batch run says, all of it on standard error: its lines, and on a
// terminal one progress line redrawn in place below them, which the summary
// replaces at the end.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "app/batch_plan.h"

// Where the report's bytes go: standard error, or a test's text.
struct ReportSink {
    std::function<void(std::string_view bytes)> write;
    bool terminal = false;  // progress is drawn only on a terminal
    // The terminal's columns now (it may be resized during the run); 0, or
    // an empty function, where it does not say.
    std::function<int()> columns = {};
};

// Standard error, with progress when it is a terminal.
ReportSink standardErrors();

struct BatchReport {
    ReportSink sink;
    BatchCounts counts;
    bool showProgress = false;    // the sink is a terminal
    std::size_t progressShown = 0;  // characters of the progress line on the screen, fewer than the columns
};

// A report of `disks` PATHs into `sink`.
BatchReport startReport(int disks, ReportSink sink = standardErrors());

// Writes one line (ending in "\n") above the progress line.
void reportLine(BatchReport& report, std::string_view line);

// Counts one problem and writes its line.
void reportProblem(BatchReport& report, std::string_view line);

// Draws the progress line anew from the counts, cut to one column less than
// the terminal has (a line that fills the last column, or wraps, cannot be
// drawn over with a carriage return); none where the width is unknown.
void reportProgress(BatchReport& report);

// Erases the progress line, writes the summary (the interrupted one when
// `interrupted`); returns the exit status.
int finishReport(BatchReport& report, bool interrupted = false);
