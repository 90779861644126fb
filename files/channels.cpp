// Numbered channels over the file seam. A record file is read in pieces of up
// to 64 KiB: a record comes out of the piece that holds it, and one that lies
// outside it is read with a new piece that starts at that record (a change
// another program makes shows at the next piece, or the next opening). Output
// is gathered in a 512-byte buffer and goes out a block at a time, the rest at
// closing, into the output file of output_file.h.
#include "files/channels.h"

#include <algorithm>
#include <array>
#include <climits>
#include <new>

#include "files/error_numbers.h"
#include "files/errors.h"
#include "files/files.h"
#include "files/names.h"
#include "files/output_file.h"
#include "files/system.h"

namespace {

constexpr int defaultRecordLength = 128;
constexpr int longestRecord = 32767;
constexpr std::size_t writeBlock = 512;
constexpr std::size_t pieceBytes = 64 * 1024;

bool inRange(int channel) { return channel >= 1 && channel <= lastChannel; }

FileChannel* findChannel(Files& files, int channel) {
    if (!inRange(channel)) return nullptr;
    return files.channels.channels[static_cast<std::size_t>(channel)].get();
}

// Opens an existing file; a missing one is created empty, closed and opened
// again with the same access. `creating` tells whether a failure was the
// creation's.
SystemError openOrCreate(FileSystem& system, const std::string& path, OpenAccess access, FileHandle& handle,
                         bool& creating) {
    creating = false;
    SystemError error = system.open(path, access, handle);
    if (error != SystemError::NotFound) return error;
    FileHandle created = -1;
    error = system.createExclusive(path, created);
    creating = error != SystemError::None && error != SystemError::Exists;
    if (error == SystemError::None)
        system.close(created);
    else if (creating)
        return error;
    return system.open(path, access, handle);
}

// Only regular files are channels: anything else is closed again and refused.
// Gives the file's size.
std::int64_t requireRegularFile(FileSystem& system, FileHandle handle, const std::string& about) {
    FileStatus status;
    SystemError error = system.status(handle, status);
    if (error == SystemError::None && status.kind == FileKind::Regular) return status.size;
    system.close(handle);
    if (error != SystemError::None) raiseFailure(system, error, SystemStep::RecordOpening, about);
    raiseFileError(ErrorNumber::PathFileAccessError, about);
}

// Steps common to both openings: the name, then the channel number.
ResolvedName checkOpening(Files& files, std::string_view name, int channel) {
    ResolvedName resolved = resolveName(files.system, name, false);
    if (!inRange(channel)) raiseError(ErrorNumber::BadFileNameOrNumber);
    if (findChannel(files, channel) != nullptr) raiseError(ErrorNumber::FileAlreadyOpen);
    return resolved;
}

void installChannel(Files& files, int channel, FileChannel opened) {
    ChannelTable& table = files.channels;
    opened.binding = ++table.lastBinding;
    auto& slot = table.channels[static_cast<std::size_t>(channel)];
    try {
        slot = std::make_unique<FileChannel>(std::move(opened));
    } catch (const std::bad_alloc&) {
        if (opened.mode == ChannelMode::Output)
            abandonOutput(files.system, opened.output);
        else
            files.system.close(opened.handle);
        raiseError(ErrorNumber::OutOfMemory);
    }
}

void freeChannel(Files& files, int channel) { files.channels.channels[static_cast<std::size_t>(channel)].reset(); }

// Writes the whole buffer out.
void flushOutput(FileSystem& system, FileChannel& channel) {
    writeOutput(system, channel.output, channel.writeBuffer);
    channel.writeBuffer.clear();
}

// Runs `step` on an open channel; when it raises, the channel is freed before
// the error goes on (a failed output is abandoned already, the old file under
// its name kept).
template <typename Step>
void freeingOnError(Files& files, int channel, Step&& step) {
    try {
        step();
    } catch (const NumberedError&) {
        freeChannel(files, channel);
        throw;
    }
}

// Closes one open channel, which is free afterwards in every case.
void closeChannel(Files& files, int channel) {
    FileChannel& open = *findChannel(files, channel);
    freeingOnError(files, channel, [&] {
        if (open.mode == ChannelMode::Output) {
            flushOutput(files.system, open);
            finishOutput(files.system, open.output);
            return;
        }
        SystemError closed = files.system.close(open.handle);
        open.handle = -1;
        if (closed != SystemError::None)
            raiseFailure(files.system, closed, SystemStep::Closing, open.about);
    });
    freeChannel(files, channel);
}

FileChannel& recordChannel(Files& files, int channel) {
    FileChannel* open = findChannel(files, channel);
    if (open == nullptr) raiseError(ErrorNumber::BadFileNameOrNumber);
    if (open->mode != ChannelMode::Record) raiseError(ErrorNumber::BadFileMode);
    return *open;
}

// The record at `position` copied out of the piece, when it lies wholly in it.
bool fromPiece(FileChannel& channel, std::int64_t position, std::size_t length) {
    if (!channel.piece || position < channel.pieceAt) return false;
    const auto within = static_cast<std::uint64_t>(position - channel.pieceAt);
    if (within + length > channel.pieceGot) return false;
    std::copy_n(channel.piece.get() + within, length, channel.recordBuffer.data());
    return true;
}

// Reads a new piece from `position` on, at least until the record there is
// whole or the file ends: the record's own read at the same place, so a
// failure is the error that read would have raised.
void readPiece(FileSystem& system, FileChannel& channel, std::int64_t position, std::size_t length) {
    if (!channel.piece || channel.pieceSize < length) {
        const std::size_t size = std::max(length, channel.pieceSize);
        try {
            channel.piece.reset(new char[size]);  // filled by the reads, never zeroed first
        } catch (const std::bad_alloc&) {
            raiseError(ErrorNumber::OutOfMemory);
        }
        channel.pieceSize = size;
    }
    channel.pieceGot = 0;
    channel.pieceAt = position;
    while (channel.pieceGot < length) {
        std::size_t arrived = 0;
        SystemError error = system.readAt(channel.handle, channel.piece.get() + channel.pieceGot,
                                         channel.pieceSize - channel.pieceGot,
                                         position + static_cast<std::int64_t>(channel.pieceGot), arrived);
        if (error != SystemError::None) {
            channel.pieceGot = 0;
            raiseFailure(system, error, SystemStep::Reading, channel.about);
        }
        if (arrived == 0) break;  // the end of the file
        channel.pieceGot += arrived;
    }
}

void readIntoBuffer(FileSystem& system, FileChannel& channel) {
    const std::int64_t position = channel.nextRecord * channel.recordLength;
    if (position > INT32_MAX) raiseError(ErrorNumber::BadRecordNumber);
    const auto length = static_cast<std::size_t>(channel.recordLength);
    if (!fromPiece(channel, position, length)) {
        readPiece(system, channel, position, length);
        // What the file holds of the record; beyond its end, zero bytes.
        const std::size_t got = std::min(channel.pieceGot, length);
        std::copy_n(channel.piece.get(), got, channel.recordBuffer.data());
        std::fill(channel.recordBuffer.begin() + static_cast<std::ptrdiff_t>(got), channel.recordBuffer.end(), '\0');
    }
    ++channel.nextRecord;
}

}  // namespace

std::string fieldValue(Files& files, const FieldRef& field) {
    const FileChannel* open = findChannel(files, field.channel);
    if (open == nullptr || field.binding == 0 || open->binding != field.binding) return {};
    return open->recordBuffer.substr(static_cast<std::size_t>(field.offset), static_cast<std::size_t>(field.width));
}

void openRecordFile(Files& files, std::string_view name, int channel, std::optional<int> recordLength,
                    RecordAccess access, NameOrigin origin) {
    ResolvedName resolved = checkOpening(files, name, channel);
    const std::string about = origin == NameOrigin::Typed ? std::string(name) : resolved.path;
    const int length = recordLength.value_or(defaultRecordLength);
    if (length <= 0 || length > longestRecord) raiseError(ErrorNumber::IllegalFunctionCall);

    FileChannel opened;
    opened.mode = ChannelMode::Record;
    opened.recordLength = length;
    try {
        opened.recordBuffer.assign(static_cast<std::size_t>(length), '\0');
    } catch (const std::bad_alloc&) {
        raiseError(ErrorNumber::OutOfMemory);
    }
    opened.resolvedPath = resolved.path;
    opened.about = about;
    const std::string systemPath = locateFile(files.system, resolved);
    opened.systemPath = systemPath;

    // A default opening takes the widest access the file allows, so a file
    // on a write-protected medium is still read.
    std::vector<OpenAccess> tries{OpenAccess::ReadOnly};
    if (access == RecordAccess::Default) tries = {OpenAccess::ReadWrite, OpenAccess::WriteOnly, OpenAccess::ReadOnly};
    FileHandle handle = -1;
    SystemError error = SystemError::AccessDenied;
    bool creating = false;
    for (OpenAccess tried : tries) {
        error = openOrCreate(files.system, systemPath, tried, handle, creating);
        if (!isRefusal(error)) break;
    }
    // A folder that refuses the empty file is named, not the file (a name
    // that no file may have is NotPermitted, and the name's own fault).
    if (creating && error == SystemError::AccessDenied)
        raiseFileError(ErrorNumber::PermissionDenied, locateFolder(files.system, resolved) + " may not be written");
    if (error != SystemError::None)
        raiseFailure(files.system, error, SystemStep::RecordOpening, about);
    // The piece holds the whole file as it is now, up to 64 KiB; a record
    // never needs more than one.
    const std::int64_t size = requireRegularFile(files.system, handle, about);
    opened.pieceSize = static_cast<std::size_t>(std::clamp<std::int64_t>(size, length, pieceBytes));
    opened.handle = handle;
    installChannel(files, channel, std::move(opened));
}

void openOutputFile(Files& files, std::string_view name, int channel, NameOrigin origin) {
    openOutputFile(files, resolveName(files.system, name, false), name, channel, origin);
}

void openOutputFile(Files& files, const ResolvedName& resolved, std::string_view name, int channel,
                    NameOrigin origin) {
    if (!inRange(channel)) raiseError(ErrorNumber::BadFileNameOrNumber);
    if (findChannel(files, channel) != nullptr) raiseError(ErrorNumber::FileAlreadyOpen);
    const std::string about = origin == NameOrigin::Typed ? std::string(name) : resolved.path;
    for (const auto& slot : files.channels.channels)
        if (slot && slot->resolvedPath == resolved.path) raiseFileError(ErrorNumber::FileAlreadyOpen, about);

    FileChannel opened;
    opened.mode = ChannelMode::Output;
    opened.resolvedPath = resolved.path;
    opened.about = about;
    try {
        opened.writeBuffer.reserve(writeBlock);
    } catch (const std::bad_alloc&) {
        raiseError(ErrorNumber::OutOfMemory);
    }
    opened.output = openOutputTarget(files.system, resolved, about, &files.listed);
    installChannel(files, channel, std::move(opened));
}

std::string channelFileName(Files& files, int channel) {
    const FileChannel* open = findChannel(files, channel);
    return open == nullptr ? std::string() : open->resolvedPath;
}

std::string channelSystemPath(Files& files, int channel) {
    const FileChannel* open = findChannel(files, channel);
    return open == nullptr ? std::string() : open->systemPath;
}

void bindFields(Files& files, int channel, const std::vector<std::pair<int, FieldRef*>>& fields) {
    FileChannel* open = findChannel(files, channel);
    if (open == nullptr || open->mode != ChannelMode::Record) raiseError(ErrorNumber::BadFileMode);
    int offset = 0;
    for (const auto& [width, field] : fields) {
        if (width < 0) raiseError(ErrorNumber::IllegalFunctionCall);
        if (width > open->recordLength - offset) raiseError(ErrorNumber::FieldOverflow);
        *field = FieldRef{channel, offset, width, open->binding};
        offset += width;
    }
}

void readRecord(Files& files, int channel, std::int32_t recordNumber) {
    FileChannel& open = recordChannel(files, channel);
    if (recordNumber < 1) raiseError(ErrorNumber::BadRecordNumber);
    open.nextRecord = recordNumber - 1;
    readIntoBuffer(files.system, open);
}

void readNextRecord(Files& files, int channel) { readIntoBuffer(files.system, recordChannel(files, channel)); }

void writeBytes(Files& files, int channel, std::string_view bytes) {
    FileChannel* open = findChannel(files, channel);
    if (open == nullptr) raiseError(ErrorNumber::BadFileNameOrNumber);
    if (open->mode != ChannelMode::Output) raiseError(ErrorNumber::BadFileMode);
    while (!bytes.empty()) {
        if (open->writeBuffer.size() == writeBlock)
            freeingOnError(files, channel, [&] { flushOutput(files.system, *open); });
        std::size_t room = std::min(writeBlock - open->writeBuffer.size(), bytes.size());
        open->writeBuffer.append(bytes.substr(0, room));
        bytes.remove_prefix(room);
    }
}

void closeChannels(Files& files, const std::vector<int>& channels) {
    std::vector<int> listed = channels;
    if (listed.empty())
        for (int channel = 1; channel <= lastChannel; ++channel) listed.push_back(channel);
    // Every listed channel is closed even when one of them fails, so no other
    // channel's pending output is lost; the first failure is raised afterwards.
    std::optional<NumberedError> firstError;
    for (int channel : listed) {
        if (findChannel(files, channel) == nullptr) continue;
        try {
            closeChannel(files, channel);
        } catch (const NumberedError& error) {
            if (!firstError) firstError = error;
        }
    }
    if (firstError) throw *firstError;
}
