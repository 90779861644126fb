// The one table from the file seam's error codes to the program's numbered
// errors.
#pragma once

#include "files/system_error.h"

// Which operation met a system error: decides the number of the few codes
// whose meaning depends on it, and of codes the table does not know.
enum class SystemStep { RecordOpening, OutputOpening, Reading, WritingOut, Closing, Listing };

// The numbered error for `error` met at `step`.
int errorNumberFor(SystemError error, SystemStep step);
