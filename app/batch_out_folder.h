// Where --out may not write: into a disk of the run itself, which --out
// promises to leave untouched.
#pragma once

#include <string>

class FileSystem;

// Whether the folder `outFolder` (a full path, perhaps not made yet) is the
// disk at `diskPath` (a folder or an image file) or lies inside it, judged as
// files: the deepest part of it that is there, with its links followed, and
// each folder above that, compared with the disk.
bool isInsideDisk(FileSystem& platform, const std::string& diskPath, const std::string& outFolder);
