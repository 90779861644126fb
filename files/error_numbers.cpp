// One table from the file seam's error codes to the program's numbered errors
// and the reasons for a disk image that cannot be opened.
#include "files/error_numbers.h"

namespace {

struct ErrorMapping {
    SystemError error;
    int number;
    const char* imageReason;  // null: "cannot be read"
};

constexpr int handleShortage = -1;  // depends on the opening
constexpr int byStep = 0;           // a refusal at an opening, a fault of the disk elsewhere

constexpr ErrorMapping errorMappings[] = {
    {SystemError::NotFound, 76, "no such file"},
    {SystemError::NotAFolder, 76, "no such file"},
    {SystemError::LinkLoop, 76, "too many levels of links"},
    {SystemError::AccessDenied, 75, "permission denied"},
    {SystemError::NotPermitted, 75, "permission denied"},
    {SystemError::Locked, 70, nullptr},
    {SystemError::ReadOnly, 70, nullptr},
    {SystemError::NoSpace, 61, nullptr},
    {SystemError::TooLarge, 61, "larger than 32 MiB, which no floppy image is"},
    {SystemError::DeviceFault, 57, nullptr},
    {SystemError::NameTooLong, 64, nullptr},
    {SystemError::IsAFolder, 75, "a folder, not a disk image file"},
    {SystemError::BadHandle, 75, nullptr},
    {SystemError::OutOfMemory, 7, nullptr},
    {SystemError::TooManyHandles, handleShortage, nullptr},
    {SystemError::NoMedium, 71, nullptr},
    {SystemError::UnknownMedium, 72, nullptr},
    {SystemError::NoDrive, 68, nullptr},
    {SystemError::Other, byStep, "not a regular file"},
};

const ErrorMapping* mappingOf(SystemError error) {
    for (const auto& mapping : errorMappings)
        if (mapping.error == error) return &mapping;
    return nullptr;
}

}  // namespace

int errorNumberFor(SystemError error, SystemStep step) {
    const ErrorMapping* mapping = mappingOf(error);
    if (mapping != nullptr && mapping->number == handleShortage) return step == SystemStep::OutputOpening ? 67 : 75;
    if (mapping != nullptr && mapping->number != byStep) return mapping->number;
    return step == SystemStep::RecordOpening || step == SystemStep::OutputOpening ? 75 : 57;
}

std::string imageReasonFor(SystemError error) {
    const ErrorMapping* mapping = mappingOf(error);
    return mapping != nullptr && mapping->imageReason != nullptr ? mapping->imageReason : "cannot be read";
}

bool isRefusal(SystemError error) {
    return error == SystemError::AccessDenied || error == SystemError::NotPermitted ||
           error == SystemError::ReadOnly || error == SystemError::Locked;
}
