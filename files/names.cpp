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

// A full path in the platform's form split into its drive ("C:", or empty
// where there are no drives) and its folder names; both separators count.
void splitHostPath(std::string_view path, std::string& root, std::vector<std::string>& folders) {
    if (path.size() >= 2 && path[1] == ':') {
        root = std::string(path.substr(0, 2));
        path.remove_prefix(2);
    }
    std::size_t from = 0;
    while (from <= path.size()) {
        std::size_t to = from;
        while (to < path.size() && !isSeparator(path[to])) ++to;
        if (to > from) folders.emplace_back(path.substr(from, to - from));
        from = to + 1;
    }
}

std::string joinPath(const std::string& root, const std::vector<std::string>& folders, std::size_t count) {
    const char separator = fileSystem().separator;
    std::string path = root;
    for (std::size_t i = 0; i < count; ++i) path += separator + folders[i];
    return count == 0 ? path + separator : path;
}

std::string appendName(const std::string& folder, const std::string& entry) {
    if (!folder.empty() && isSeparator(folder.back())) return folder + entry;
    return folder + fileSystem().separator + entry;
}

// The drive a name starts with ("A:"), folded to upper case; 0 for none.
char namedDrive(std::string_view name) {
    if (name.size() < 2 || name[1] != ':') return 0;
    return static_cast<char>(foldUpper(name.substr(0, 1))[0]);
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
    ResolvedName resolved;
    // A drive prefix names a drive of the platform's (none on some); what
    // follows it is resolved against that drive.
    resolved.drive = namedDrive(name);
    std::string driveDirectory;
    if (resolved.drive != 0) {
        bool isLetter = resolved.drive >= 'A' && resolved.drive <= 'Z';
        if (!isLetter || fileSystem().currentDirectory(resolved.drive, driveDirectory) != SystemError::None)
            raiseError(68);
        name.remove_prefix(2);
    }

    for (char c : name) {
        if (isForbidden(c)) raiseError(64);
        if (isWildcard(c)) {
            if (!forListing) raiseError(64);
            resolved.hasWildcard = true;
        }
    }

    if (name.empty() || !isSeparator(name.front())) {
        if (resolved.drive == 0 && fileSystem().currentDirectory(0, driveDirectory) != SystemError::None)
            raiseError(68);
        splitHostPath(driveDirectory, resolved.root, resolved.folders);
        resolved.hostFolders = resolved.folders.size();
    } else {
        // From the root of the drive: only the drive is taken, where there is one.
        if (resolved.drive == 0 && fileSystem().currentDirectory(0, driveDirectory) != SystemError::None)
            driveDirectory.clear();
        std::vector<std::string> unused;
        splitHostPath(driveDirectory, resolved.root, unused);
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

    std::string folder = joinPath(resolved.root, folders, folders.size());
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
    std::string folder = joinPath(name.root, name.folders, name.hostFolders);
    for (std::size_t i = name.hostFolders; i < name.folders.size(); ++i)
        folder = appendName(folder, findEntry(folder, name.folders[i]));
    return folder;
}

std::string locateFile(const ResolvedName& name) {
    std::string folder = locateFolder(name);
    return appendName(folder, findEntry(folder, name.last));
}
