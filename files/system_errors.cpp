// One table from the file seam's error codes to the program's numbered errors.
#include "files/system_errors.h"

namespace {

struct ErrorMapping {
    SystemError error;
    int number;
};

constexpr int handleShortage = -1;  // depends on the opening

constexpr ErrorMapping errorMappings[] = {
    {SystemError::NotFound, 76},       {SystemError::NotAFolder, 76},    {SystemError::LinkLoop, 76},
    {SystemError::AccessDenied, 75},   {SystemError::NotPermitted, 75},  {SystemError::Locked, 70},
    {SystemError::ReadOnly, 70},       {SystemError::NoSpace, 61},       {SystemError::TooLarge, 61},
    {SystemError::DeviceFault, 57},    {SystemError::NameTooLong, 64},   {SystemError::IsAFolder, 75},
    {SystemError::BadHandle, 75},      {SystemError::OutOfMemory, 7},    {SystemError::TooManyHandles, handleShortage},
    {SystemError::NoMedium, 71},       {SystemError::UnknownMedium, 72}, {SystemError::NoDrive, 68},
};

}  // namespace

int errorNumberFor(SystemError error, SystemStep step) {
    for (const auto& mapping : errorMappings) {
        if (mapping.error != error) continue;
        if (mapping.number != handleShortage) return mapping.number;
        return step == SystemStep::OutputOpening ? 67 : 75;
    }
    // Anything else is a refusal at an opening and a fault of the disk elsewhere.
    return step == SystemStep::RecordOpening || step == SystemStep::OutputOpening ? 75 : 57;
}
