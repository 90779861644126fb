// One table from the system's error codes to the program's numbered errors.
#include <cerrno>
#include <cstdlib>

#include "files/system.h"

namespace {

struct ErrorMapping {
    int code;
    int number;
};

constexpr int handleShortage = -1;  // depends on the opening

constexpr ErrorMapping errorMappings[] = {
    {ENOENT, 76},  {ENOTDIR, 76}, {ELOOP, 76},         {EACCES, 75},          {EPERM, 75},
    {EAGAIN, 70},  {EBUSY, 70},   {ETXTBSY, 70},       {EROFS, 70},           {ENOSPC, 61},
    {EDQUOT, 61},  {EFBIG, 61},   {EIO, 57},           {ENAMETOOLONG, 64},    {EISDIR, 75},  {EBADF, 75},
    {ENOMEM, 7},   {EMFILE, handleShortage},           {ENFILE, handleShortage},
#ifdef ENOMEDIUM
    {ENOMEDIUM, 71},
#endif
#ifdef EMEDIUMTYPE
    {EMEDIUMTYPE, 72},
#endif
};

}  // namespace

int errorNumberFor(int code, SystemStep step) {
    code = std::abs(code);
    for (const auto& mapping : errorMappings) {
        if (mapping.code != code) continue;
        if (mapping.number != handleShortage) return mapping.number;
        return step == SystemStep::OutputOpening ? 67 : 75;
    }
    // Anything else is a refusal at an opening and a fault of the disk elsewhere.
    return step == SystemStep::RecordOpening || step == SystemStep::OutputOpening ? 75 : 57;
}
