// Where a sampler voice file (NAME.Vxx) keeps what the converter reads: the
// one layout that the reader, the test fixtures and the demo disk share.
// Offsets count in bytes from the start of the file.
#pragma once

inline constexpr int voiceCount = 32;
inline constexpr int versionMarkOffset = 8;

// After a 16-byte header, one record per voice: its split entries (timbre,
// key, two more bytes; a key of 255 ends the list), reserved bytes, its name
// and two more bytes.
inline constexpr int voiceFileHeaderLength = 16;
inline constexpr int voiceRecordLength = 146;
inline constexpr int splitEntryCount = 32;
inline constexpr int splitEntryLength = 4;
inline constexpr int endOfSplits = 255;
inline constexpr int voiceNameInRecord = 134;
inline constexpr int voiceNameLength = 10;

// After the 32 voices, the timbre records; each starts with its wave number.
inline constexpr int timbreRecordsOffset = voiceFileHeaderLength + voiceCount * voiceRecordLength;  // 4688
inline constexpr int timbreRecordLength = 56;

// The whole file as the sampler saves it, which other tools of the sampler
// expect in full: version 1 holds 64 timbre records; version 2 holds 128, then
// 64 bytes more for each voice, 8 more for each timbre, and 432 bytes more.
// The converter reads none of what follows the timbre records it names.
inline constexpr int timbreRecordCount(int version) { return version == 1 ? 64 : 128; }
inline constexpr int voiceExtrasLength = 64;
inline constexpr int timbreExtrasLength = 8;
inline constexpr int voiceFileTrailerLength = 432;
constexpr int voiceFileLength(int version) {
    const int records = timbreRecordsOffset + timbreRecordLength * timbreRecordCount(version);
    if (version == 1) return records;
    return records + voiceCount * voiceExtrasLength + timbreRecordCount(version) * timbreExtrasLength +
           voiceFileTrailerLength;
}

// Voice v (1..32): its record, and its name (146v + 4).
constexpr int voiceRecordOffset(int v) { return voiceFileHeaderLength + voiceRecordLength * (v - 1); }
constexpr int voiceNameOffset(int v) { return voiceRecordOffset(v) + voiceNameInRecord; }
// Timbre t (0..255).
constexpr int timbreRecordOffset(int t) { return timbreRecordsOffset + timbreRecordLength * t; }

static_assert(voiceNameInRecord >= splitEntryCount * splitEntryLength);
static_assert(voiceNameInRecord + voiceNameLength <= voiceRecordLength);
static_assert(voiceNameOffset(1) == 150 && timbreRecordOffset(1) == 4744);
static_assert(voiceFileLength(1) == 8272 && voiceFileLength(2) == 15360);
