#include "app/batch.h"

#include "app/batch_disk.h"
#include "app/batch_report.h"
#include "app/large_blocks.h"

int runBatch(FileSystem& platform, const BatchRequest& request, ReportSink errors) {
    keepLargeBlocksInHeap();
    BatchRun run{platform, request, {}, {}, {}};
    // Where the run was started stays the process's working folder
    // throughout: each disk and output folder is a file system of its own.
    if (platform.currentDirectory(0, run.startFolder) != SystemError::None) run.startFolder.clear();
    if (!request.outFolder.empty()) run.outFolder = pathFrom(platform, run.startFolder, request.outFolder);
    BatchReport report = startReport(static_cast<int>(request.paths.size()), std::move(errors));
    for (const BatchPath& path : request.paths) {
        convertDisk(run, path, report);
        ++report.counts.disksDone;
        reportProgress(report);
    }
    return finishReport(report);
}
