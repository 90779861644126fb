// Numbered channels over the file seam. Record reads go to the file every
// time (one positioned read per record), except where the file system marks
// what a handle reads (an image in memory): there a piece read ahead serves
// the records in it while the mark stays; output is gathered in
// a 512-byte buffer and goes out a block at a time, the rest at closing, into
// the output file of output_file.h.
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
constexpr std::size_t readAheadBytes = 4096;

bool inRange(int channel) { return channel >= 1 && channel <= lastChannel; }

FileChannel* findChannel(Files& files, int channel) {
    if (!inRange(channel)) return nullptr;
    auto& slot = files.channels.channels[static_cast<std::size_t>(channel)];
    return slot ? &*slot : nullptr;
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
void requireRegularFile(FileSystem& system, FileHandle handle, const std::string& about) {
    FileStatus status;
    SystemError error = system.status(handle, status);
    if (error == SystemError::None && status.kind == FileKind::Regular) return;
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
    table.channels[static_cast<std::size_t>(channel)] = std::move(opened);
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

// The record at `position` copied out of the piece read ahead, when it lies
// wholly in it and the file still reads as it did then.
bool fromReadAhead(FileChannel& channel, std::uint64_t mark, std::int64_t position, std::size_t length) {
    if (mark == 0 || mark != channel.readAheadMark || position < channel.readAheadAt) return false;
    const auto within = static_cast<std::size_t>(position - channel.readAheadAt);
    if (within + length > channel.readAheadGot) return false;
    std::copy_n(channel.readAhead.data() + within, length, channel.recordBuffer.data());
    return true;
}

// One read of a piece from `position` on, where the record alone would be one
// read: the same place, so the same error.
void fillReadAhead(FileSystem& system, FileChannel& channel, std::uint64_t mark, std::int64_t position,
                   std::size_t length) {
    channel.readAheadMark = 0;
    if (channel.readAhead.size() < std::max(length, readAheadBytes)) channel.readAhead.resize(std::max(length, readAheadBytes));
    std::size_t got = 0;
    SystemError error = system.readAt(channel.handle, channel.readAhead.data(), channel.readAhead.size(), position, got);
    if (error != SystemError::None) raiseFileError(errorNumberFor(error, SystemStep::Reading), channel.resolvedPath);
    channel.readAheadGot = got;
    channel.readAheadAt = position;
    channel.readAheadMark = mark;
}

void readIntoBuffer(FileSystem& system, FileChannel& channel) {
    const std::int64_t position = channel.nextRecord * channel.recordLength;
    if (position > INT32_MAX) raiseError(ErrorNumber::BadRecordNumber);
    const auto length = static_cast<std::size_t>(channel.recordLength);
    // Where the file system keeps a mark (an image in memory), small records
    // come out of a piece read ahead; elsewhere each record is one read.
    const std::uint64_t mark = system.readMark(channel.handle);
    if (mark != 0 && !fromReadAhead(channel, mark, position, length)) {
        fillReadAhead(system, channel, mark, position, length);
    }
    if (fromReadAhead(channel, mark, position, length)) {
        ++channel.nextRecord;
        return;
    }
    std::size_t got = 0;
    while (got < length) {
        std::size_t arrived = 0;
        SystemError error = system.readAt(channel.handle, channel.recordBuffer.data() + got, length - got,
                                         position + static_cast<std::int64_t>(got), arrived);
        if (error != SystemError::None)
            raiseFailure(system, error, SystemStep::Reading, channel.about);
        if (arrived == 0) break;  // the end of the file: the rest reads as zero bytes
        got += arrived;
    }
    std::fill(channel.recordBuffer.begin() + static_cast<std::ptrdiff_t>(got), channel.recordBuffer.end(), '\0');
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
    requireRegularFile(files.system, handle, about);
    opened.handle = handle;
    installChannel(files, channel, std::move(opened));
}

void openOutputFile(Files& files, std::string_view name, int channel, NameOrigin origin) {
    ResolvedName resolved = checkOpening(files, name, channel);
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
    opened.output = openOutputTarget(files.system, resolved, about);
    installChannel(files, channel, std::move(opened));
}

std::string channelFileName(Files& files, int channel) {
    const FileChannel* open = findChannel(files, channel);
    return open == nullptr ? std::string() : open->resolvedPath;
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
