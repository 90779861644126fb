// How the tests' file systems record what they are asked, in one form: the
// in-memory file system and the fault wrapper alike keep each call as a
// FileCall, so that a test counts or compares them the same way over either.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "files/system.h"

enum class FileOperation {
    Open, OpenEntryWriteOnly, CreateExclusive, CreateTemporary, ReadAt, Write, Truncate, Flush, Close, Status, Remove, Lookup,
    ReadFolder, Replace, FlushFolder, CurrentDirectory, ResolveLinks, Identify, FreeSpace, EnterWorkingFolder,
    KindAt, FolderPath, MakeFolders, FinishTemporary, LockFile,
};

// One call as it was asked.
struct FileCall {
    FileOperation operation = FileOperation::Open;
    std::string name;  // the path; for a handle, the name it was opened under
    std::string path;  // the path as given: a temporary file's folder, a replace's source
    OpenAccess access = OpenAccess::ReadOnly;
    std::int64_t offset = 0;
    std::size_t count = 0;
};

// The calls of `operation`, in order.
inline std::vector<FileCall> callsOf(const std::vector<FileCall>& calls, FileOperation operation) {
    std::vector<FileCall> found;
    for (const FileCall& call : calls)
        if (call.operation == operation) found.push_back(call);
    return found;
}

// Each call's operation, in order.
inline std::vector<FileOperation> operationsOf(const std::vector<FileCall>& calls) {
    std::vector<FileOperation> operations;
    for (const FileCall& call : calls) operations.push_back(call.operation);
    return operations;
}
