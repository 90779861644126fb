// `tx2velkara --all`: every listed voice of every PATH converted without the
// dialogue, each into the group file the dialogue writes for it. Nothing goes
// to standard output and the terminal is never set up; the lines and the
// summary go to standard error.
#pragma once

#include "app/batch_command_line.h"
#include "app/batch_report.h"
#include "console/interruptions.h"

class FileSystem;

// Runs the batch on the computer's file system `platform`, its lines into
// `errors`; returns the exit status: 0 without a problem, else 1. A signal
// that `interruptions` tells of ends it at the next safe point (the disk
// under way abandoned), with the interrupted summary; then the process ends
// by the signal, and where it does not, the status is 128 + its number.
int runBatch(FileSystem& platform, const BatchRequest& request, ReportSink errors = standardErrors(),
             Interruptions interruptions = {});
