// The safe replace of an output file through the file seam.
#include "files/output_file.h"

#include "files/error_numbers.h"
#include "files/errors.h"

namespace {

bool isPermissionRefusal(SystemError error) {
    return error == SystemError::AccessDenied || error == SystemError::NotPermitted;
}

// Opens an existing regular file for writing as a test of its protection,
// and closes it unwritten. The entry itself is opened: a link that took the
// place of what the lookup saw is, like any link there, only a directory
// entry that the new file replaces, and what it points to is never opened.
void checkProtection(FileSystem& system, const std::string& path, const std::string& about) {
    FileHandle handle = -1;
    SystemError error = system.openEntryWriteOnly(path, handle);
    if (error == SystemError::LinkLoop) return;
    if (error != SystemError::None) raiseFailure(system, error, SystemStep::OutputOpening, about);
    FileStatus status;
    error = system.status(handle, status);
    system.close(handle);
    if (error != SystemError::None) raiseFailure(system, error, SystemStep::OutputOpening, about);
    if (status.kind != FileKind::Regular) raiseFileError(ErrorNumber::PathFileAccessError, about);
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

    if (found.kind == FileKind::Regular) checkProtection(system, file.finalPath, output.about);

    SystemError created = startReplacement(system, file);
    if (created == SystemError::None) return output;
    // Without a new file there is no safe way to write: the old file stays.
    if (isPermissionRefusal(created))
        raiseFileError(ErrorNumber::PermissionDenied, file.folder + " may not be written");
    raiseFailure(system, created, SystemStep::OutputOpening, output.about);
}

void writeOutput(FileSystem& system, OutputFile& output, std::string_view bytes) {
    if (bytes.empty()) return;
    SystemError error = system.write(output.file.handle, bytes.data(), bytes.size());
    if (error == SystemError::None) return;
    abandonOutput(system, output);
    raiseFailure(system, error, SystemStep::WritingOut, output.about);
}

void finishOutput(FileSystem& system, OutputFile& output) {
    ReplaceStep failed = ReplaceStep::Flushing;
    SystemError error = completeReplacement(system, output.file, failed);
    if (error == SystemError::None) return;
    // Before the move the temporary file goes; after it the new file stands,
    // and a folder that cannot be flushed is still reported.
    if (failed != ReplaceStep::FlushingFolder) abandonOutput(system, output);
    const SystemStep step = failed == ReplaceStep::Flushing ? SystemStep::WritingOut : SystemStep::Closing;
    raiseFailure(system, error, step, output.about);
}

void abandonOutput(FileSystem& system, OutputFile& output) { abandonReplacement(system, output.file); }
