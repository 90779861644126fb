#include "app/memory_reserve.h"

#include <cstddef>
#include <new>

namespace {

// Enough for the error screen: its texts, the console's buffers, the
// unwinding.
constexpr std::size_t reserveSize = 64 * 1024;

char* reserve = nullptr;

void releaseReserve() {
    delete[] reserve;
    reserve = nullptr;
    std::set_new_handler(nullptr);
    throw std::bad_alloc();
}

}  // namespace

void holdMemoryReserve() {
    if (reserve != nullptr) return;
    // Too little memory even for the reserve: the program goes on without.
    reserve = new (std::nothrow) char[reserveSize];
    if (reserve == nullptr) return;
    // Touched, so that the pages are really there to give back.
    for (std::size_t i = 0; i < reserveSize; i += 4096) reserve[i] = 1;
    std::set_new_handler(releaseReserve);
}
