// The one table from the file seam's error codes to what the program says of
// them: its numbered errors, and the reasons given on standard error when a
// disk image cannot be opened.
#pragma once

#include <string>

#include "files/seam_errors.h"

// Which operation met a system error: decides the number of the few codes
// whose meaning depends on it, and of codes the table does not know.
enum class SystemStep { RecordOpening, OutputOpening, Reading, WritingOut, Closing, Listing };

// The numbered error for `error` met at `step`.
int errorNumberFor(SystemError error, SystemStep step);

// Why a disk image file could not be opened, as standard error tells it.
std::string imageReasonFor(SystemError error);

// A refusal of the access asked for, a lock or busy file included: a lesser
// access may still be granted, and a disk image is then write-protected.
bool isRefusal(SystemError error);
