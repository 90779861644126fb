// The safe replace of an output file through the file seam.
#include "files/output_file.h"

#include "files/errors.h"
#include "files/system_errors.h"

namespace {

// In the platform's own form, as the names are resolved.
std::string joinPath(const std::string& folder, const std::string& entry) {
    const char separator = fileSystem().separator;
    return !folder.empty() && folder.back() == separator ? folder + entry : folder + separator + entry;
}

bool isPermissionRefusal(SystemError error) {
    return error == SystemError::AccessDenied || error == SystemError::NotPermitted;
}

[[noreturn]] void refuse(int number, const ResolvedName& resolved) { raiseFileError(number, resolved.path); }

// Opens an existing regular file for writing as a test of its protection
// (and for the fallback in place); a name swapped for something else in
// between is caught by the status of the open handle.
FileHandle openExistingForWriting(const std::string& path, const ResolvedName& resolved) {
    FileSystem& system = fileSystem();
    FileHandle handle = -1;
    if (SystemError error = system.open(path, OpenAccess::WriteOnly, handle); error != SystemError::None)
        refuse(errorNumberFor(error, SystemStep::OutputOpening), resolved);
    FileStatus status;
    SystemError error = system.status(handle, status);
    if (error == SystemError::None && status.kind == FileKind::Regular) return handle;
    system.close(handle);
    refuse(error != SystemError::None ? errorNumberFor(error, SystemStep::OutputOpening) : 75, resolved);
}

}  // namespace

OutputFile openOutputTarget(const ResolvedName& resolved) {
    FileSystem& system = fileSystem();
    OutputFile output;
    output.resolvedPath = resolved.path;
    output.folder = locateFolder(resolved);
    const std::string finalName = findEntry(output.folder, resolved.last);
    output.finalPath = joinPath(output.folder, finalName);

    FoundEntry found;
    SystemError lookedUp = system.lookup(output.folder, finalName, found);
    if (lookedUp == SystemError::NotFound)
        found.kind = FileKind::Missing;
    else if (lookedUp != SystemError::None)
        refuse(errorNumberFor(lookedUp, SystemStep::OutputOpening), resolved);
    if (found.kind == FileKind::Folder || found.kind == FileKind::Other) refuse(75, resolved);

    FileHandle existing = -1;
    if (found.kind == FileKind::Regular) existing = openExistingForWriting(output.finalPath, resolved);

    SystemError created = system.createTemporary(output.folder, output.handle, output.temporaryPath);
    if (created == SystemError::None) {
        if (existing >= 0) system.close(existing);
        return output;
    }
    output.temporaryPath.clear();
    if (existing >= 0 && isPermissionRefusal(created) && found.linkCount == 1) {
        output.handle = existing;
        output.inPlace = true;
        output.truncatePending = true;
        return output;
    }
    if (existing >= 0) system.close(existing);
    refuse(errorNumberFor(created, SystemStep::OutputOpening), resolved);
}

void writeOutput(OutputFile& output, std::string_view bytes) {
    FileSystem& system = fileSystem();
    SystemError error = SystemError::None;
    if (output.truncatePending) {
        error = system.truncate(output.handle, 0);
        if (error == SystemError::None) output.truncatePending = false;
    }
    if (error == SystemError::None && !bytes.empty()) error = system.write(output.handle, bytes.data(), bytes.size());
    if (error == SystemError::None) return;
    abandonOutput(output);
    raiseFileError(errorNumberFor(error, SystemStep::WritingOut), output.resolvedPath);
}

void finishOutput(OutputFile& output) {
    FileSystem& system = fileSystem();
    auto fail = [&output](SystemError error, SystemStep step) {
        abandonOutput(output);
        raiseFileError(errorNumberFor(error, step), output.resolvedPath);
    };
    writeOutput(output, {});
    if (output.inPlace) {
        SystemError closed = system.close(output.handle);
        output.handle = -1;
        if (closed != SystemError::None) fail(closed, SystemStep::Closing);
        return;
    }
    if (SystemError error = system.flush(output.handle); error != SystemError::None) fail(error, SystemStep::WritingOut);
    SystemError closed = system.close(output.handle);
    output.handle = -1;
    if (closed != SystemError::None) fail(closed, SystemStep::Closing);
    if (SystemError error = system.replace(output.temporaryPath, output.finalPath); error != SystemError::None)
        fail(error, SystemStep::Closing);
    output.temporaryPath.clear();
    // The new file is in place; a folder that cannot be flushed leaves it
    // there but is still reported.
    if (SystemError error = system.flushFolder(output.folder); error != SystemError::None)
        raiseFileError(errorNumberFor(error, SystemStep::Closing), output.resolvedPath);
}

void abandonOutput(OutputFile& output) {
    FileSystem& system = fileSystem();
    if (output.handle >= 0) system.close(output.handle);
    output.handle = -1;
    if (output.inPlace) {
        // Already cut: no partial file may pass for a good one.
        if (!output.truncatePending) system.remove(output.finalPath);
        output.truncatePending = true;
    } else if (!output.temporaryPath.empty()) {
        system.remove(output.temporaryPath);
        output.temporaryPath.clear();
    }
}
