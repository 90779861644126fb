// The working folder on POSIX systems (and the web page's in-memory one).
#include "files/working_folder.h"

#include <unistd.h>

#include <cerrno>

SystemError enterWorkingFolder(const std::string& folder) {
    if (::chdir(folder.c_str()) == 0) return SystemError::None;
    switch (errno) {
    case ENOENT:
        return SystemError::NotFound;
    case ENOTDIR:
        return SystemError::NotAFolder;
    case EACCES:
        return SystemError::AccessDenied;
    case ELOOP:
        return SystemError::LinkLoop;
    case ENAMETOOLONG:
        return SystemError::NameTooLong;
    default:
        return SystemError::Other;
    }
}
