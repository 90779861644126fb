/*
 * Makes, fills, reads and checks floppy images by running mtools and fsck.fat through the shell,
 * and builds names and bytes for test data. The image functions hand their commands to runTool,
 * which returns the exit status and the output with the error messages mixed in. Paths go through
 * quoted first, because the command is shell text. File contents pass through a temporary folder
 * on their way into or out of an image. An image has to be formatted before anything is copied
 * into it.
 */
#include "disk_tools.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <sys/wait.h>

#include "program_run.h"

ToolRun runTool(const std::string& command) {
    ToolRun run;
    // fsck.fat lives in sbin, which a user's PATH may lack.
    const std::string full = "PATH=\"$PATH:/usr/sbin:/sbin\" MTOOLS_SKIP_CHECK=1 " + command + " 2>&1";
    FILE* pipe = popen(full.c_str(), "r");
    if (pipe == nullptr) return run;
    char buffer[4096];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) run.output.append(buffer, got);
    // The output has been read to its end by now, so the command cannot be stuck on a full pipe
    // while pclose waits for it. A command ended by a signal gives -1.
    const int status = pclose(pipe);
    run.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

std::string quoted(const std::string& text) {
    std::string result = "'";
    // Nothing can be escaped inside single quotes, so a quote closes the text, adds an escaped
    // quote and opens it again: it's becomes 'it'\''s'.
    for (char c : text) result += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return result + "'";
}

void formatFloppy(const std::filesystem::path& image, int kilobytes) {
    std::filesystem::remove(image);
    const auto run = runTool("mformat -C -f " + std::to_string(kilobytes) + " -i " + quoted(image.string()) + " ::");
    ASSERT_EQ(run.exitStatus, 0) << run.output;
}

void copyIntoImage(const std::filesystem::path& image, const std::string& name, const std::string& bytes) {
    // mcopy makes no folders: each one on the way is made first (an existing one refused).
    for (auto slash = name.find('/'); slash != std::string::npos; slash = name.find('/', slash + 1)) {
        // For "A/B/C" this makes A and then A/B. The result is ignored, since a folder that exists
        // already is refused.
        runTool("mmd -i " + quoted(image.string()) + " " + quoted("::" + name.substr(0, slash)));
    }
    TempDir scratch;
    const auto source = scratch.path / "source";
    writeFile(source, bytes);
    const auto run = runTool("mcopy -o -i " + quoted(image.string()) + " " + quoted(source.string()) + " " +
                             quoted("::" + name));
    ASSERT_EQ(run.exitStatus, 0) << run.output;
}

std::string copyOutOfImage(const std::filesystem::path& image, const std::string& name) {
    TempDir scratch;
    const auto target = scratch.path / "target";
    const auto run = runTool("mcopy -n -i " + quoted(image.string()) + " " + quoted("::" + name) + " " +
                             quoted(target.string()));
    // A fatal assertion cannot be used in a function that returns a value, so the failure is noted
    // and the reading goes on.
    EXPECT_EQ(run.exitStatus, 0) << run.output;
    return readFile(target);
}

long long freeBytesByMdir(const std::filesystem::path& image) {
    const auto run = runTool("mdir -i " + quoted(image.string()) + " ::");
    const auto end = run.output.find(" bytes free");
    if (end == std::string::npos) {
        ADD_FAILURE() << run.output;
        return -1;
    }
    // The figure has blanks between groups of digits.
    auto start = run.output.rfind('\n', end);
    // Only digits are taken from the start of the line up to the words, so "1 457 664" becomes
    // 1457664.
    std::string digits;
    for (auto i = start + 1; i < end; ++i) {
        if (run.output[i] >= '0' && run.output[i] <= '9') digits += run.output[i];
    }
    return std::stoll(digits);
}

std::string fsckComplaints(const std::filesystem::path& image) {
    const auto run = runTool("fsck.fat -n " + quoted(image.string()));
    if (run.exitStatus != 0) return run.output;
    // Some faults (a long name's wrong checksum) are reported with status 0:
    // a sound image gives only the version line and the summary line.
    std::istringstream lines(run.output);
    for (std::string line; std::getline(lines, line);) {
        const bool known = line.rfind("fsck.fat ", 0) == 0 ||
                           (line.find(" files, ") != std::string::npos && line.ends_with(" clusters"));
        // One unknown line is enough to return the whole output, so the caller sees the complaint
        // in its context; an empty result means no complaint.
        if (!known) return run.output;
    }
    return {};
}

std::vector<std::uint8_t> loadImage(const std::filesystem::path& image) {
    std::ifstream in(image, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void saveImage(const std::filesystem::path& image, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(image, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Built by appending, which g++ 12 at -O3 does not take for an overlapping
// copy.
std::string numberedName(int number, const char* extension) {
    std::string name = "F";
    name += std::to_string(number);
    name += extension;
    return name;
}

std::string patternBytes(std::size_t count, unsigned seed) {
    std::string bytes(count, '\0');
    // The term i / 251 keeps the pattern from repeating every 256 bytes: with seed 1, byte 0 is 7
    // and byte 256 is 8. Blocks that changed places can thus be noticed.
    for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<char>((i * 131 + seed * 7 + i / 251) & 0xFF);
    return bytes;
}
