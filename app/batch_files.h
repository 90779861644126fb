// What a batch run asks of a disk before it reads a file with the dialogue's
// readers, which would create a missing file empty.
#pragma once

#include <string>
#include <string_view>
#include <vector>

class FileSystem;

// Whether the name, resolved as the dialogue resolves a typed name, is there
// (a file or anything else: the reader then says what is wrong with it).
bool nameExists(FileSystem& system, std::string_view name);

// The folder that a plain file name means: the disk's current folder.
std::string currentFolder(FileSystem& system);

// The setup files the dialogue's listing "*.s??" shows, folders left out, by
// their names as listed (upper case), each once, in order. Raises FileNotFound when
// there is none, and the listing's error when the folder cannot be read.
std::vector<std::string> listedSetupFiles(FileSystem& system);
