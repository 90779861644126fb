#include "app/batch_disk.h"

#include <memory>
#include <new>
#include <optional>
#include <system_error>
#include <vector>

#include "app/batch_files.h"
#include "app/batch_template.h"
#include "files/channels.h"
#include "files/error_numbers.h"
#include "files/errors.h"
#include "files/files.h"
#include "files/names.h"
#include "files/system_disk_image.h"
#include "files/text.h"
#include "group/group_file.h"
#include "group/group_image.h"
#include "tx16w/setup_file.h"
#include "tx16w/voice_file.h"

namespace {

// Where a disk is read and where its group files go.
struct DiskPlace {
    std::string pathText;                     // PATH as given, for the lines
    std::filesystem::path folder;             // a folder PATH, absolute
    std::unique_ptr<FileSystem> image;        // an image PATH: drive A: over it
    std::optional<Files> disk;                // the disk's files and channels
    std::filesystem::path outFolder;          // DIR/BASE under --out; empty: into the disk itself
    std::optional<Files> out;                 // under --out: the computer's, in that folder
    bool outFolderMade = false;
};

// What a disk's conversion has so far.
struct DiskWork {
    BatchTemplate voiceTemplate;
    GroupFileClaims claims;
    std::vector<std::string> pendingLines;  // an image's `wrote` lines, said once it is saved
    int pendingFiles = 0;
};

void changeFolder(const std::filesystem::path& folder) {
    std::error_code error;
    std::filesystem::current_path(folder, error);
    if (error) throw NumberedError{76, {}};
}

// The disk's files, for reading it (and for writing into it without --out):
// a folder is the current one while it is read, as in the dialogue.
Files& enterDisk(DiskPlace& place) {
    if (!place.image) changeFolder(place.folder);
    return *place.disk;
}

// Where the group files are written.
Files& enterOutput(DiskPlace& place) {
    if (!place.out) return enterDisk(place);
    if (!place.outFolderMade) {
        std::error_code error;
        std::filesystem::create_directories(place.outFolder, error);
        if (error) throw NumberedError{error == std::errc::permission_denied ? 70 : 75, place.outFolder.string()};
        place.outFolderMade = true;
    }
    changeFolder(place.outFolder);
    return *place.out;
}

void closeAll(std::optional<Files>& files) {
    if (!files) return;
    try {
        closeChannels(*files);
    } catch (...) {
        // A channel left by a failed read: nothing of it is kept.
    }
}

void leaveDisk(BatchRun& run, DiskPlace& place) {
    closeAll(place.disk);
    closeAll(place.out);
    std::error_code ignored;
    std::filesystem::current_path(run.startFolder, ignored);
}

// The folder or image that PATH names; false after saying why it cannot serve.
bool openPlace(BatchRun& run, const BatchPath& path, DiskPlace& place, BatchReport& report) {
    place.pathText = path.path;
    const std::filesystem::path absolute = run.startFolder / std::filesystem::path(path.path);
    std::error_code error;
    const bool folder = std::filesystem::is_directory(absolute, error);
    if (folder && !path.image) {
        place.folder = absolute;
        place.disk.emplace(Files{run.platform, {}});
    } else if (folder) {
        // Named so on every platform (some refuse to open a folder as a file
        // with a word of their own).
        reportProblem(report, pathMessageLine(path.path, imageReasonFor(SystemError::IsAFolder)));
        return false;
    } else if (SystemError opened = openDiskImage(path.path, run.platform, place.image, ImageSaving::whenAsked);
               opened != SystemError::None) {
        reportProblem(report, pathMessageLine(path.path, imageReasonFor(opened)));
        return false;
    } else if (isDamagedImage(*place.image)) {
        // Every change would be refused: no voice of it is tried.
        reportProblem(report, pathProblemLine(path.path, NumberedError{57, path.path}));
        return false;
    } else {
        place.disk.emplace(Files{*place.image, {}});
    }
    if (!run.outFolder.empty()) {
        std::error_code ignored;
        const std::filesystem::path real = std::filesystem::weakly_canonical(absolute, ignored);
        const std::string base =
            outputBaseName(path.path, real.filename().string(), std::string(1, run.platform.separator()) + "/");
        place.outFolder = run.outFolder / takeOutputBase(run.takenBases, base);
        place.out.emplace(Files{run.platform, {}});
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
        const std::string image = composeGroupImage(work.voiceTemplate.header, splits, waves);
        const std::string name = groupFileName(voiceName);
        const std::string created = foldUpper(name);
        if (ClaimConflict conflict = findClaimConflict(work.claims, created); conflict.kind != ClaimConflict::none) {
            reportProblem(report, skippedLine(place.pathText, voice, created, conflict));
            return;
        }
        writeGroupFile(enterOutput(place), name, image);
        claimGroupFile(work.claims, created, voice);
        const std::string wrote = wroteLine(place.pathText, created, voice);
        if (place.image && !place.out) {
            // Counted once the image holding it is saved.
            ++work.pendingFiles;
            if (run.request.verbose) work.pendingLines.push_back(wrote);
            return;
        }
        ++report.counts.filesWritten;
        if (run.request.verbose) reportLine(report, wrote);
    } catch (const NumberedError& error) {
        reportProblem(report, voiceProblemLine(place.pathText, voice, error));
    } catch (const std::bad_alloc&) {
        reportProblem(report, voiceProblemLine(place.pathText, voice, NumberedError{7, {}}));
    }
}

// One setup file: its wave names and voice names read once, then each voice.
void convertSetupFile(BatchRun& run, DiskPlace& place, DiskWork& work, const std::string& setupName,
                      BatchReport& report) {
    WaveNameTable waves;
    VoiceFile voiceFile;
    VoiceNameTable names;
    try {
        Files& disk = enterDisk(place);
        const SetupFile setup = openSetupFile(disk, setupName);
        for (int wave = 0; wave < waveCount; ++wave) {
            waves.names[static_cast<std::size_t>(wave)] = readWaveName(setup, wave);
            skipWaveData(setup);
        }
        closeSetupFile(setup);
        const std::string voiceFileNamed = voiceFileName(setupName);
        // The dialogue would make the missing voice file empty. A name the
        // program made is named in full, as the dialogue's line names it.
        if (!nameExists(disk.system, voiceFileNamed)) {
            throw NumberedError{53, resolveName(disk.system, voiceFileNamed, false).path};
        }
        voiceFile = openVoiceFile(disk, voiceFileNamed);
        names = readVoiceNames(voiceFile);
    } catch (const NumberedError& error) {
        reportProblem(report, pathProblemLine(place.pathText, error));
        closeAll(place.disk);
        return;
    }
    for (int v : voicesToConvert({names.names.begin(), names.names.end()}))
        convertVoice(run, place, work, setupName, waves, voiceFile, names, v, report);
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
        Files& disk = enterDisk(place);
        // The listing first: a disk that cannot be read says so as the
        // dialogue's first listing would.
        setupNames = listedSetupFiles(disk.system);
        TemplateProblem problem;
        if (!readBatchTemplate(disk, run.request.templateName, run.startFolder, work.voiceTemplate, problem)) {
            reportProblem(report, pathMessageLine(place.pathText, problem.message));
            return false;
        }
        // Under --out nothing in the disk is replaced, the template neither.
        if (!place.out) work.claims.templateName = work.voiceTemplate.nameOnDisk;
        return true;
    } catch (const NumberedError& error) {
        reportProblem(report, pathProblemLine(place.pathText, error));
        return false;
    }
}

// An image is saved once, after its last voice; its voices count once it is.
void finishImage(DiskPlace& place, DiskWork& work, BatchReport& report) {
    if (!place.image) return;
    try {
        saveHeldImage(*place.image);
    } catch (const NumberedError& error) {
        reportProblem(report, pathProblemLine(place.pathText, error));
        return;
    }
    report.counts.filesWritten += work.pendingFiles;
    for (const std::string& line : work.pendingLines) reportLine(report, line);
}

}  // namespace

void convertDisk(BatchRun& run, const BatchPath& path, BatchReport& report) {
    DiskPlace place;
    DiskWork work;
    std::vector<std::string> setupNames;
    if (openPlace(run, path, place, report) && prepareDisk(run, place, work, setupNames, report)) {
        for (const std::string& setupName : setupNames) convertSetupFile(run, place, work, setupName, report);
        finishImage(place, work, report);
    }
    leaveDisk(run, place);
}
