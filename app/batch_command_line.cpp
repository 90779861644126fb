/*
 * Sorts the program's arguments into a batch request, a help or version answer, a usage error, or
 * a line that is not the batch's. A first scan looks for a batch option and judges nothing else,
 * so a line without one goes back untouched. The second pass fills the request from left to right
 * and returns at the first wrong argument. What depends on the whole line, such as a missing --all
 * or the default path, waits until that pass is over.
 */
#include "app/batch_command_line.h"

#include <optional>

#include "app/platform_help.h"

namespace {

BatchCommandLine outcome(BatchParse parse, std::string message = "") {
    BatchCommandLine line;
    line.outcome = parse;
    line.message = std::move(message);
    return line;
}

// For "--name VALUE" or "--name=VALUE": the value, moving `i` past it.
struct OptionValue {
    bool matched = false;
    std::optional<std::string> value;  // none: the option came without one
};

// Moves `i` just for the two-argument form, so the caller's own step then lands after the value.
// The next argument is taken whatever it looks like: "--out --help" gives the value "--help".
// "--out=" matches with an empty value, which is not the same as none.
OptionValue optionValue(const std::vector<std::string>& arguments, std::size_t& i, const std::string& name,
                        const std::string& shortName = "") {
    const std::string& argument = arguments[i];
    if (argument == name || (!shortName.empty() && argument == shortName)) {
        if (i + 1 == arguments.size()) return {true, std::nullopt};
        return {true, arguments[++i]};
    }
    if (argument.rfind(name + "=", 0) == 0) return {true, argument.substr(name.size() + 1)};
    return {};
}

// Whether the line names a batch option, the values of --disk, --template and
// --out skipped as their options take them.
bool namesBatchOption(const std::vector<std::string>& arguments) {
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "--all" || argument == "--verbose") return true;
        if (argument == "--template" || argument == "--out" || argument.rfind("--template=", 0) == 0 ||
            argument.rfind("--out=", 0) == 0) {
            return true;
        }
        // Without this step "-d --all", an image named "--all", would pass for a batch line.
        // "--disk=IMAGE" carries its value itself and needs no step.
        if (argument == "--disk" || argument == "-d") ++i;
    }
    return false;
}

}  // namespace

BatchCommandLine parseBatchCommandLine(const std::vector<std::string>& arguments) {
    if (!namesBatchOption(arguments)) return outcome(BatchParse::NotBatch);
    BatchCommandLine line;
    bool all = false;
    // The first of --verbose, --template and --out met, for the message after the loop. It cannot
    // be empty there without --all, since the first scan found one of the four.
    std::string firstNeedingAll;
    std::optional<std::string> templateName;
    std::optional<std::string> outFolder;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "--help" || argument == "-h" || isPlatformHelpOption(argument)) {
            return outcome(BatchParse::ShowHelp);
        }
        if (argument == "--version") return outcome(BatchParse::ShowVersion);
        if (argument == "--all") {
            all = true;
            continue;
        }
        if (argument == "--verbose") {
            line.request.verbose = true;
            if (firstNeedingAll.empty()) firstNeedingAll = argument;
            continue;
        }
        if (OptionValue disk = optionValue(arguments, i, "--disk", "-d"); disk.matched) {
            if (!disk.value) return outcome(BatchParse::UsageError, "option '" + argument + "' needs an image file");
            if (disk.value->empty()) return outcome(BatchParse::UsageError, "an empty image file name");
            line.request.paths.push_back({*disk.value, true});
            continue;
        }
        bool matched = false;
        for (auto [name, slot] : {std::pair{"--template", &templateName}, std::pair{"--out", &outFolder}}) {
            OptionValue option = optionValue(arguments, i, name);
            if (!option.matched) continue;
            matched = true;
            // An empty value is refused because an empty string in the request means that the
            // option was not given.
            if (!option.value || option.value->empty()) {
                return outcome(BatchParse::UsageError, "option '" + std::string(name) + "' needs a value");
            }
            if (*slot) return outcome(BatchParse::UsageError, "option '" + std::string(name) + "' given twice");
            *slot = *option.value;
            if (firstNeedingAll.empty()) firstNeedingAll = name;
            break;
        }
        if (matched) continue;
        if (argument.empty()) return outcome(BatchParse::UsageError, "an empty path");
        // A lone "-" is refused here as well.
        if (argument[0] == '-') return outcome(BatchParse::UsageError, "unrecognized argument '" + argument + "'");
        line.request.paths.push_back({argument, false});
    }
    if (!all) return outcome(BatchParse::UsageError, "option '" + firstNeedingAll + "' needs --all");
    if (line.request.paths.empty()) line.request.paths.push_back({".", false});
    line.request.templateName = templateName.value_or("");
    line.request.outFolder = outFolder.value_or("");
    line.outcome = BatchParse::Run;
    return line;
}
