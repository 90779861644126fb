/*
 * Converts the listed disks one after another, sharing one BatchRun and one report; a disk with
 * problems still counts as done and the next one follows.
 */
#include "app/batch.h"

#include <system_error>

#include "app/batch_disk.h"
#include "app/batch_report.h"
#include "app/large_blocks.h"

int runBatch(FileSystem& platform, const BatchRequest& request) {
    keepLargeBlocksInHeap();
    BatchRun run{platform, request, {}, {}, {}};
    std::error_code error;
    run.startFolder = std::filesystem::current_path(error);
    // Made absolute now, because convertDisk changes the current folder; an absolute DIR replaces
    // the start folder in the join.
    if (!request.outFolder.empty()) run.outFolder = run.startFolder / std::filesystem::path(request.outFolder);
    BatchReport report = startReport(static_cast<int>(request.paths.size()));
    for (const BatchPath& path : request.paths) {
        convertDisk(run, path, report);
        ++report.counts.disksDone;
        reportProgress(report);
    }
    return finishReport(report);
}
