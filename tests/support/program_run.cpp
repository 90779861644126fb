// The helpers every platform shares; making folders and running the program
// are each platform's own (program_run_<platform>.cpp).
#include "program_run.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

TempDir::~TempDir() {
    // The calls below take this error code instead of throwing, since an exception leaving a
    // destructor would end the test program.
    std::error_code ignored;
    // Tests may leave read-only folders behind; give write access back first.
    for (auto it = std::filesystem::recursive_directory_iterator(path, ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
        // The walk enters a folder after this body has run, so access is given back in time. Links
        // are skipped because permissions follows them and would change a folder outside.
        if (it->is_directory(ignored) && !it->is_symlink(ignored))
            std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ignored);
    }
    // The walk does not yield the top folder itself, so it is done apart.
    std::filesystem::permissions(path, std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                 ignored);
    std::filesystem::remove_all(path, ignored);
}

void writeFile(const std::filesystem::path& file, std::string_view bytes) {
    // Binary mode keeps line ends as given on Windows. The stream closes on return, so the file is
    // complete by then.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string readFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

void waitUntilAWriteIsLaterThan(const std::filesystem::path& file) {
    TempDir elsewhere;
    const std::filesystem::path probe = elsewhere.path / "probe";
    for (;;) {
        writeFile(probe, "x");
        // Throws when `file` does not exist. The probe is rewritten each round until its time is
        // strictly later, in a folder of its own so the test's folder stays untouched.
        if (std::filesystem::last_write_time(probe) > std::filesystem::last_write_time(file)) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

std::string maskFreeSpace(std::string_view output) {
    const std::string_view tail = " Bytes free\n";
    std::string masked;
    std::size_t at = 0;
    while (at < output.size()) {
        // A candidate line starts after a line end with a blank and digits.
        std::size_t start = output.find("\n ", at);
        if (start == std::string_view::npos) break;
        std::size_t digits = start + 2;
        std::size_t end = digits;
        while (end < output.size() && output[end] >= '0' && output[end] <= '9') ++end;
        // "A\n 1234 Bytes free\n" has digits at 3 and end at 7: "A\n " is copied, then "N", and
        // the search goes on at 7.
        masked.append(output.substr(at, digits - at));
        if (end > digits && output.substr(end, tail.size()) == tail) {
            masked += 'N';
            // The tail's line end is left unread, so a free-space line directly after this one is
            // found too.
            at = end;
        } else {
            // Not a free-space line: the digits are copied later, unchanged.
            at = digits;
        }
    }
    masked.append(output.substr(std::min(at, output.size())));
    return masked;
}

ProgramRun runProgram(const std::filesystem::path& directory, std::string_view input, int timeoutSeconds,
                      const std::string& program) {
    RunOptions options;
    options.input = std::string(input);
    options.timeoutSeconds = timeoutSeconds;
    options.program = program;
    return runProgram(directory, options);
}

std::vector<std::string> folderEntries(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        names.push_back(entry.path().lexically_relative(folder).generic_string());
    // Directory order is unspecified, so sorting makes lists comparable; generic_string gives
    // "a/b" on Windows too.
    std::sort(names.begin(), names.end());
    return names;
}
