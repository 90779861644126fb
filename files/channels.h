// Numbered file channels: record access with a fixed record length, and
// output files written in one piece through a 512-byte buffer. Every failure
// raises a numbered error; a missing input file is created empty, and a read
// beyond the end of a file yields zero bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "files/names.h"

struct Files;

enum class RecordAccess { Default, Read };

// A text bound to a slice of a record channel's buffer. It is a view: after
// each record read `fieldValue` shows that record's bytes; once the channel
// closes it is the empty text.
struct FieldRef {
    int channel = 0;
    int offset = 0;
    int width = 0;
    std::uint64_t binding = 0;  // which opening of the channel it belongs to
};

// The field's current bytes (always `width` of them), or the empty text when
// it is unbound or its channel has closed.
std::string fieldValue(Files& files, const FieldRef& field);

// Where a file's name came from, which decides how its errors name it: as
// typed, or (made by the program from another name) in full as resolved.
enum class NameOrigin { Typed, Made };

// Opens `name` on `channel` (1..255) of `files` for record access. An absent record
// length means 128.
void openRecordFile(Files& files, std::string_view name, int channel, std::optional<int> recordLength,
                    RecordAccess access, NameOrigin origin = NameOrigin::Typed);

// Opens `name` on `channel` for output, creating it or replacing its contents.
void openOutputFile(Files& files, std::string_view name, int channel, NameOrigin origin = NameOrigin::Typed);

// The same for a name resolved already (`resolved`, from `name`): the working
// folder is not asked again.
void openOutputFile(Files& files, const ResolvedName& resolved, std::string_view name, int channel,
                    NameOrigin origin);

// The full resolved name of the file open on `channel`; empty when none is.
std::string channelFileName(Files& files, int channel);

// Where the file system found the record file open on `channel` (its system
// path); empty when none is.
std::string channelSystemPath(Files& files, int channel);

// Binds each (width, field) to the next `width` bytes of the record buffer,
// starting again at offset 0.
void bindFields(Files& files, int channel, const std::vector<std::pair<int, FieldRef*>>& fields);

// Reads record `recordNumber` (1-based) into the record buffer.
void readRecord(Files& files, int channel, std::int32_t recordNumber);

// Reads the record after the last one read (record 1 right after opening).
void readNextRecord(Files& files, int channel);

// Appends exactly these bytes to an output channel.
void writeBytes(Files& files, int channel, std::string_view bytes);

// Closes each listed channel that is open (pending output written first); an
// empty list closes all of them.
void closeChannels(Files& files, const std::vector<int>& channels = {});
