// One table from the file seam's error codes to the program's numbered errors
// and the reasons for a disk image that cannot be opened or a folder that
// cannot be entered.
#include "files/error_numbers.h"

namespace {

struct ErrorMapping {
    SystemError error;
    int number;
    const char* imageReason;   // null: "cannot be read"
    const char* folderReason;  // null: "cannot be entered"
};

constexpr int byStep = 0;  // a refusal at an opening, a fault of the disk elsewhere

constexpr ErrorMapping errorMappings[] = {
    {SystemError::NotFound, 76, "no such file", nullptr},
    {SystemError::NotAFolder, 76, "no such file", nullptr},
    {SystemError::LinkLoop, 76, "too many levels of links", "too many levels of links"},
    {SystemError::AccessDenied, 75, "permission denied", "permission denied"},
    {SystemError::NotPermitted, 75, "permission denied", nullptr},
    {SystemError::Locked, 70, nullptr, nullptr},
    {SystemError::ReadOnly, 70, nullptr, nullptr},
    {SystemError::NoSpace, 61, nullptr, nullptr},
    {SystemError::TooLarge, 61, "larger than 32 MiB, which no floppy image is", nullptr},
    {SystemError::DeviceFault, 57, nullptr, nullptr},
    {SystemError::NameTooLong, 64, nullptr, "name too long"},
    {SystemError::IsAFolder, 75, "a folder, not a disk image file", nullptr},
    {SystemError::BadHandle, 75, nullptr, nullptr},
    {SystemError::OutOfMemory, 7, nullptr, nullptr},
    {SystemError::TooManyHandles, 67, nullptr, nullptr},
    {SystemError::NoMedium, 71, nullptr, "no disk in the drive"},
    {SystemError::UnknownMedium, 72, nullptr, nullptr},
    {SystemError::NoDrive, 68, nullptr, nullptr},
    {SystemError::Other, byStep, "not a regular file", nullptr},
};

const ErrorMapping* mappingOf(SystemError error) {
    for (const auto& mapping : errorMappings)
        if (mapping.error == error) return &mapping;
    return nullptr;
}

}  // namespace

int errorNumberFor(SystemError error, SystemStep step) {
    const ErrorMapping* mapping = mappingOf(error);
    if (mapping != nullptr && mapping->number != byStep) return mapping->number;
    return step == SystemStep::RecordOpening || step == SystemStep::OutputOpening ? 75 : 57;
}

std::string imageReasonFor(SystemError error) {
    const ErrorMapping* mapping = mappingOf(error);
    return mapping != nullptr && mapping->imageReason != nullptr ? mapping->imageReason : "cannot be read";
}

std::string folderReasonFor(SystemError error) {
    const ErrorMapping* mapping = mappingOf(error);
    return mapping != nullptr && mapping->folderReason != nullptr ? mapping->folderReason : "cannot be entered";
}

std::string failureSubject(const FileSystem& system, std::string_view name) {
    std::string image = system.failedImageFile();
    return image.empty() ? std::string(name) : image;
}

bool isRefusal(SystemError error) {
    return error == SystemError::AccessDenied || error == SystemError::NotPermitted ||
           error == SystemError::ReadOnly || error == SystemError::Locked;
}
