// The batch report's progress line on a terminal of a given width: never as
// wide as a row (a row filled or wrapped cannot be drawn over with a carriage
// return), and none at all where the width is unknown.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/batch_report.h"

namespace {

// What the bytes draw over the progress row: each piece that a carriage
// return ends (the lines end in a line end, and may wrap).
std::vector<std::string> drawnPieces(const std::string& bytes) {
    std::vector<std::string> pieces;
    std::string piece;
    for (char c : bytes) {
        if (c == '\r') pieces.push_back(piece);
        if (c == '\r' || c == '\n') {
            piece.clear();
        } else {
            piece += c;
        }
    }
    return pieces;
}

// A run of three disks, a problem line among them, into a terminal whose
// width `columns` gives at each call.
std::string reportOf(const std::function<int()>& columns) {
    std::string bytes;
    BatchReport report = startReport(3, ReportSink{[&](std::string_view b) { bytes += b; }, true, columns});
    report.counts.filesWritten = 8416;
    ++report.counts.disksDone;
    reportProgress(report);
    reportProblem(report, "tx2velkara: missing: no such file\n");
    report.counts.disksDone = 3;
    reportProgress(report);
    finishReport(report);
    return bytes;
}

TEST(BatchReport, TheProgressLineIsNeverAsWideAsTheTerminal) {
    for (int columns : {80, 40, 20, 2}) {
        SCOPED_TRACE(columns);
        const std::string bytes = reportOf([=] { return columns; });
        for (const std::string& piece : drawnPieces(bytes))
            EXPECT_LT(piece.size(), static_cast<std::size_t>(columns)) << piece;
        // The lines themselves are whole, the last one the summary.
        EXPECT_NE(bytes.find("\rtx2velkara: missing: no such file\n"), std::string::npos) << bytes;
        EXPECT_TRUE(bytes.ends_with("\rtx2velkara: 8416 group files written from 3 disks; 1 problem\n")) << bytes;
    }
    // Cut, not left out.
    EXPECT_NE(reportOf([] { return 40; }).find("\rtx2velkara: 1 of 3 disks, 8416 group fi\r"), std::string::npos);
}

TEST(BatchReport, WithoutAKnownWidthThereIsNoProgressLine) {
    for (const std::function<int()>& columns : {std::function<int()>{}, std::function<int()>{[] { return 0; }},
                                                std::function<int()>{[] { return 1; }}}) {
        EXPECT_EQ(reportOf(columns),
                  "tx2velkara: missing: no such file\n"
                  "tx2velkara: 8416 group files written from 3 disks; 1 problem\n");
    }
}

TEST(BatchReport, ALineDrawnBeforeTheTerminalWasNarrowedIsErasedWithinTheNewWidth) {
    int columns = 80;
    const std::string bytes = reportOf([&] {
        const int now = columns;
        columns = 30;  // narrowed after the first line was drawn
        return now;
    });
    const std::vector<std::string> pieces = drawnPieces(bytes);
    EXPECT_EQ(pieces.at(1), "tx2velkara: 0 of 3 disks, 0 group files written, 0 problems");
    for (std::size_t at = 2; at < pieces.size(); ++at) EXPECT_LT(pieces[at].size(), 30u) << pieces[at];
}

}  // namespace
