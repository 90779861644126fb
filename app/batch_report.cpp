#include "app/batch_report.h"

#include <algorithm>
#include <memory>

#include "files/standard_streams.h"

namespace {

// The longest progress line the terminal shows on one row; 0 when its width
// is unknown.
std::size_t progressRoom(const BatchReport& report) {
    const int columns = report.sink.columns ? report.sink.columns() : 0;
    return columns > 1 ? static_cast<std::size_t>(columns - 1) : 0;
}

// Blanks over the old line never run past the row either (the terminal may
// have been narrowed since); with the width unknown, the line goes.
void drawProgress(BatchReport& report, std::string text) {
    const std::size_t room = progressRoom(report);
    if (text.size() > room) text.resize(room);
    if (text.empty() && report.progressShown == 0) return;
    const std::size_t blanks = room == 0 ? report.progressShown : std::min(report.progressShown, room);
    report.sink.write(progressRedraw(text, blanks));
    report.progressShown = text.size();
}

void eraseProgress(BatchReport& report) {
    if (report.progressShown != 0) drawProgress(report, "");
}

}  // namespace

ReportSink standardErrors() {
    // Once standard error is broken (its reader gone, a full device), the
    // lines are dropped and the run goes on as it would have.
    auto broken = std::make_shared<bool>(false);
    const auto write = [broken](std::string_view bytes) {
        if (!*broken) *broken = writeStandard(StandardStream::Errors, bytes) != StreamWrite::Written;
    };
    return ReportSink{write, errorsAreTerminal(), errorsTerminalColumns};
}

BatchReport startReport(int disks, ReportSink sink) {
    BatchReport report;
    report.sink = std::move(sink);
    report.counts.disks = disks;
    report.showProgress = report.sink.terminal;
    reportProgress(report);
    return report;
}

void reportLine(BatchReport& report, std::string_view line) {
    eraseProgress(report);
    report.sink.write(line);
    reportProgress(report);
}

void reportProblem(BatchReport& report, std::string_view line) {
    ++report.counts.problems;
    reportLine(report, line);
}

void reportProgress(BatchReport& report) {
    if (!report.showProgress) return;
    drawProgress(report, progressText(report.counts));
}

int finishReport(BatchReport& report, bool interrupted) {
    eraseProgress(report);
    report.sink.write(interrupted ? interruptedLine(report.counts) : summaryLine(report.counts));
    return batchExitStatus(report.counts);
}
