// Changing the process's working folder, once, before the session starts
// (the path argument): the file services then find everything there, as if
// the program had been started in it.
#pragma once

#include <string>

#include "files/seam_errors.h"

// Makes `folder` the current directory; on a platform with drive letters its
// drive becomes the current drive, and the drive left keeps its directory
// for names such as "C:NAME". NotAFolder when `folder` names something else
// than a folder (a file, a device), NotFound when nothing is there.
SystemError enterWorkingFolder(const std::string& folder);
