/*
 * Wraps another file system so that tests can watch its calls and make chosen ones fail. Nearly
 * every operation describes itself as a FileCall and passes it to ask, which runs the hook, counts
 * the call against the faults, records it and returns the error to inject. Only when that is None
 * does the call go on to the file system beneath, close being the exception. Calls on a handle
 * carry no path, so the name given at opening is kept until close, and faults can be aimed at a
 * file by name throughout.
 */
#include "faulty_file_system.h"

namespace {

// Fills in a call that has no offset or count. The name is what faults are matched against; the
// path is only recorded.
FileCall named(FileOperation operation, std::string name, std::string path = {},
               OpenAccess access = OpenAccess::ReadOnly) {
    FileCall call;
    call.operation = operation;
    call.name = std::move(name);
    call.path = std::move(path);
    call.access = access;
    return call;
}

}  // namespace

// Faults add up, and each starts its own count at zero here, so calls made earlier do not count
// towards nth.
void FaultyFileSystem::fail(FileOperation operation, SystemError error, int nth, std::string name) {
    faults.push_back(Fault{operation, error, nth, std::move(name)});
}

// A fault matches a single operation, so four are needed. With nth 0 and no name they hold for
// every such call until clearFaults. Taking a lock is a separate operation and is not affected.
void FaultyFileSystem::failOpenings(SystemError error) {
    fail(FileOperation::Open, error);
    fail(FileOperation::OpenEntryWriteOnly, error);
    fail(FileOperation::CreateExclusive, error);
    fail(FileOperation::CreateTemporary, error);
}

std::vector<FileCall> FaultyFileSystem::callsOf(FileOperation operation) const {
    // The leading colons reach the free function; without them the name would find this
    // one-argument member.
    return ::callsOf(calls, operation);
}

SystemError FaultyFileSystem::ask(FileCall call) {
    // The hook runs before the faults are looked at, so a fault it adds already applies to this
    // call. It should change files through the file system beneath, because a call through this
    // object would run the hook again.
    if (beforeCall) beforeCall(call);
    SystemError error = SystemError::None;
    for (Fault& fault : faults) {
        if (fault.operation != call.operation) continue;
        if (!fault.name.empty() && call.name.find(fault.name) == std::string::npos) continue;
        // Counting goes on after an error has been chosen, so that each fault sees every call it
        // matches. With faults for the 1st and 2nd write, the first write raises both counts to 1
        // and meets the first fault; the second raises them to 2 and meets the second. When
        // several apply at once, the one added first wins.
        ++fault.seen;
        if (error == SystemError::None && (fault.nth == 0 || fault.nth == fault.seen)) error = fault.error;
    }
    // Recorded whether or not it fails, and only now because the move empties the name that the
    // loop compares.
    calls.push_back(std::move(call));
    return error;
}

std::string FaultyFileSystem::nameOf(FileHandle handle) const {
    const auto found = handleNames.find(handle);
    // An unknown handle gives an empty name, which meets only faults set without a name.
    return found == handleNames.end() ? std::string{} : found->second;
}

SystemError FaultyFileSystem::opened(SystemError error, FileHandle handle, std::string name) {
    // Only a successful opening has a handle to remember. If the system hands out a number again,
    // the new name replaces the old one.
    if (error == SystemError::None) handleNames[handle] = std::move(name);
    return error;
}

SystemError FaultyFileSystem::open(const std::string& path, OpenAccess access, FileHandle& handle) {
    // An injected error returns before anything is opened and leaves the caller's handle as it
    // was. The other operations follow the same pattern.
    if (auto error = ask(named(FileOperation::Open, path, path, access)); error != SystemError::None) return error;
    const SystemError error = inner.open(path, access, handle);
    return opened(error, handle, path);
}

SystemError FaultyFileSystem::openEntryWriteOnly(const std::string& path, FileHandle& handle) {
    if (auto error = ask(named(FileOperation::OpenEntryWriteOnly, path, path, OpenAccess::WriteOnly));
        error != SystemError::None) {
        return error;
    }
    const SystemError error = inner.openEntryWriteOnly(path, handle);
    return opened(error, handle, path);
}

SystemError FaultyFileSystem::createExclusive(const std::string& path, FileHandle& handle) {
    if (auto error = ask(named(FileOperation::CreateExclusive, path, path)); error != SystemError::None) return error;
    const SystemError error = inner.createExclusive(path, handle);
    return opened(error, handle, path);
}

// A temporary file goes by the name last looked up: the one it is made to
// replace.
SystemError FaultyFileSystem::createTemporary(const std::string& folder, FileHandle& handle, std::string& path) {
    // The temporary file's own path is not known until it has been made, so the folder is recorded
    // as the path. Without an earlier lookup the name is empty.
    if (auto error = ask(named(FileOperation::CreateTemporary, lastLookedUp, folder)); error != SystemError::None) return error;
    const SystemError error = inner.createTemporary(folder, handle, path);
    return opened(error, handle, lastLookedUp);
}

SystemError FaultyFileSystem::finishTemporary(FileHandle handle, const std::string& finalPath, std::string& path) {
    // The call goes by the name the handle got at creation, with the final path beside it. The
    // handle keeps that name afterwards, so later calls on it still match the same faults.
    if (auto error = ask(named(FileOperation::FinishTemporary, nameOf(handle), finalPath)); error != SystemError::None)
        return error;
    return inner.finishTemporary(handle, finalPath, path);
}

SystemError FaultyFileSystem::readAt(FileHandle handle, char* buffer, std::size_t count, std::int64_t offset,
                                     std::size_t& got) {
    FileCall call{FileOperation::ReadAt, nameOf(handle), {}, OpenAccess::ReadOnly, offset, count};
    if (auto error = ask(call); error != SystemError::None) return error;
    // The call records the count asked for, while the limit cuts only what is passed on. With a
    // limit of 3, a read of 10 is recorded as 10 but asks for 3 bytes beneath, which makes the
    // caller cope with short reads.
    return inner.readAt(handle, buffer, count < readLimit ? count : readLimit, offset, got);
}

SystemError FaultyFileSystem::write(FileHandle handle, const char* bytes, std::size_t count) {
    // No position is given to a write, so the offset is recorded as 0.
    FileCall call{FileOperation::Write, nameOf(handle), {}, OpenAccess::WriteOnly, 0, count};
    if (auto error = ask(call); error != SystemError::None) return error;
    return inner.write(handle, bytes, count);
}

SystemError FaultyFileSystem::truncate(FileHandle handle, std::int64_t length) {
    // The new length is stored where a read stores its offset; the count keeps its default.
    FileCall call{FileOperation::Truncate, nameOf(handle), {}, OpenAccess::WriteOnly, length};
    if (auto error = ask(call); error != SystemError::None) return error;
    return inner.truncate(handle, length);
}

SystemError FaultyFileSystem::flush(FileHandle handle) {
    if (auto error = ask(named(FileOperation::Flush, nameOf(handle))); error != SystemError::None) return error;
    return inner.flush(handle);
}

SystemError FaultyFileSystem::close(FileHandle handle) {
    const SystemError error = ask(named(FileOperation::Close, nameOf(handle)));
    // Closing beneath happens even when a fault is met, so an injected failure leaks no handle.
    // The name is looked up before it is erased, and the injected error takes precedence over the
    // real one.
    const SystemError closed = inner.close(handle);
    handleNames.erase(handle);
    return error != SystemError::None ? error : closed;
}

SystemError FaultyFileSystem::status(FileHandle handle, FileStatus& status) {
    if (auto error = ask(named(FileOperation::Status, nameOf(handle))); error != SystemError::None) return error;
    return inner.status(handle, status);
}

SystemError FaultyFileSystem::remove(const std::string& path) {
    if (auto error = ask(named(FileOperation::Remove, path, path)); error != SystemError::None) return error;
    return inner.remove(path);
}

SystemError FaultyFileSystem::lookup(const std::string& folder, std::string_view name, FoundEntry& found) {
    // Set before the faults are asked, so even a lookup that fails gives its name to the next
    // temporary file. Faults match the entry's name, not its folder.
    lastLookedUp = std::string(name);
    if (auto error = ask(named(FileOperation::Lookup, lastLookedUp, folder)); error != SystemError::None) return error;
    return inner.lookup(folder, name, found);
}

SystemError FaultyFileSystem::readFolder(const std::string& folder, const FolderVisitor& each) {
    if (auto error = ask(named(FileOperation::ReadFolder, folder, folder)); error != SystemError::None) return error;
    return inner.readFolder(folder, each);
}

SystemError FaultyFileSystem::replace(const std::string& from, const std::string& to) {
    // Named by the destination, so a fault can be aimed at the file being replaced without knowing
    // the temporary name it comes from.
    if (auto error = ask(named(FileOperation::Replace, to, from)); error != SystemError::None) return error;
    return inner.replace(from, to);
}

SystemError FaultyFileSystem::flushFolder(const std::string& folder) {
    if (auto error = ask(named(FileOperation::FlushFolder, folder, folder)); error != SystemError::None) return error;
    return inner.flushFolder(folder);
}

SystemError FaultyFileSystem::currentDirectory(char drive, std::string& path) {
    // The drive letter alone serves as the name, so a fault can pick out one drive.
    if (auto error = ask(named(FileOperation::CurrentDirectory, std::string(1, drive))); error != SystemError::None)
        return error;
    return inner.currentDirectory(drive, path);
}

SystemError FaultyFileSystem::resolveLinks(const std::string& path, std::string& target) {
    if (auto error = ask(named(FileOperation::ResolveLinks, path, path)); error != SystemError::None) return error;
    return inner.resolveLinks(path, target);
}

SystemError FaultyFileSystem::identify(const std::string& path, FileIdentity& identity) {
    if (auto error = ask(named(FileOperation::Identify, path, path)); error != SystemError::None) return error;
    return inner.identify(path, identity);
}

SystemError FaultyFileSystem::lockFile(const std::string& path, std::chrono::milliseconds wait, FileHandle& handle) {
    // An injected failure returns at once, without waiting; the wait is not recorded. A lock that
    // is obtained has its name remembered like an opened file, so its close can be matched too.
    if (auto error = ask(named(FileOperation::LockFile, path, path)); error != SystemError::None) return error;
    const SystemError error = inner.lockFile(path, wait, handle);
    return opened(error, handle, path);
}

SystemError FaultyFileSystem::freeSpace(const std::string& path, std::int64_t& bytes) {
    if (auto error = ask(named(FileOperation::FreeSpace, path, path)); error != SystemError::None) return error;
    return inner.freeSpace(path, bytes);
}

SystemError FaultyFileSystem::kindAt(const std::string& path, FileKind& kind) {
    if (auto error = ask(named(FileOperation::KindAt, path, path)); error != SystemError::None) return error;
    return inner.kindAt(path, kind);
}

SystemError FaultyFileSystem::folderPath(const std::string& folder, std::string& path) {
    if (auto error = ask(named(FileOperation::FolderPath, folder, folder)); error != SystemError::None) return error;
    return inner.folderPath(folder, path);
}

SystemError FaultyFileSystem::makeFolders(const std::string& folder) {
    if (auto error = ask(named(FileOperation::MakeFolders, folder, folder)); error != SystemError::None) return error;
    return inner.makeFolders(folder);
}


// Passed straight on: this is neither recorded nor open to faults, as it has no error to return.
std::string FaultyFileSystem::mediumName() const { return inner.mediumName(); }

SystemError FaultyFileSystem::enterWorkingFolder(const std::string& folder) {
    // A fault here leaves the working folder unchanged, since the file system beneath is not
    // asked.
    if (auto error = ask(named(FileOperation::EnterWorkingFolder, folder, folder)); error != SystemError::None)
        return error;
    return inner.enterWorkingFolder(folder);
}
