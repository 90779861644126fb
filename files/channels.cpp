// Numbered channels over the file seam. Record reads go to the file every
// time (one positioned read per record, nothing cached); output is gathered in
// a 512-byte buffer and goes out a block at a time, the rest at closing, into
// the output file of output_file.h.
#include "files/channels.h"

#include <algorithm>
#include <array>
#include <climits>
#include <new>

#include "files/errors.h"
#include "files/names.h"
#include "files/output_file.h"
#include "files/system.h"
#include "files/system_errors.h"

namespace {

constexpr int lastChannel = 255;
constexpr int defaultRecordLength = 128;
constexpr int longestRecord = 32767;
constexpr std::size_t writeBlock = 512;

enum class ChannelMode { Record, Output };

struct FileChannel {
    ChannelMode mode = ChannelMode::Record;
    FileHandle handle = -1;
    // The access obtained, set by the opening as it tries each one. Nothing
    // reads it later: a record channel only ever reads and an output channel
    // only writes, whatever access the handle has.
    OpenAccess access = OpenAccess::ReadOnly;
    int recordLength = 0;
    std::string recordBuffer;      // record mode: the last record read, zero-filled
    std::int64_t nextRecord = 0;   // record mode: 0-based index of the next sequential read
    std::string writeBuffer;       // output mode: at most one block
    OutputFile output;             // output mode: where the bytes go
    std::string resolvedPath;
    std::string systemPath;        // record mode: where the file really is
    std::uint64_t binding = 0;     // which opening this is; fields of earlier ones read empty
};

struct ChannelTable {
    std::array<std::optional<FileChannel>, lastChannel + 1> channels;
    std::uint64_t lastBinding = 0;
};

ChannelTable& channelTable() {
    static ChannelTable table;
    return table;
}

bool inRange(int channel) { return channel >= 1 && channel <= lastChannel; }

FileChannel* findChannel(int channel) {
    if (!inRange(channel)) return nullptr;
    auto& slot = channelTable().channels[static_cast<std::size_t>(channel)];
    return slot ? &*slot : nullptr;
}

// A refusal of the access asked for, a lock or busy file included: a lesser
// access may still be granted.
bool isRefusal(SystemError error) {
    return error == SystemError::AccessDenied || error == SystemError::NotPermitted ||
           error == SystemError::ReadOnly || error == SystemError::Locked;
}

// Opens an existing file; a missing one is created empty, closed and opened
// again with the same access.
SystemError openOrCreate(const std::string& path, OpenAccess access, FileHandle& handle) {
    FileSystem& system = fileSystem();
    SystemError error = system.open(path, access, handle);
    if (error != SystemError::NotFound) return error;
    FileHandle created = -1;
    error = system.createExclusive(path, created);
    if (error == SystemError::None)
        system.close(created);
    else if (error != SystemError::Exists)
        return error;
    return system.open(path, access, handle);
}

// Only regular files are channels: anything else is closed again and refused.
void requireRegularFile(FileHandle handle, const std::string& resolvedPath) {
    FileStatus status;
    SystemError error = fileSystem().status(handle, status);
    if (error == SystemError::None && status.kind == FileKind::Regular) return;
    fileSystem().close(handle);
    raiseFileError(error != SystemError::None ? errorNumberFor(error, SystemStep::RecordOpening) : 75, resolvedPath);
}

// Steps common to both openings: the name, then the channel number.
ResolvedName checkOpening(std::string_view name, int channel) {
    ResolvedName resolved = resolveName(name, false);
    if (!inRange(channel)) raiseError(52);
    if (findChannel(channel) != nullptr) raiseError(55);
    return resolved;
}

void installChannel(int channel, FileChannel opened) {
    ChannelTable& table = channelTable();
    opened.binding = ++table.lastBinding;
    table.channels[static_cast<std::size_t>(channel)] = std::move(opened);
}

void freeChannel(int channel) { channelTable().channels[static_cast<std::size_t>(channel)].reset(); }

// Writes the whole buffer out.
void flushOutput(FileChannel& channel) {
    writeOutput(channel.output, channel.writeBuffer);
    channel.writeBuffer.clear();
}

// Runs `step` on an open channel; when it raises, the channel is freed before
// the error goes on (a failed output is abandoned already, the old file under
// its name kept).
template <typename Step>
void freeingOnError(int channel, Step&& step) {
    try {
        step();
    } catch (const NumberedError&) {
        freeChannel(channel);
        throw;
    }
}

// Closes one open channel, which is free afterwards in every case.
void closeChannel(int channel) {
    FileChannel& open = *findChannel(channel);
    freeingOnError(channel, [&open] {
        if (open.mode == ChannelMode::Output) {
            flushOutput(open);
            finishOutput(open.output);
            return;
        }
        SystemError closed = fileSystem().close(open.handle);
        open.handle = -1;
        if (closed != SystemError::None) raiseFileError(errorNumberFor(closed, SystemStep::Closing), open.resolvedPath);
    });
    freeChannel(channel);
}

FileChannel& recordChannel(int channel) {
    FileChannel* open = findChannel(channel);
    if (open == nullptr) raiseError(52);
    if (open->mode != ChannelMode::Record) raiseError(54);
    return *open;
}

void readIntoBuffer(FileChannel& channel) {
    const std::int64_t position = channel.nextRecord * channel.recordLength;
    if (position > INT32_MAX) raiseError(63);
    const auto length = static_cast<std::size_t>(channel.recordLength);
    std::size_t got = 0;
    while (got < length) {
        std::size_t arrived = 0;
        SystemError error = fileSystem().readAt(channel.handle, channel.recordBuffer.data() + got, length - got,
                                                position + static_cast<std::int64_t>(got), arrived);
        if (error != SystemError::None) raiseFileError(errorNumberFor(error, SystemStep::Reading), channel.resolvedPath);
        if (arrived == 0) break;  // the end of the file: the rest reads as zero bytes
        got += arrived;
    }
    std::fill(channel.recordBuffer.begin() + static_cast<std::ptrdiff_t>(got), channel.recordBuffer.end(), '\0');
    ++channel.nextRecord;
}

}  // namespace

std::string fieldValue(const FieldRef& field) {
    const FileChannel* open = findChannel(field.channel);
    if (open == nullptr || field.binding == 0 || open->binding != field.binding) return {};
    return open->recordBuffer.substr(static_cast<std::size_t>(field.offset), static_cast<std::size_t>(field.width));
}

void openRecordFile(std::string_view name, int channel, std::optional<int> recordLength, RecordAccess access) {
    ResolvedName resolved = checkOpening(name, channel);
    const int length = recordLength.value_or(defaultRecordLength);
    if (length <= 0 || length > longestRecord) raiseError(5);

    FileChannel opened;
    opened.mode = ChannelMode::Record;
    opened.recordLength = length;
    try {
        opened.recordBuffer.assign(static_cast<std::size_t>(length), '\0');
    } catch (const std::bad_alloc&) {
        raiseError(7);
    }
    opened.resolvedPath = resolved.path;
    opened.systemPath = locateFile(resolved);

    // A default opening takes the widest access the file allows, so a file
    // on a write-protected medium is still read.
    std::vector<OpenAccess> tries{OpenAccess::ReadOnly};
    if (access == RecordAccess::Default) tries = {OpenAccess::ReadWrite, OpenAccess::WriteOnly, OpenAccess::ReadOnly};
    FileHandle handle = -1;
    SystemError error = SystemError::AccessDenied;
    for (OpenAccess tried : tries) {
        opened.access = tried;
        error = openOrCreate(opened.systemPath, opened.access, handle);
        if (!isRefusal(error)) break;
    }
    if (error != SystemError::None) raiseFileError(errorNumberFor(error, SystemStep::RecordOpening), resolved.path);
    requireRegularFile(handle, resolved.path);
    opened.handle = handle;
    installChannel(channel, std::move(opened));
}

void openOutputFile(std::string_view name, int channel) {
    ResolvedName resolved = checkOpening(name, channel);
    for (const auto& slot : channelTable().channels)
        if (slot && slot->resolvedPath == resolved.path) raiseError(55);

    FileChannel opened;
    opened.mode = ChannelMode::Output;
    opened.access = OpenAccess::WriteOnly;
    opened.resolvedPath = resolved.path;
    try {
        opened.writeBuffer.reserve(writeBlock);
    } catch (const std::bad_alloc&) {
        raiseError(7);
    }
    opened.output = openOutputTarget(resolved);
    installChannel(channel, std::move(opened));
}

void bindFields(int channel, const std::vector<std::pair<int, FieldRef*>>& fields) {
    FileChannel* open = findChannel(channel);
    if (open == nullptr || open->mode != ChannelMode::Record) raiseError(54);
    int offset = 0;
    for (const auto& [width, field] : fields) {
        if (width < 0) raiseError(5);
        if (width > open->recordLength - offset) raiseError(50);
        *field = FieldRef{channel, offset, width, open->binding};
        offset += width;
    }
}

void readRecord(int channel, std::int32_t recordNumber) {
    FileChannel& open = recordChannel(channel);
    if (recordNumber < 1) raiseError(63);
    open.nextRecord = recordNumber - 1;
    readIntoBuffer(open);
}

void readNextRecord(int channel) { readIntoBuffer(recordChannel(channel)); }

void writeBytes(int channel, std::string_view bytes) {
    FileChannel* open = findChannel(channel);
    if (open == nullptr) raiseError(52);
    if (open->mode != ChannelMode::Output) raiseError(54);
    while (!bytes.empty()) {
        if (open->writeBuffer.size() == writeBlock) freeingOnError(channel, [open] { flushOutput(*open); });
        std::size_t room = std::min(writeBlock - open->writeBuffer.size(), bytes.size());
        open->writeBuffer.append(bytes.substr(0, room));
        bytes.remove_prefix(room);
    }
}

void closeChannels(const std::vector<int>& channels) {
    std::vector<int> listed = channels;
    if (listed.empty())
        for (int channel = 1; channel <= lastChannel; ++channel) listed.push_back(channel);
    // Every listed channel is closed even when one of them fails, so no other
    // channel's pending output is lost; the first failure is raised afterwards.
    std::optional<NumberedError> firstError;
    for (int channel : listed) {
        if (findChannel(channel) == nullptr) continue;
        try {
            closeChannel(channel);
        } catch (const NumberedError& error) {
            if (!firstError) firstError = error;
        }
    }
    if (firstError) throw *firstError;
}
