// Resolution of names and patterns into full paths, and the case-blind lookup
// of what they name.
#include "files/names.h"

#include <algorithm>
#include <optional>

#include "files/errors.h"
#include "files/system.h"

namespace {

constexpr std::size_t longestContribution = 129;
constexpr std::string_view forbiddenCharacters = "\"+,:;<=>[]|";

bool isSeparator(char c) { return c == '/' || c == '\\'; }
bool isWildcard(char c) { return c == '*' || c == '?'; }

// 64 for a control character, a byte from 127 up, or a forbidden character.
bool isForbidden(char c) {
    auto code = static_cast<unsigned char>(c);
    return code < 32 || code >= 127 || forbiddenCharacters.find(c) != std::string_view::npos;
}

std::vector<std::string> splitFolders(std::string_view path) {
    std::vector<std::string> parts;
    std::size_t from = 0;
    while (from <= path.size()) {
        auto to = path.find('/', from);
        if (to == std::string_view::npos) to = path.size();
        if (to > from) parts.emplace_back(path.substr(from, to - from));
        from = to + 1;
    }
    return parts;
}

std::string joinPath(const std::vector<std::string>& folders, std::size_t count) {
    std::string path;
    for (std::size_t i = 0; i < count; ++i) path += "/" + folders[i];
    return path.empty() ? "/" : path;
}

std::string appendName(const std::string& folder, const std::string& entry) {
    return folder == "/" ? "/" + entry : folder + "/" + entry;
}

}  // namespace

std::string foldUpper(std::string_view text) {
    std::string folded(text);
    for (char& c : folded)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return folded;
}

std::string resolveComponent(std::string_view component) {
    std::string base;
    std::string extension;
    bool dotSeen = false;
    for (char c : component) {
        if (c == '.') {
            if (dotSeen) raiseError(64);
            dotSeen = true;
            continue;
        }
        if (!dotSeen && base.size() == 8) dotSeen = true;  // the dot the name leaves out
        (dotSeen ? extension : base) += c;
    }
    // The sampler's disks hold at most three extension characters.
    extension = extension.substr(0, 3);
    return foldUpper(extension.empty() ? base : base + "." + extension);
}

bool isResolvableName(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    for (char c : name)
        if (isForbidden(c) || isSeparator(c) || isWildcard(c)) return false;
    try {
        return resolveComponent(name) == foldUpper(name);
    } catch (const NumberedError&) {
        return false;
    }
}

ResolvedName resolveName(std::string_view name, bool forListing) {
    if (name.empty() && !forListing) raiseError(52);
    // No drive letters here: a drive prefix names a drive that does not exist.
    if (name.size() >= 2 && name[1] == ':') raiseError(68);

    ResolvedName resolved;
    for (char c : name) {
        if (isForbidden(c)) raiseError(64);
        if (isWildcard(c)) {
            if (!forListing) raiseError(64);
            resolved.hasWildcard = true;
        }
    }

    if (name.empty() || !isSeparator(name.front())) {
        std::string workingDirectory;
        if (fileSystem().currentDirectory(0, workingDirectory) != SystemError::None) raiseError(68);
        resolved.folders = splitFolders(workingDirectory);
        resolved.hostFolders = resolved.folders.size();
    }

    std::vector<std::string>& folders = resolved.folders;
    bool endsAtFolder = true;
    std::size_t from = 0;
    while (from <= name.size()) {
        std::size_t to = from;
        while (to < name.size() && !isSeparator(name[to])) ++to;
        std::string_view component = name.substr(from, to - from);
        endsAtFolder = true;
        if (component == "..") {
            if (folders.empty()) raiseError(64);
            folders.pop_back();
            resolved.hostFolders = std::min(resolved.hostFolders, folders.size());
        } else if (!component.empty() && component != ".") {
            folders.push_back(resolveComponent(component));
            endsAtFolder = false;
        }
        from = to + 1;
    }
    if (!endsAtFolder) {
        resolved.last = folders.back();
        folders.pop_back();
    } else if (!forListing) {
        raiseError(64);  // a folder, not a file
    }

    std::size_t contribution = 0;
    for (std::size_t i = resolved.hostFolders; i < folders.size(); ++i) contribution += folders[i].size() + 1;
    contribution += resolved.last.size() + 1;
    if (contribution > longestContribution) raiseError(64);

    std::string folder = joinPath(folders, folders.size());
    resolved.path = resolved.last.empty() ? folder : appendName(folder, resolved.last);
    return resolved;
}

std::string findEntry(const std::string& folder, const std::string& component) {
    FoundEntry exact;
    if (fileSystem().lookup(folder, component, exact) == SystemError::None) return exact.name;
    std::optional<std::string> found;
    const std::string wanted = foldUpper(component);
    SystemError error = fileSystem().readFolder(folder, [&](const FolderEntry& entry) {
        if (foldUpper(entry.name) == wanted && (!found || entry.name < *found)) found = std::string(entry.name);
        return true;
    });
    if (error != SystemError::None) return component;
    return found.value_or(component);
}

std::string locateFolder(const ResolvedName& name) {
    std::string folder = joinPath(name.folders, name.hostFolders);
    for (std::size_t i = name.hostFolders; i < name.folders.size(); ++i)
        folder = appendName(folder, findEntry(folder, name.folders[i]));
    return folder;
}

std::string locateFile(const ResolvedName& name) {
    std::string folder = locateFolder(name);
    return appendName(folder, findEntry(folder, name.last));
}
