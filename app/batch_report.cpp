#include "app/batch_report.h"

#include <memory>

#include "files/standard_streams.h"

namespace {

void eraseProgress(BatchReport& report) {
    if (report.progressShown == 0) return;
    report.sink.write(progressRedraw("", report.progressShown));
    report.progressShown = 0;
}

}  // namespace

ReportSink standardErrors() {
    // Once standard error is broken (its reader gone, a full device), the
    // lines are dropped and the run goes on as it would have.
    auto broken = std::make_shared<bool>(false);
    const auto write = [broken](std::string_view bytes) {
        if (!*broken) *broken = writeStandard(StandardStream::Errors, bytes) != StreamWrite::written;
    };
    return ReportSink{write, errorsAreTerminal()};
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
    const std::string text = progressText(report.counts);
    report.sink.write(progressRedraw(text, report.progressShown));
    report.progressShown = text.size();
}

int finishReport(BatchReport& report, bool interrupted) {
    eraseProgress(report);
    report.sink.write(interrupted ? interruptedLine(report.counts) : summaryLine(report.counts));
    return batchExitStatus(report.counts);
}
