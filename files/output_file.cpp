// The safe replace of an output file through the file seam.
#include "files/output_file.h"

#include "files/error_numbers.h"
#include "files/errors.h"

namespace {

// In the platform's own form, as the names are resolved.
std::string joinPath(char separator, const std::string& folder, const std::string& entry) {
    return !folder.empty() && folder.back() == separator ? folder + entry : folder + separator + entry;
}

bool isPermissionRefusal(SystemError error) {
    return error == SystemError::AccessDenied || error == SystemError::NotPermitted;
}

[[noreturn]] void refuse(FileSystem& system, int number, const std::string& about) {
    raiseFileError(number, failureSubject(system, about));
}

// Opens an existing regular file for writing as a test of its protection,
// and closes it unwritten. The entry itself is opened: a link that took the
// place of what the lookup saw is, like any link there, only a directory
// entry that the new file replaces, and what it points to is never opened.
void checkProtection(FileSystem& system, const std::string& path, const std::string& about) {
    FileHandle handle = -1;
    SystemError error = system.openEntryWriteOnly(path, handle);
    if (error == SystemError::LinkLoop) return;
    if (error != SystemError::None) refuse(system, errorNumberFor(error, SystemStep::OutputOpening), about);
    FileStatus status;
    error = system.status(handle, status);
    const bool regular = error == SystemError::None && status.kind == FileKind::Regular;
    const std::string subject = failureSubject(system, about);
    system.close(handle);
    if (!regular)
        refuse(system, error != SystemError::None ? errorNumberFor(error, SystemStep::OutputOpening) : 75, subject);
}

}  // namespace

OutputFile openOutputTarget(FileSystem& system, const ResolvedName& resolved, std::string about) {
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
        finalName = findOtherSpelling(system, file.folder, resolved.last);
        if (finalName != resolved.last) lookedUp = system.lookup(file.folder, finalName, found);
    }
    file.finalPath = joinPath(system.separator(), file.folder, finalName);

    if (lookedUp == SystemError::NotFound)
        found.kind = FileKind::Missing;
    else if (lookedUp != SystemError::None)
        refuse(system, errorNumberFor(lookedUp, SystemStep::OutputOpening), output.about);
    if (found.kind == FileKind::Folder || found.kind == FileKind::Other) refuse(system, 75, output.about);

    if (found.kind == FileKind::Regular) checkProtection(system, file.finalPath, output.about);

    SystemError created = startReplacement(system, file);
    if (created == SystemError::None) return output;
    // Without a new file there is no safe way to write: the old file stays.
    if (isPermissionRefusal(created)) refuse(system, 70, file.folder + " may not be written");
    refuse(system, errorNumberFor(created, SystemStep::OutputOpening), output.about);
}

void writeOutput(FileSystem& system, OutputFile& output, std::string_view bytes) {
    if (bytes.empty()) return;
    SystemError error = system.write(output.file.handle, bytes.data(), bytes.size());
    if (error == SystemError::None) return;
    // Asked before the clean-up, whose calls would answer for themselves.
    const std::string subject = failureSubject(system, output.about);
    abandonOutput(system, output);
    raiseFileError(errorNumberFor(error, SystemStep::WritingOut), subject);
}

void finishOutput(FileSystem& system, OutputFile& output) {
    ReplaceStep failed = ReplaceStep::Flushing;
    SystemError error = completeReplacement(system, output.file, failed);
    if (error == SystemError::None) return;
    const std::string subject = failureSubject(system, output.about);
    // Before the move the temporary file goes; after it the new file stands,
    // and a folder that cannot be flushed is still reported.
    if (failed != ReplaceStep::FlushingFolder) abandonOutput(system, output);
    const SystemStep step = failed == ReplaceStep::Flushing ? SystemStep::WritingOut : SystemStep::Closing;
    raiseFileError(errorNumberFor(error, step), subject);
}

void abandonOutput(FileSystem& system, OutputFile& output) { abandonReplacement(system, output.file); }
