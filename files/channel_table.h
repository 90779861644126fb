// The numbered channels' state: what each open channel holds. Kept in the
// program's Files record (files.h), not in a global.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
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
    std::string systemPath;        // record mode: where the file system found it
    std::string about;             // what the file's errors name (channels.h, NameOrigin)
    std::uint64_t binding = 0;     // which opening this is; fields of earlier ones read empty
    // record mode: the piece of the file read last, `pieceGot` bytes of it
    // from byte `pieceAt` on, which serves every record that lies wholly in it
    std::unique_ptr<char[]> piece;
    std::size_t pieceSize = 0;
    std::size_t pieceGot = 0;
    std::int64_t pieceAt = 0;
};

// Channels are made as they are opened: a run that opens a few of them
// touches only those.
struct ChannelTable {
    std::array<std::unique_ptr<FileChannel>, lastChannel + 1> channels;
    std::uint64_t lastBinding = 0;
};
