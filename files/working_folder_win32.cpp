// The working folder on Windows. The command prompt remembers each drive's
// directory in the hidden variables "=C:", "=D:" ...; they are kept here as
// it keeps them when it changes drives, so that "C:NAME" still means C:'s
// directory while the session stands on another drive.
#include <windows.h>

#include <string>
#include <vector>

#include "files/working_folder.h"

namespace {

std::wstring toWide(const std::string& text) {
    if (text.empty()) return {};
    int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
    return wide;
}

std::wstring currentFolder() {
    std::vector<wchar_t> buffer(MAX_PATH + 1);
    for (;;) {
        DWORD length = GetCurrentDirectoryW(static_cast<DWORD>(buffer.size()), buffer.data());
        if (length == 0) return {};
        if (length < buffer.size()) return buffer.data();
        buffer.resize(length + 1);
    }
}

// Notes `folder` as its drive's directory ("C:\Users\ana" as "=C:").
void rememberForDrive(const std::wstring& folder) {
    if (folder.size() < 2 || folder[1] != L':') return;
    wchar_t drive = folder[0];
    if (drive >= L'a' && drive <= L'z') drive = static_cast<wchar_t>(drive - L'a' + L'A');
    const wchar_t name[] = {L'=', drive, L':', L'\0'};
    SetEnvironmentVariableW(name, folder.c_str());
}

}  // namespace

SystemError enterWorkingFolder(const std::string& folder) {
    std::wstring wide = toWide(folder);
    for (wchar_t& c : wide)
        if (c == L'/') c = L'\\';
    const std::wstring left = currentFolder();
    if (!SetCurrentDirectoryW(wide.c_str())) {
        const DWORD code = GetLastError();
        const DWORD attributes = GetFileAttributesW(wide.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
            return SystemError::NotAFolder;
        }
        switch (code) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_DRIVE:
        case ERROR_BAD_NETPATH:
        case ERROR_BAD_NET_NAME:
            return SystemError::NotFound;
        case ERROR_DIRECTORY:
            return SystemError::NotAFolder;
        case ERROR_ACCESS_DENIED:
            return SystemError::AccessDenied;
        case ERROR_NOT_READY:
            return SystemError::NoMedium;
        case ERROR_FILENAME_EXCED_RANGE:
            return SystemError::NameTooLong;
        default:
            return SystemError::Other;
        }
    }
    rememberForDrive(left);
    rememberForDrive(currentFolder());
    return SystemError::None;
}
