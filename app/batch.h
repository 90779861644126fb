// `tx2velkara --all`: every listed voice of every PATH converted without the
// dialogue, each into the group file the dialogue writes for it. Nothing goes
// to standard output and the terminal is never set up; the lines and the
// summary go to standard error.
#pragma once

#include "app/batch_command_line.h"
#include "app/batch_report.h"

class FileSystem;

// Runs the batch on the computer's file system `platform`, its lines into
// `errors`; returns the exit status: 0 without a problem, else 1.
int runBatch(FileSystem& platform, const BatchRequest& request, ReportSink errors = standardErrors());
