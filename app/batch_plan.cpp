/*
 * Makes the decisions of a batch run and words its lines from names, file keys and counts handed
 * in, without a file system. The state lies with the caller: the claims of one disk and the set of
 * output folders taken so far. For each voice the caller asks for a conflict before it writes and
 * claims the name after, so a failed write leaves the name free for a later voice. Names are
 * compared in upper case, so two spellings that differ in case count as one.
 */
#include "app/batch_plan.h"

#include <algorithm>

#include "files/text.h"
#include "group/group_image.h"
#include "tx16w/listed_waves.h"

namespace {

// Folds `text` alone: `tail` must be given in upper case.
bool endsWithFolded(std::string_view text, std::string_view tail) {
    return text.size() >= tail.size() && foldUpper(text.substr(text.size() - tail.size())) == tail;
}

// A BASE that names no folder of its own (the root's empty name, or "." and
// ".." left of "...img") would put the group files beside DIR/BASE: "disk"
// stands for it.
std::string folderNameOrDisk(std::string_view base) {
    return base.empty() || base == "." || base == ".." ? std::string("disk") : std::string(base);
}

std::string linePrefix(std::string_view path) { return "tx2velkara: " + printableText(path) + ": "; }

// "1 disk", "0 disks", "2 disks".
std::string counted(int count, std::string_view thing) {
    return std::to_string(count) + " " + std::string(thing) + (count == 1 ? "" : "s");
}

}  // namespace

// The length 2 is needed: without it the view would end before the zero byte. An empty name counts
// as an empty slot too.
bool isEmptySlot(std::string_view voiceName) {
    return voiceName.find_first_not_of(std::string_view(" \0", 2)) == std::string_view::npos;
}

// Returns indexes into `voiceNames`, starting at 1: entry 0 is passed over whatever it holds.
// "init" is matched in lower case anywhere in the name. From "X", "BASS", "init 2", "  ", "LEAD"
// come 1 and 4.
std::vector<int> voicesToConvert(const std::vector<std::string>& voiceNames) {
    std::vector<int> voices;
    for (std::size_t v = 1; v < voiceNames.size(); ++v) {
        const std::string& name = voiceNames[v];
        if (name.find("init") == std::string::npos && !isEmptySlot(name)) voices.push_back(static_cast<int>(v));
    }
    return voices;
}

std::vector<std::string> setupFileOrder(std::vector<std::string> setupNames) {
    // Names equal but for case are ordered by their own bytes, so the result does not hang on the
    // order in which the folder listed them.
    std::stable_sort(setupNames.begin(), setupNames.end(), [](const std::string& a, const std::string& b) {
        const std::string foldedA = foldUpper(a);
        const std::string foldedB = foldUpper(b);
        return foldedA != foldedB ? foldedA < foldedB : a < b;
    });
    return setupNames;
}

std::string voiceText(std::string_view setupName, int voice, std::string_view voiceName) {
    return printableText(setupName) + " voice " + std::to_string(voice) + " (" + printableText(trimTrailingBlanks(voiceName)) +
           ")";
}

// The template and the files read are compared as files, which finds them under another spelling
// of the name. Earlier group files are compared by folded name, so a second voice is stopped even
// where the file system would keep both spellings apart. For a read file, `earlierVoice` carries
// its role, not a voice.
ClaimConflict findClaimConflict(const GroupFileClaims& claims, std::string_view fileName, const FileKey& target) {
    if (isSameFile(target, claims.templateFile)) return {ClaimConflict::IsTemplate, ""};
    for (const ReadFile& read : claims.readFiles)
        if (isSameFile(target, read.file)) return {ClaimConflict::IsReadFile, read.role};
    const std::string folded = foldUpper(fileName);
    if (auto earlier = claims.written.find(folded); earlier != claims.written.end()) {
        return {ClaimConflict::WrittenBefore, earlier->second};
    }
    return {};
}

void claimGroupFile(GroupFileClaims& claims, std::string_view fileName, const std::string& voice) {
    claims.written.emplace(foldUpper(fileName), voice);  // the first one wins
}

// "disks/SET1.img" gives "SET1". A path that ends in a separator, "." or ".." has no name to use,
// so the resolved folder's name stands in, and that one keeps its extension.
std::string outputBaseName(std::string_view path, std::string_view resolvedFolderName, std::string_view separators) {
    std::size_t cut = path.find_last_of(separators);
    std::string_view last = cut == std::string_view::npos ? path : path.substr(cut + 1);
    if (last.empty() || last == "." || last == "..") return folderNameOrDisk(resolvedFolderName);
    // A bare ".img" is a name of its own, not an extension.
    if (last.size() > 4 && (endsWithFolded(last, ".IMG") || endsWithFolded(last, ".IMA"))) {
        last.remove_suffix(4);
    }
    return folderNameOrDisk(last);
}

// Numbers are tried from 2 until the folded name is free, so the folders stay apart where case
// does not count. "A", "a", "A-2" in turn give "A", "a-2", "A-2-2".
std::string takeOutputBase(std::set<std::string>& taken, const std::string& base) {
    std::string name = base;
    for (int n = 2; taken.count(foldUpper(name)) != 0; ++n) name = base + "-" + std::to_string(n);
    taken.insert(foldUpper(name));
    return name;
}

std::string problemText(const NumberedError& error) {
    std::string text(errorText(error.number));
    if (!error.about.empty()) text += " (" + printableText(error.about) + ")";
    return text;
}

// `voice` goes in as it is, because voiceText has made its parts printable already.
std::string wroteLine(std::string_view path, std::string_view fileName, std::string_view voice) {
    return linePrefix(path) + "wrote " + printableText(fileName) + " (" + std::string(voice) + ")\n";
}

std::string skippedLine(std::string_view path, std::string_view voice, std::string_view fileName,
                        const ClaimConflict& conflict) {
    std::string line = linePrefix(path) + "skipped " + std::string(voice) + ": " + printableText(fileName);
    if (conflict.kind == ClaimConflict::IsTemplate) {
        line += " is the template";
    } else if (conflict.kind == ClaimConflict::IsReadFile) {
        line += " is " + conflict.earlierVoice;
    } else {
        line += " was written for " + conflict.earlierVoice;
    }
    return line + "\n";
}

std::string voiceProblemLine(std::string_view path, std::string_view voice, const NumberedError& error) {
    return linePrefix(path) + std::string(voice) + ": " + problemText(error) + "\n";
}

std::string pathProblemLine(std::string_view path, const NumberedError& error) {
    return linePrefix(path) + problemText(error) + "\n";
}

std::string pathMessageLine(std::string_view path, std::string_view message) {
    return linePrefix(path) + std::string(message) + "\n";
}

// Gives one entry for each name that a written split uses and that two or more waves carry, in
// order of first use. The entry lists all waves of that name, also those the voice does not play:
// with waves 3, 7 and 12 named alike, splits on 7, 3 and 7 give one entry with 3, 7, 12.
std::vector<SharedWaveName> sharedWaveNames(const std::vector<VoiceSplit>& written, const WaveNameTable& waves) {
    // Each named wave's name field of the group file (blanks cut, zero bytes
    // after), as file names compare; made once, not once per split.
    std::vector<std::string> keys(waveCount);
    for (int wave = 0; wave < waveCount; ++wave)
        if (!waveName(waves, wave).empty()) keys[static_cast<std::size_t>(wave)] = foldUpper(waveNameField(waves, wave));
    std::vector<SharedWaveName> shared;
    std::set<std::string> seen;
    for (const VoiceSplit& split : written) {
        // The range is tested first, since the wave number indexes `keys` below.
        if (split.wave < 0 || split.wave >= waveCount || waveName(waves, split.wave).empty()) continue;
        const std::string& name = keys[static_cast<std::size_t>(split.wave)];
        if (!seen.insert(name).second) continue;
        SharedWaveName entry;
        for (int wave = 0; wave < waveCount; ++wave) {
            if (!keys[static_cast<std::size_t>(wave)].empty() && keys[static_cast<std::size_t>(wave)] == name)
                entry.waves.push_back(wave);
        }
        // For a name of zero bytes alone the search returns npos, and npos + 1 wraps to 0, which
        // leaves the name empty for the test below.
        entry.name = name.substr(0, name.find_last_not_of('\0') + 1);
        // Names of zero bytes only (a setup file cut short) name nothing to load.
        if (entry.waves.size() < 2 || entry.name.empty()) continue;
        shared.push_back(std::move(entry));
    }
    return shared;
}

// Waves 3 and 7 read "3 and 7 are both named", waves 3, 7 and 12 read "3, 7 and 12 are all named".
std::string sharedNameNote(std::string_view path, std::string_view voice, const SharedWaveName& shared) {
    std::string numbers;
    const std::size_t count = shared.waves.size();
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0) numbers += i + 1 == count ? " and " : ", ";
        numbers += std::to_string(shared.waves[i]);
    }
    return linePrefix(path) + "note: " + std::string(voice) + ": waves " + numbers + " are " +
           (count == 2 ? "both" : "all") + " named " + printableText(shared.name) +
           "; load them one by one with the wave utility\n";
}

std::string summaryLine(const BatchCounts& counts) {
    return "tx2velkara: " + counted(counts.filesWritten, "group file") + " written from " +
           counted(counts.disks, "disk") + "; " + counted(counts.problems, "problem") + "\n";
}

// Counts the disks done, not those asked for: the run stopped before the rest.
std::string interruptedLine(const BatchCounts& counts) {
    return "tx2velkara: interrupted: " + counted(counts.filesWritten, "group file") + " written from " +
           counted(counts.disksDone, "disk") + "; " + counted(counts.problems, "problem") + "\n";
}

// Has no line end, because progressRedraw draws the next text over it.
std::string progressText(const BatchCounts& counts) {
    return "tx2velkara: " + std::to_string(counts.disksDone) + " of " + counted(counts.disks, "disk") + ", " +
           counted(counts.filesWritten, "group file") + " written, " + counted(counts.problems, "problem");
}

// Blanks cover what a longer text left behind: 60 bytes over 63 shown get 3 blanks. An empty text
// wipes the line, and the second return puts the cursor back at its start for whatever is printed
// next.
std::string progressRedraw(std::string_view text, std::size_t shownLength) {
    std::string bytes = "\r";
    bytes += text;
    if (shownLength > text.size()) bytes.append(shownLength - text.size(), ' ');
    if (text.empty()) bytes += '\r';
    return bytes;
}

// One problem is enough for 1, however many group files were written.
int batchExitStatus(const BatchCounts& counts) { return counts.problems == 0 ? 0 : 1; }
