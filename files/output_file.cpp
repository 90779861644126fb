// The safe replace of an output file through the file seam.
#include "files/output_file.h"

#include "files/error_numbers.h"
#include "files/errors.h"

namespace {

bool isPermissionRefusal(SystemError error) {
    return error == SystemError::AccessDenied || error == SystemError::NotPermitted;
}


// Opens an existing regular file for writing as a test of its protection
// (and for the fallback in place); a name swapped for something else in
// between is caught by the status of the open handle.
FileHandle openExistingForWriting(FileSystem& system, const std::string& path, const std::string& about) {
    FileHandle handle = -1;
    if (SystemError error = system.open(path, OpenAccess::WriteOnly, handle); error != SystemError::None)
        raiseFailure(system, error, SystemStep::OutputOpening, about);
    FileStatus status;
    SystemError error = system.status(handle, status);
    if (error == SystemError::None && status.kind == FileKind::Regular) return handle;
    system.close(handle);
    if (error != SystemError::None) raiseFailure(system, error, SystemStep::OutputOpening, about);
    raiseFileError(ErrorNumber::PathFileAccessError, about);
}

}  // namespace

OutputFile openOutputTarget(FileSystem& system, const ResolvedName& resolved, std::string about,
                            const FolderNames* kept) {
    OutputFile output;
    output.about = about.empty() ? resolved.path : std::move(about);
    Replacement& file = output.file;
    file.folder = locateFolder(system, resolved);
    // The entry of exactly that spelling is looked up once; another
    // spelling, found in the folder, is looked up in its turn.
    FoundEntry found;
    SystemError lookedUp = system.lookup(file.folder, resolved.last, found);
    std::string finalName = lookedUp == SystemError::None ? found.name : resolved.last;
    if (lookedUp != SystemError::None) {
        finalName = findOtherSpelling(system, file.folder, resolved.last, kept);
        if (finalName != resolved.last) lookedUp = system.lookup(file.folder, finalName, found);
    }
    file.finalPath = appendName(system.separator(), file.folder, finalName);

    if (lookedUp == SystemError::NotFound)
        found.kind = FileKind::Missing;
    else if (lookedUp != SystemError::None)
        raiseFailure(system, lookedUp, SystemStep::OutputOpening, output.about);
    if (found.kind == FileKind::Folder || found.kind == FileKind::Other)
        raiseFileError(ErrorNumber::PathFileAccessError, output.about);

    FileHandle existing = -1;
    if (found.kind == FileKind::Regular) existing = openExistingForWriting(system, file.finalPath, output.about);

    SystemError created = startReplacement(system, file);
    if (created == SystemError::None) {
        if (existing >= 0) system.close(existing);
        return output;
    }
    if (existing >= 0 && isPermissionRefusal(created) && found.linkCount == 1) {
        file.handle = existing;
        output.inPlace = true;
        output.truncatePending = true;
        return output;
    }
    if (existing >= 0) system.close(existing);
    raiseFailure(system, created, SystemStep::OutputOpening, output.about);
}

void writeOutput(FileSystem& system, OutputFile& output, std::string_view bytes) {
    SystemError error = SystemError::None;
    if (output.truncatePending) {
        error = system.truncate(output.file.handle, 0);
        if (error == SystemError::None) output.truncatePending = false;
    }
    if (error == SystemError::None && !bytes.empty())
        error = system.write(output.file.handle, bytes.data(), bytes.size());
    if (error == SystemError::None) return;
    abandonOutput(system, output);
    raiseFailure(system, error, SystemStep::WritingOut, output.about);
}

void finishOutput(FileSystem& system, OutputFile& output) {
    auto fail = [&](SystemError error, SystemStep step) {
        abandonOutput(system, output);
        raiseFailure(system, error, step, output.about);
    };
    writeOutput(system, output, {});
    if (output.inPlace) {
        SystemError closed = system.close(output.file.handle);
        output.file.handle = -1;
        if (closed != SystemError::None) fail(closed, SystemStep::Closing);
        return;
    }
    ReplaceStep failed = ReplaceStep::Flushing;
    SystemError error = completeReplacement(system, output.file, failed);
    if (error == SystemError::None) return;
    // The new file is in place; a folder that cannot be flushed leaves it
    // there but is still reported.
    if (failed == ReplaceStep::FlushingFolder)
        raiseFailure(system, error, SystemStep::Closing, output.about);
    fail(error, failed == ReplaceStep::Flushing ? SystemStep::WritingOut : SystemStep::Closing);
}

void abandonOutput(FileSystem& system, OutputFile& output) {
    if (!output.inPlace) {
        abandonReplacement(system, output.file);
        return;
    }
    if (output.file.handle >= 0) system.close(output.file.handle);
    output.file.handle = -1;
    // Already cut: no partial file may pass for a good one.
    if (!output.truncatePending) system.remove(output.file.finalPath);
    output.truncatePending = true;
}
