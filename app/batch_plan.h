// The batch conversion's decisions, apart from any file: which voices are
// converted, the name each group file gets and which of them are skipped, the
// folder name under --out, the exact lines on standard error and the exit
// status. The run that reads and writes the disks asks these.
#pragma once

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "files/errors.h"
#include "files/file_key.h"
#include "files/text.h"
#include "tx16w/tables.h"

// A voice whose name is only blanks or zero bytes is an empty slot: skipped
// without a word.
bool isEmptySlot(std::string_view voiceName);

// The voices the dialogue's voice list shows (no "init" in the name) that are
// not empty slots, in number order. `voiceNames[v]` is voice v's name; index 0
// is not a voice.
std::vector<int> voicesToConvert(const std::vector<std::string>& voiceNames);

// Setup file names in the order of their upper-cased names (the same folded
// name: byte order of the names as listed).
std::vector<std::string> setupFileOrder(std::vector<std::string> setupNames);

// A voice as the lines name it: "SETUP.S01 voice 3 (GRAND PNO)", the setup
// file's name as listed and the voice's name without trailing blanks, both
// printable.
std::string voiceText(std::string_view setupName, int voice, std::string_view voiceName);

// A file the disk's conversion read, which no group file may replace.
struct ReadFile {
    FileKey file;
    std::string role;  // as the skip line names it: "the setup file SETUP.S01"
};

// The group files one output folder received in the run, and the files read
// for the disk, judged as files wherever they are.
struct GroupFileClaims {
    FileKey templateFile;                        // the template read for the disk
    std::vector<ReadFile> readFiles;             // its setup and voice files read so far
    std::map<std::string, std::string> written;  // folded file name -> the voice text it was written for
};

// Why a voice's group file is not written: not at all, the target is the
// template or another file read, or a name an earlier voice of the run
// already wrote.
struct ClaimConflict {
    enum Kind { None, IsTemplate, IsReadFile, WrittenBefore } kind = None;
    std::string earlierVoice;  // for WrittenBefore; for IsReadFile, the file's role
};

// The conflict of the group file `fileName`, whose target is the file
// `target` (not found when there is none yet).
ClaimConflict findClaimConflict(const GroupFileClaims& claims, std::string_view fileName, const FileKey& target);

// After a voice's file was written: later voices of that name are skipped.
void claimGroupFile(GroupFileClaims& claims, std::string_view fileName, const std::string& voice);

// ---- --out DIR/BASE ---------------------------------------------------------

// PATH's last component with ".img" or ".ima" (any case) dropped; for ".",
// "..", or a PATH ending in a separator, `resolvedFolderName`, the real name of
// the folder PATH means. A name that is empty, "." or ".." ("...img") becomes
// "disk". `separators` are the platform's ("/", or "/\\").
std::string outputBaseName(std::string_view path, std::string_view resolvedFolderName,
                           std::string_view separators = "/");

// `base`, or base-2, base-3... when an earlier PATH of the run took it
// (compared as file names); the name is taken.
std::string takeOutputBase(std::set<std::string>& taken, const std::string& base);

// ---- the lines on standard error --------------------------------------------

// "MESSAGE (NAME)" for an error about a file, "MESSAGE" otherwise.
std::string problemText(const NumberedError& error);

// Each line ends in "\n". `path` is PATH as given ("." when none was), `voice`
// a voiceText, `fileName` a group file's name.
std::string wroteLine(std::string_view path, std::string_view fileName, std::string_view voice);
std::string skippedLine(std::string_view path, std::string_view voice, std::string_view fileName,
                        const ClaimConflict& conflict);
std::string voiceProblemLine(std::string_view path, std::string_view voice, const NumberedError& error);
std::string pathProblemLine(std::string_view path, const NumberedError& error);
// For a PATH that failed with a message of its own ("no such file").
std::string pathMessageLine(std::string_view path, std::string_view message);

// ---- waves of one name -----------------------------------------------------

// Velkara finds a voice's missing waves by their names, so it may load one wave
// for another of the same name: a voice that plays such a wave gets a note.
struct SharedWaveName {
    std::string name;        // as compared: trailing blanks cut, letters upper-cased
    std::vector<int> waves;  // the numbers of all waves of the setup with that name, ascending
};

// One entry for each name of a wave that `written` (the splits a group file
// gets) plays, and that another wave of `waves` also has, in the order the
// splits first play it. Names are compared as the group file holds them.
std::vector<SharedWaveName> sharedWaveNames(const std::vector<VoiceSplit>& written, const WaveNameTable& waves);

// "tx2velkara: PATH: note: VOICE: waves 3 and 7 are both named SAMPLE_R; load
// them one by one with the wave utility\n" (three or more: "waves 3, 5 and 7
// are all named"). A note is no problem.
std::string sharedNameNote(std::string_view path, std::string_view voice, const SharedWaveName& shared);

struct BatchCounts {
    int disksDone = 0;
    int disks = 0;          // the PATHs of the run
    int filesWritten = 0;
    int problems = 0;
};

std::string summaryLine(const BatchCounts& counts);

// The summary of a run ended by a signal; `disksDone` are the disks it went
// through, the one it abandoned included.
std::string interruptedLine(const BatchCounts& counts);

// The progress shown on a terminal, without a line end.
std::string progressText(const BatchCounts& counts);

// The bytes that draw `text` over a progress line of `shownLength` characters:
// a carriage return, the text, and blanks over what is left of the old one.
// With an empty text this erases the line, and ends at its start, before the
// summary.
std::string progressRedraw(std::string_view text, std::size_t shownLength);

// 0 without a problem, 1 with any.
int batchExitStatus(const BatchCounts& counts);
