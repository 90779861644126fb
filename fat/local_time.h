// The computer's local time, for the time stamps of the files written into
// an image: the time zone is read once per run, and each stamp is still the
// time of its own write.
#pragma once

#include <ctime>

// The local time now; false when it cannot be told.
bool localTimeNow(std::tm& local);
