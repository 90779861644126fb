#include "program_run.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tx2velkara-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path = pattern;
}

TempDir::~TempDir() {
    std::error_code ignored;
    // Tests may leave read-only folders behind; give write access back first.
    for (auto it = std::filesystem::recursive_directory_iterator(path, ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
        if (it->is_directory(ignored) && !it->is_symlink(ignored))
            std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ignored);
    }
    std::filesystem::permissions(path, std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                 ignored);
    std::filesystem::remove_all(path, ignored);
}

void writeFile(const std::filesystem::path& file, std::string_view bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string readFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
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
        masked.append(output.substr(at, digits - at));
        if (end > digits && output.substr(end, tail.size()) == tail) {
            masked += 'N';
            at = end;
        } else {
            at = digits;
        }
    }
    masked.append(output.substr(std::min(at, output.size())));
    return masked;
}

ProgramRun runProgram(const std::filesystem::path& directory, std::string_view input, int timeoutSeconds,
                      const std::string& program) {
    int toChild[2];
    int fromChild[2];
    if (pipe(toChild) != 0 || pipe(fromChild) != 0) throw std::runtime_error("pipe failed");
    pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        dup2(toChild[0], 0);
        dup2(fromChild[1], 1);
        dup2(fromChild[1], 2);
        close(toChild[0]);
        close(toChild[1]);
        close(fromChild[0]);
        close(fromChild[1]);
        signal(SIGPIPE, SIG_DFL);
        if (chdir(directory.c_str()) != 0) _exit(126);
        execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(toChild[0]);
    close(fromChild[1]);
    fcntl(toChild[1], F_SETFL, O_NONBLOCK);
    fcntl(fromChild[0], F_SETFL, O_NONBLOCK);
    // The parent must not die of a closed pipe when the child ends early.
    signal(SIGPIPE, SIG_IGN);

    ProgramRun run;
    size_t sent = 0;
    bool inputOpen = true;
    if (input.empty()) {
        close(toChild[1]);
        inputOpen = false;
    }
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    for (;;) {
        pollfd fds[2] = {{fromChild[0], POLLIN, 0}, {inputOpen ? toChild[1] : -1, POLLOUT, 0}};
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            run.timedOut = true;
            kill(pid, SIGKILL);
            break;
        }
        poll(fds, 2, static_cast<int>(left.count()));
        if (fds[1].revents & (POLLOUT | POLLERR | POLLHUP)) {
            ssize_t n = write(toChild[1], input.data() + sent, input.size() - sent);
            if (n > 0) sent += static_cast<size_t>(n);
            if (n < 0 || sent == input.size()) {
                close(toChild[1]);
                inputOpen = false;
            }
        }
        if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
            char buffer[4096];
            ssize_t n = read(fromChild[0], buffer, sizeof buffer);
            if (n > 0) {
                run.output.append(buffer, static_cast<size_t>(n));
            } else if (n == 0) {
                break;
            }
        }
    }
    if (inputOpen) close(toChild[1]);
    close(fromChild[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFEXITED(status)) run.exitStatus = WEXITSTATUS(status);
    return run;
}

CommandRun runCommand(const std::string& program, const std::vector<std::string>& arguments,
                      const std::filesystem::path& directory, std::string_view input, int timeoutSeconds) {
    // The streams go through files beside the folder, never inside it, so
    // that the folder shows only what the program made.
    TempDir streams;
    writeFile(streams.path / "input", input);
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        int in = open((streams.path / "input").c_str(), O_RDONLY);
        int out = open((streams.path / "output").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int err = open((streams.path / "errors").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(126);
        if (chdir(directory.c_str()) != 0) _exit(126);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    CommandRun run;
    int status = 0;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return run;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (WIFEXITED(status)) run.exitStatus = WEXITSTATUS(status);
    run.output = readFile(streams.path / "output");
    run.errors = readFile(streams.path / "errors");
    return run;
}

std::vector<std::string> folderEntries(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        names.push_back(entry.path().lexically_relative(folder).generic_string());
    std::sort(names.begin(), names.end());
    return names;
}
