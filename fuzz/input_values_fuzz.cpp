// Arbitrary typed lines through the text and integer value rules. Beyond the
// sanitizers' checks: an accepted integer must be what its decimal digits
// say, whenever the line is plain digits.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "console/values.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view line(reinterpret_cast<const char*>(data), size);
    if (auto text = readTextValue(line)) {
        if (text->size() > line.size()) std::abort();
    }
    IntegerReading reading = readIntegerValue(line);
    bool plainDigits = !line.empty() && line.size() <= 5 && line.find_first_not_of("0123456789") == std::string_view::npos;
    if (plainDigits) {
        long expected = std::stol(std::string(line));
        if (expected <= 32767) {
            if (reading.status != IntegerStatus::Accepted || reading.value != expected) std::abort();
        } else if (reading.status != IntegerStatus::Overflow) {
            std::abort();
        }
    }
    return 0;
}
