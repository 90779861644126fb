#include "app/batch.h"

#include "app/batch_disk.h"
#include "app/batch_report.h"
#include "app/large_blocks.h"
#include "console/program_end.h"

int runBatch(FileSystem& platform, const BatchRequest& request, ReportSink errors, Interruptions interruptions) {
    keepLargeBlocksInHeap();
    BatchRun run{platform, request, {}, {}, {}, std::move(interruptions)};
    // Where the run was started stays the process's working folder
    // throughout: each disk and output folder is a file system of its own.
    if (platform.currentDirectory(0, run.startFolder) != SystemError::None) run.startFolder.clear();
    if (!request.outFolder.empty()) run.outFolder = pathFrom(platform, run.startFolder, request.outFolder);
    BatchReport report = startReport(static_cast<int>(request.paths.size()), std::move(errors));
    for (const BatchPath& path : request.paths) {
        if (interruption(run) != 0) break;
        // An abandoned disk counts among the disks the files came from.
        convertDisk(run, path, report);
        ++report.counts.disksDone;
        reportProgress(report);
    }
    const int signal = interruption(run);
    if (signal == 0) return finishReport(report);
    finishReport(report, true);
    if (run.interruptions.endBy) run.interruptions.endBy(signal);
    return exitAfterSignal(signal);
}
