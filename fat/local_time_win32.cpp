// The zone is read once, then each stamp converted on its own.
#include "fat/local_time.h"

#include <time.h>

bool localTimeNow(std::tm& local) {
    static const bool zoneRead = (_tzset(), true);
    (void)zoneRead;
    const std::time_t now = std::time(nullptr);
    return localtime_s(&local, &now) == 0;
}
