// localtime would look at the zone's file again for every stamp; tzset once,
// then localtime_r, reads it once.
#include "fat/local_time.h"

#include <time.h>

bool localTimeNow(std::tm& local) {
    static const bool zoneRead = (tzset(), true);
    (void)zoneRead;
    const std::time_t now = std::time(nullptr);
    return localtime_r(&now, &local) != nullptr;
}
