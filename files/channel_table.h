// The numbered channels' state: what each open channel holds. Kept in the
// program's Files record (files.h), not in a global.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "files/output_file.h"
#include "files/system.h"

inline constexpr int lastChannel = 255;

enum class ChannelMode { Record, Output };

struct FileChannel {
    ChannelMode mode = ChannelMode::Record;
    FileHandle handle = -1;
    int recordLength = 0;
    std::string recordBuffer;      // record mode: the last record read, zero-filled
    std::int64_t nextRecord = 0;   // record mode: 0-based index of the next sequential read
    std::string writeBuffer;       // output mode: at most one block
    OutputFile output;             // output mode: where the bytes go
    std::string resolvedPath;
    std::string about;             // what the file's errors name (channels.h, NameOrigin)
    std::uint64_t binding = 0;     // which opening this is; fields of earlier ones read empty
    // record mode: the bytes from readAheadAt on, read in one piece, good while
    // the file system's readMark is still readAheadMark (0: none)
    std::string readAhead;
    std::size_t readAheadGot = 0;  // how many of its bytes the read gave
    std::int64_t readAheadAt = 0;
    std::uint64_t readAheadMark = 0;
};

struct ChannelTable {
    std::array<std::optional<FileChannel>, lastChannel + 1> channels;
    std::uint64_t lastBinding = 0;
};
