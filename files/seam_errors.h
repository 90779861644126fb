// The platform-neutral codes of the file seam: each platform maps its own
// error codes to these, and one table turns them into numbered errors.
#pragma once

#include <cstddef>

// What went wrong, in the platform's own terms brought to one small set.
// Each platform maps its codes here; `errorNumberFor` turns them into the
// program's numbered errors.
enum class SystemError {
    None = 0,
    NotFound,        // no such file or folder
    NotAFolder,      // a component of the path is not a folder
    LinkLoop,        // too many levels of links
    AccessDenied,    // permission refused
    NotPermitted,    // operation not permitted
    IsAFolder,       // a folder where a file was needed
    BadHandle,
    Locked,          // busy, locked, or would block
    ReadOnly,        // read-only file system or write-protected medium
    NoSpace,         // the medium or a quota is full
    TooLarge,        // past the file-size limit
    DeviceFault,     // input/output error, damaged medium
    NameTooLong,
    OutOfMemory,
    TooManyHandles,  // the process or the system has no handle left
    NoMedium,        // no disk in the drive
    UnknownMedium,   // the medium cannot be recognised
    Exists,          // an exclusive creation met an existing name
    NoDrive,         // a drive letter the platform does not have
    Changed,         // the file is no longer the one read or last saved: another program changed it
    InUse,           // another run of the program held the file's lock for longer than the wait
    AttributesRefused,  // what a replaced file hands on (its ACL) cannot be given to the new one
    Other,
};

// Whether `error` is the medium's own failure rather than the file's: its
// contents cannot be recognised, it may not be written, it changed under the
// program. On a floppy image, the image file's.
constexpr bool isMediumFailure(SystemError error) {
    return error == SystemError::UnknownMedium || error == SystemError::ReadOnly || error == SystemError::Changed ||
           error == SystemError::InUse;
}

// One row of a platform's table from its own error codes to the seam's.
template <typename Code>
struct CodeMapping {
    Code code;
    SystemError error;
};

// The seam's code for the platform's `code` in `table`; Other when it is not there.
template <typename Code, std::size_t count>
constexpr SystemError mappedError(const CodeMapping<Code> (&table)[count], Code code) {
    for (const auto& mapping : table)
        if (mapping.code == code) return mapping.error;
    return SystemError::Other;
}
