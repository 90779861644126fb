// Test helpers for floppy images: the independent FAT tools (mtools,
// dosfstools) run as commands, and image files loaded and saved whole.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

struct ToolRun {
    std::string output;  // standard output and standard error together
    int exitStatus = -1;
};

// Runs `command` through the shell, mtools told not to object to odd
// geometries.
ToolRun runTool(const std::string& command);

// The shell's quoting of `text`.
std::string quoted(const std::string& text);

// Makes an empty image of `kilobytes` with mformat's standard floppy format.
void formatFloppy(const std::filesystem::path& image, int kilobytes);

// `mcopy`s `bytes` into the image as `name` ("SUB/NAME.EXT", long names too).
void copyIntoImage(const std::filesystem::path& image, const std::string& name, const std::string& bytes);

// The bytes of `name` in the image as mcopy gets them back ("" and a test
// failure when it cannot).
std::string copyOutOfImage(const std::filesystem::path& image, const std::string& name);

// The free bytes that mdir reports for the image's root folder.
long long freeBytesByMdir(const std::filesystem::path& image);

// Whether `fsck.fat -n` finds nothing to repair or warn of; its report otherwise.
std::string fsckComplaints(const std::filesystem::path& image);

std::vector<std::uint8_t> loadImage(const std::filesystem::path& image);
void saveImage(const std::filesystem::path& image, const std::vector<std::uint8_t>& bytes);

// "F", the number and `extension`: names for filling a folder.
std::string numberedName(int number, const char* extension = "");

// `count` bytes of a pattern that differs with `seed`.
std::string patternBytes(std::size_t count, unsigned seed);
