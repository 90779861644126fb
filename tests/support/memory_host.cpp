/*
 * Builds a console host from closures: reads take successive pieces of a fixed string until it
 * runs out and then return 0, and pauses return at once.
 */
#include "memory_host.h"

#include <algorithm>
#include <cstring>
#include <memory>

ConsoleHost memoryHost(std::string input, std::string* output) {
    struct Input {
        std::string bytes;
        std::size_t next = 0;
    };
    // Shared, so copies of the host continue from one read position.
    auto source = std::make_shared<Input>(Input{std::move(input), 0});
    ConsoleHost host;
    host.readInput = [source](char* buffer, int capacity, int) {
        std::size_t n = std::min(source->bytes.size() - source->next, static_cast<std::size_t>(capacity));
        std::memcpy(buffer, source->bytes.data() + source->next, n);
        source->next += n;
        return static_cast<int>(n);
    };
    host.writeOutput = [output](std::string_view bytes) {
        if (output) output->append(bytes);
    };
    host.pauseBriefly = [] {};
    return host;
}
