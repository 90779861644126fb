// One table from the file seam's error codes to the program's numbered errors
// and the reasons for a disk image that cannot be opened or a folder that
// cannot be entered.
#include "files/error_numbers.h"

namespace {

// How a code's number is found: the table's own, or one that depends on the step.
enum class NumberRule {
    // The row's number holds at every step except SavingImage, which is decided before the table
    // is read.
    Fixed,
    ByStep,  // a refusal at an opening, a fault of the disk elsewhere
};

struct ErrorMapping {
    SystemError error;
    NumberRule rule;
    // The ByStep row leaves this zero, which is no ErrorNumber value, so `rule` has to be tested
    // before it is used.
    ErrorNumber number;  // for a Fixed rule
    const char* imageReason;   // null: "cannot be read"
    const char* folderReason;  // null: "cannot be entered"
};

// A code without a row is still handled: it takes its number from the step and both default
// reasons. Give a code one row only, since the search stops at the first match.
constexpr ErrorMapping errorMappings[] = {
    {SystemError::NotFound, NumberRule::Fixed, ErrorNumber::PathNotFound, "no such file", nullptr},
    {SystemError::NotAFolder, NumberRule::Fixed, ErrorNumber::PathNotFound, "no such file", nullptr},
    {SystemError::LinkLoop, NumberRule::Fixed, ErrorNumber::PathNotFound, "too many levels of links",
     "too many levels of links"},
    {SystemError::AccessDenied, NumberRule::Fixed, ErrorNumber::PathFileAccessError, "permission denied",
     "permission denied"},
    {SystemError::NotPermitted, NumberRule::Fixed, ErrorNumber::PathFileAccessError, "permission denied", nullptr},
    {SystemError::Locked, NumberRule::Fixed, ErrorNumber::PermissionDenied, nullptr, nullptr},
    {SystemError::ReadOnly, NumberRule::Fixed, ErrorNumber::PermissionDenied, nullptr, nullptr},
    {SystemError::NoSpace, NumberRule::Fixed, ErrorNumber::DiskFull, nullptr, nullptr},
    {SystemError::TooLarge, NumberRule::Fixed, ErrorNumber::DiskFull, "larger than 32 MiB, which no floppy image is",
     nullptr},
    {SystemError::DeviceFault, NumberRule::Fixed, ErrorNumber::DeviceIoError, nullptr, nullptr},
    {SystemError::NameTooLong, NumberRule::Fixed, ErrorNumber::BadFileName, nullptr, "name too long"},
    {SystemError::IsAFolder, NumberRule::Fixed, ErrorNumber::PathFileAccessError, "a folder, not a disk image file",
     nullptr},
    {SystemError::BadHandle, NumberRule::Fixed, ErrorNumber::PathFileAccessError, nullptr, nullptr},
    {SystemError::OutOfMemory, NumberRule::Fixed, ErrorNumber::OutOfMemory, nullptr, nullptr},
    {SystemError::TooManyHandles, NumberRule::Fixed, ErrorNumber::TooManyFiles, nullptr, nullptr},
    {SystemError::NoMedium, NumberRule::Fixed, ErrorNumber::DiskNotReady, nullptr, "no disk in the drive"},
    {SystemError::UnknownMedium, NumberRule::Fixed, ErrorNumber::DiskMediaError, nullptr, nullptr},
    {SystemError::NoDrive, NumberRule::Fixed, ErrorNumber::DeviceUnavailable, nullptr, nullptr},
    {SystemError::Changed, NumberRule::Fixed, ErrorNumber::PermissionDenied, nullptr, nullptr},
    {SystemError::InUse, NumberRule::Fixed, ErrorNumber::PermissionDenied, nullptr, nullptr},
    {SystemError::AttributesRefused, NumberRule::Fixed, ErrorNumber::PermissionDenied, nullptr, nullptr},
    {SystemError::Other, NumberRule::ByStep, {}, "not a regular file", nullptr},
};

// Null for a code without a row, `None` among them; the callers test for it before reading a
// field.
const ErrorMapping* mappingOf(SystemError error) {
    for (const auto& mapping : errorMappings)
        if (mapping.error == error) return &mapping;
    return nullptr;
}

}  // namespace

// A save is settled first and by its own rules, so a code can change meaning: NotFound is
// PathNotFound at Reading but DeviceIoError at SavingImage.
ErrorNumber errorNumberFor(SystemError error, SystemStep step) {
    if (step == SystemStep::SavingImage) {
        if (error == SystemError::NoSpace || error == SystemError::TooLarge) return ErrorNumber::DiskFull;
        // Changed and InUse are named here because isRefusal leaves them out, though they end in
        // the same number.
        return isRefusal(error) || error == SystemError::Changed || error == SystemError::InUse
                   ? ErrorNumber::PermissionDenied
                   : ErrorNumber::DeviceIoError;
    }
    const ErrorMapping* mapping = mappingOf(error);
    if (mapping != nullptr && mapping->rule == NumberRule::Fixed) return mapping->number;
    // Reached by Other and by codes without a row: Other gives PathFileAccessError at
    // RecordOpening and DeviceIoError at Reading.
    return step == SystemStep::RecordOpening || step == SystemStep::OutputOpening ? ErrorNumber::PathFileAccessError
                                                                                   : ErrorNumber::DeviceIoError;
}

// DeviceFault has a row but no reason, so it reads the same as a code without a row.
std::string imageReasonFor(SystemError error) {
    const ErrorMapping* mapping = mappingOf(error);
    return mapping != nullptr && mapping->imageReason != nullptr ? mapping->imageReason : "cannot be read";
}

std::string folderReasonFor(SystemError error) {
    const ErrorMapping* mapping = mappingOf(error);
    return mapping != nullptr && mapping->folderReason != nullptr ? mapping->folderReason : "cannot be entered";
}

// Chooses between the medium and `name` as the subject, while the number comes from errorNumberFor
// either way. InUse at SavingImage on a medium called "demo.img" gives PermissionDenied about
// "demo.img is in use".
NumberedError failureOf(const FileSystem& system, SystemError error, SystemStep step, std::string_view name) {
    std::string medium = system.mediumName();
    const bool mediums = step == SystemStep::SavingImage || isMediumFailure(error);
    // A file system with no medium name falls back to `name`, and the suffixes below are then not
    // added.
    if (!mediums || medium.empty()) return fileError(errorNumberFor(error, step), name);
    if (error == SystemError::Changed) medium += " changed on disk";
    if (error == SystemError::InUse) medium += " is in use";
    return fileError(errorNumberFor(error, step), medium);
}

void raiseFailure(const FileSystem& system, SystemError error, SystemStep step, std::string_view name) {
    throw failureOf(system, error, step, name);
}

// Decides more than wording: loading a disk image retries read-only on these codes, and saving
// turns them into ReadOnly. Adding a code here changes both, and also the number errorNumberFor
// gives at SavingImage.
bool isRefusal(SystemError error) {
    return error == SystemError::AccessDenied || error == SystemError::NotPermitted ||
           error == SystemError::ReadOnly || error == SystemError::Locked || error == SystemError::AttributesRefused;
}
