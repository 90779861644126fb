// The one table from the file seam's error codes to what the program says of
// them: its numbered errors, and the reasons given on standard error when a
// disk image cannot be opened or a folder cannot be entered.
#pragma once

#include <string>

#include "files/errors.h"
#include "files/seam_errors.h"
#include "files/system.h"

// Which operation met a system error: decides the number of the few codes
// whose meaning depends on it, and of codes the table does not know.
// SavingImage: a floppy image's file getting its commits (DiskFull for a full
// medium, a quota or a file-size limit, PermissionDenied for any refusal,
// DeviceIoError otherwise).
enum class SystemStep { RecordOpening, OutputOpening, Reading, WritingOut, Closing, Listing, SavingImage };

// The numbered error for `error` met at `step`.
ErrorNumber errorNumberFor(SystemError error, SystemStep step);

// Why a disk image file could not be opened, as standard error tells it.
std::string imageReasonFor(SystemError error);

// Why the folder named on the command line could not be entered, as standard
// error tells it.
std::string folderReasonFor(SystemError error);

// The numbered error for `error`, which `system` returned at `step` for the
// file named `name`, and what it is about: the medium (a floppy image's file
// as given) where the failure was the medium's own or a save's, "... changed
// on disk" where another program changed it, else `name`.
NumberedError failureOf(const FileSystem& system, SystemError error, SystemStep step, std::string_view name);

// Raises `failureOf(system, error, step, name)`. Never returns.
[[noreturn]] void raiseFailure(const FileSystem& system, SystemError error, SystemStep step, std::string_view name);

// A refusal of the access asked for, a lock or busy file included: a lesser
// access may still be granted, and a disk image is then write-protected.
bool isRefusal(SystemError error);
