/*
 * Erases the progress line before each line or summary is written. Lines are followed by a fresh
 * drawing of it, so it stays lowest, while the summary is not. The length in progressShown ties
 * one drawing to the next erasure.
 */
#include "app/batch_report.h"

#include "files/standard_streams.h"

namespace {

void writeErrors(std::string_view bytes) { writeStandard(StandardStream::Errors, bytes); }

void eraseProgress(BatchReport& report) {
    // Zero also covers a run without a terminal, since reportProgress returns there before it sets
    // the length.
    if (report.progressShown == 0) return;
    writeErrors(progressRedraw("", report.progressShown));
    report.progressShown = 0;
}

}  // namespace

BatchReport startReport(int disks) {
    BatchReport report;
    report.counts.disks = disks;
    report.showProgress = errorsAreTerminal();
    reportProgress(report);
    return report;
}

void reportLine(BatchReport& report, std::string_view line) {
    eraseProgress(report);
    writeErrors(line);
    reportProgress(report);
}

void reportProblem(BatchReport& report, std::string_view line) {
    ++report.counts.problems;
    reportLine(report, line);
}

void reportProgress(BatchReport& report) {
    if (!report.showProgress) return;
    const std::string text = progressText(report.counts);
    writeErrors(progressRedraw(text, report.progressShown));
    report.progressShown = text.size();
}

int finishReport(BatchReport& report) {
    eraseProgress(report);
    writeErrors(summaryLine(report.counts));
    return batchExitStatus(report.counts);
}
