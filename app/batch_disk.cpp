#include "app/batch_disk.h"

#include <memory>
#include <new>
#include <optional>
#include <vector>

#include "app/batch_files.h"
#include "app/batch_out_folder.h"
#include "app/batch_template.h"
#include "app/disk_image.h"
#include "app/voice_steps.h"
#include "files/channels.h"
#include "files/error_numbers.h"
#include "files/errors.h"
#include "files/files.h"
#include "files/file_key.h"
#include "files/folder_file_system.h"
#include "files/names.h"
#include "files/text.h"
#include "group/group_image.h"
#include "tx16w/voice_file.h"

namespace {

// Where a disk is read and where its group files go.
struct DiskPlace {
    std::string pathText;                       // PATH as given, for the lines
    std::unique_ptr<FileSystem> folder;         // a folder PATH, as the current one
    AttachedImage image;                        // an image PATH
    std::optional<Files> disk;                  // the disk's files and channels
    std::string outFolder;                      // DIR/BASE under --out; empty: into the disk itself
    std::unique_ptr<FileSystem> outSystem;      // under --out, once the folder is made: the computer's, in it
    std::optional<Files> out;
};

// What a disk's conversion has so far.
struct DiskWork {
    BatchTemplate voiceTemplate;
    GroupFileClaims claims;
    std::vector<std::string> pendingLines;  // an image's `wrote` lines and notes, said once it is saved
    int pendingFiles = 0;
};

bool isSeparator(const FileSystem& system, char c) { return c == '/' || c == system.separator(); }

// The path that a name of the disk's files opens.
std::string nameOnDisk(Files& disk, std::string_view name) {
    return locateFile(disk.system, resolveName(disk.system, name, false));
}

// The last component of a full path.
std::string lastComponent(const FileSystem& system, const std::string& path) {
    std::size_t end = path.size();
    while (end > 0 && isSeparator(system, path[end - 1])) --end;
    std::size_t start = end;
    while (start > 0 && !isSeparator(system, path[start - 1])) --start;
    return path.substr(start, end - start);
}

// `folder` as the current directory of a file system of its own; PathNotFound when it
// cannot be entered.
std::unique_ptr<FileSystem> folderAsCurrent(FileSystem& platform, const std::string& folder) {
    std::string here;
    if (platform.folderPath(folder, here) != SystemError::None) throw NumberedError{ErrorNumber::PathNotFound, {}};
    return std::make_unique<FolderFileSystem>(platform, here);
}

// Where the group files are written; under --out its folder is made at the
// first of them.
Files& outputFiles(BatchRun& run, DiskPlace& place) {
    if (place.outFolder.empty()) return *place.disk;
    if (!place.out) {
        const SystemError made = run.platform.makeFolders(place.outFolder);
        if (made != SystemError::None)
            throw NumberedError{made == SystemError::AccessDenied ? ErrorNumber::PermissionDenied
                                                                  : ErrorNumber::PathFileAccessError,
                                place.outFolder};
        place.outSystem = folderAsCurrent(run.platform, place.outFolder);
        place.out.emplace(Files{*place.outSystem, {}});
    }
    return *place.out;
}

// The file that the group file would replace; none when nothing is there
// (under --out, a folder not made yet holds nothing).
FileKey groupFileTarget(BatchRun& run, DiskPlace& place, const GroupFile& group) {
    FileKind kind = FileKind::Missing;
    if (!place.outFolder.empty() && !place.out &&
        (run.platform.kindAt(place.outFolder, kind) != SystemError::None || kind != FileKind::Folder)) {
        return {};
    }
    Files& out = outputFiles(run, place);
    return fileKeyOf(out.system, groupFilePath(out, group));
}

void closeAll(std::optional<Files>& files) {
    if (!files) return;
    try {
        closeChannels(*files);
    } catch (...) {
        // A channel left by a failed read: nothing of it is kept.
    }
}

void leaveDisk(DiskPlace& place) {
    closeAll(place.disk);
    closeAll(place.out);
}

// The image at PATH (as given: the lines name it so) opened for the batch,
// saved only when asked; false after saying why it cannot serve.
bool openImage(BatchRun& run, const BatchPath& path, DiskPlace& place, BatchReport& report) {
    ImageOpening opening = openDiskImage(path.path, run.platform);
    if (opening.problem == ImageProblem::Unreadable) {
        reportProblem(report, pathMessageLine(path.path, imageReasonFor(opening.error)));
        return false;
    }
    if (opening.problem == ImageProblem::Damaged) {
        // Every change would be refused: no voice of it is tried.
        reportProblem(report, pathProblemLine(path.path, NumberedError{ErrorNumber::DeviceIoError, path.path}));
        return false;
    }
    place.image = attachOpened(std::move(opening.image), run.platform);
    place.disk.emplace(Files{place.image.system(), {}});
    return true;
}

// Saves the image once, after its last voice; false after saying why not.
bool saveImage(DiskPlace& place, BatchReport& report) {
    try {
        saveOrRaise(*place.image.disk);
        return true;
    } catch (const NumberedError& error) {
        reportProblem(report, pathProblemLine(place.pathText, error));
        return false;
    }
}

// The folder or image that PATH names; false after saying why it cannot serve.
bool openPlace(BatchRun& run, const BatchPath& path, DiskPlace& place, BatchReport& report) {
    place.pathText = path.path;
    const std::string absolute = pathFrom(run.platform, run.startFolder, path.path);
    FileKind kind = FileKind::Missing;
    const bool folder = run.platform.kindAt(absolute, kind) == SystemError::None && kind == FileKind::Folder;
    std::string realPath;
    if (folder && !path.image) {
        try {
            place.folder = folderAsCurrent(run.platform, absolute);
        } catch (const NumberedError& error) {
            reportProblem(report, pathProblemLine(path.path, error));
            return false;
        }
        place.folder->currentDirectory(0, realPath);
        place.disk.emplace(Files{*place.folder, {}});
    } else if (folder) {
        // Named so on every platform (some refuse to open a folder as a file
        // with a word of their own).
        reportProblem(report, pathMessageLine(path.path, imageReasonFor(SystemError::IsAFolder)));
        return false;
    } else if (!openImage(run, path, place, report)) {
        return false;
    }
    if (!run.outFolder.empty()) {
        if (place.image.disk && run.platform.resolveLinks(absolute, realPath) != SystemError::None) realPath = absolute;
        const std::string separators = std::string(1, run.platform.separator()) + "/";
        const std::string base = outputBaseName(path.path, lastComponent(run.platform, realPath), separators);
        const std::string taken = takeOutputBase(run.takenBases, base);
        place.outFolder = pathFrom(run.platform, run.outFolder, taken);
        if (isInsideDisk(run.platform, absolute, place.outFolder)) {
            const std::string given = appendName(run.platform.separator(), run.request.outFolder, taken);
            reportProblem(report, pathMessageLine(path.path, "--out would write into the disk itself (" +
                                                                 printableText(given) + ")"));
            return false;
        }
    }
    return true;
}

void convertVoice(BatchRun& run, DiskPlace& place, DiskWork& work, const std::string& setupName,
                  const WaveNameTable& waves, const VoiceFile& voiceFile, const VoiceNameTable& names, int v,
                  BatchReport& report) {
    const std::string& voiceName = names.names[static_cast<std::size_t>(v)];
    const std::string voice = voiceText(setupName, v, voiceName);
    try {
        const VoiceSplits splits = readVoiceSplits(voiceFile, v, {});
        const GroupFile group = composeGroupFile(work.voiceTemplate.header, splits, waves, voiceName);
        if (ClaimConflict conflict = findClaimConflict(work.claims, group.created, groupFileTarget(run, place, group));
            conflict.kind != ClaimConflict::None) {
            reportProblem(report, skippedLine(place.pathText, voice, group.created, conflict));
            return;
        }
        Files& out = outputFiles(run, place);
        keepCurrentFolderNames(out.system, out.listed);  // the output folder read once per disk
        writeGroupFile(out, group);
        claimGroupFile(work.claims, group.created, voice);
        std::vector<std::string> lines;
        if (run.request.verbose) lines.push_back(wroteLine(place.pathText, group.created, voice));
        for (const SharedWaveName& shared : sharedWaveNames(writtenSplits(splits, waves), waves))
            lines.push_back(sharedNameNote(place.pathText, voice, shared));
        if (place.image.disk && place.outFolder.empty()) {
            // Counted once the image holding it is saved.
            ++work.pendingFiles;
            work.pendingLines.insert(work.pendingLines.end(), lines.begin(), lines.end());
            return;
        }
        ++report.counts.filesWritten;
        for (const std::string& line : lines) reportLine(report, line);
    } catch (const NumberedError& error) {
        reportProblem(report, voiceProblemLine(place.pathText, voice, error));
    } catch (const std::bad_alloc&) {
        reportProblem(report, voiceProblemLine(place.pathText, voice, NumberedError{ErrorNumber::OutOfMemory, {}}));
    }
}

// One setup file: its wave names and voice names read once, then each voice.
void convertSetupFile(BatchRun& run, DiskPlace& place, DiskWork& work, const std::string& setupName,
                      BatchReport& report) {
    WaveNameTable waves;
    VoiceFile voiceFile;
    VoiceNameTable names;
    try {
        Files& disk = *place.disk;
        waves = readSetupWaves(disk, setupName);
        work.claims.readFiles.push_back({fileKeyOf(disk.system, nameOnDisk(disk, setupName)),
                                         "the setup file " + printableText(setupName)});
        const std::string voiceFileNamed = voiceFileName(setupName);
        // The dialogue would make the missing voice file empty. A name the
        // program made is named in full, as the dialogue's line names it.
        if (!nameExists(disk.system, voiceFileNamed)) {
            throw NumberedError{ErrorNumber::FileNotFound, resolveName(disk.system, voiceFileNamed, false).path};
        }
        names = readVoiceFileNames(disk, voiceFileNamed, voiceFile);
        work.claims.readFiles.push_back({fileKeyOf(disk.system, nameOnDisk(disk, voiceFileNamed)),
                                         "the voice file " + printableText(foldUpper(voiceFileNamed))});
    } catch (const NumberedError& error) {
        reportProblem(report, pathProblemLine(place.pathText, error));
        closeAll(place.disk);
        return;
    }
    for (int v : voicesToConvert({names.names.begin(), names.names.end()})) {
        if (interruption(run) != 0) break;
        convertVoice(run, place, work, setupName, waves, voiceFile, names, v, report);
    }
    try {
        closeVoiceFile(voiceFile);
    } catch (const NumberedError&) {
        // Only read from: closing it changes nothing on the disk.
    }
}

// The setup files and the template; false when the disk cannot be converted.
bool prepareDisk(BatchRun& run, DiskPlace& place, DiskWork& work, std::vector<std::string>& setupNames,
                 BatchReport& report) {
    try {
        Files& disk = *place.disk;
        // The listing first: a disk that cannot be read says so as the
        // dialogue's first listing would.
        setupNames = listedSetupFiles(disk.system);
        TemplateProblem problem;
        if (!readBatchTemplate(disk, run.platform, run.request.templateName, run.startFolder, work.voiceTemplate,
                               problem)) {
            reportProblem(report, pathMessageLine(place.pathText, problem.message));
            return false;
        }
        work.claims.templateFile = work.voiceTemplate.file;
        return true;
    } catch (const NumberedError& error) {
        reportProblem(report, pathProblemLine(place.pathText, error));
        return false;
    }
}

// An image's voices count once it is saved; an interrupted one is left as
// it was.
void finishImage(BatchRun& run, DiskPlace& place, DiskWork& work, BatchReport& report) {
    if (!place.image.disk || interruption(run) != 0 || !saveImage(place, report)) return;
    report.counts.filesWritten += work.pendingFiles;
    for (const std::string& line : work.pendingLines) reportLine(report, line);
}

}  // namespace

int interruption(const BatchRun& run) { return run.interruptions.arrived ? run.interruptions.arrived() : 0; }

std::string pathFrom(const FileSystem& system, const std::string& folder, const std::string& path) {
    if (folder.empty() || path.empty()) return path;
    const char separator = system.separator();
    const bool fromRoot = isSeparator(system, path[0]);
    if (separator == '/') return fromRoot ? path : appendName(separator, folder, path);
    if (hasDrivePrefix(path)) {
        // Another drive's name, or a full one, stands as it is.
        if ((path.size() > 2 && isSeparator(system, path[2])) || !hasDrivePrefix(folder) ||
            upperLetter(path[0]) != upperLetter(folder[0])) {
            return path;
        }
        return appendName(separator, folder, path.substr(2));
    }
    if (fromRoot) return hasDrivePrefix(folder) ? folder.substr(0, 2) + path : path;
    return appendName(separator, folder, path);
}

void convertDisk(BatchRun& run, const BatchPath& path, BatchReport& report) {
    DiskPlace place;
    DiskWork work;
    std::vector<std::string> setupNames;
    if (openPlace(run, path, place, report) && prepareDisk(run, place, work, setupNames, report)) {
        for (const std::string& setupName : setupNames) {
            if (interruption(run) != 0) break;
            convertSetupFile(run, place, work, setupName, report);
        }
        finishImage(run, place, work, report);
    }
    leaveDisk(place);
}
