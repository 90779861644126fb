// Resolution of names and patterns into full paths, and the case-blind lookup
// of what they name.
#include "files/names.h"

#include <algorithm>
#include <optional>

#include "files/errors.h"
#include "files/text.h"

namespace {

constexpr std::size_t longestContribution = 129;

bool isSeparator(char c) { return c == '/' || c == '\\'; }
bool isWildcard(char c) { return c == '*' || c == '?'; }

// BadFileName for a control character, a byte from 127 up, or a forbidden character.
bool isForbidden(char c) {
    auto code = static_cast<unsigned char>(c);
    if (code < 32 || code >= 127) return true;
    switch (c) {
        case '"': case '+': case ',': case ':': case ';': case '<': case '=': case '>': case '[': case ']': case '|':
            return true;
        default: return false;
    }
}

// A path in the platform's form split into its root ("/" or a drive's "A:\\")
// and its folder names.
std::string splitRoot(char separator, std::string_view path, std::vector<std::string>& parts) {
    std::string root(1, separator);
    if (hasDrivePrefix(path)) {
        root = foldUpper(path.substr(0, 2)) + separator;
        path.remove_prefix(2);
    }
    std::size_t from = 0;
    while (from <= path.size()) {
        auto to = path.find(separator, from);
        if (to == std::string_view::npos) to = path.size();
        if (to > from) parts.emplace_back(path.substr(from, to - from));
        from = to + 1;
    }
    return root;
}

std::string joinPath(char separator, const std::string& root, const std::vector<std::string>& folders,
                     std::size_t count) {
    std::string path = root;
    for (std::size_t i = 0; i < count; ++i) {
        if (i != 0) path += separator;
        path += folders[i];
    }
    return path;
}

// The current directory of the drive that `name` names (its prefix taken off
// `name`), or of the current drive; DeviceUnavailable when the platform cannot tell it.
std::string workingDirectoryFor(FileSystem& system, std::string_view& name) {
    char drive = 0;
    if (hasDrivePrefix(name)) {
        drive = foldUpper(name.substr(0, 1))[0];
        name.remove_prefix(2);
    }
    std::string workingDirectory;
    if (system.currentDirectory(drive, workingDirectory) != SystemError::None)
        raiseError(ErrorNumber::DeviceUnavailable);
    return workingDirectory;
}

// Whether `name` folded to upper case is `folded`, compared in place.
bool foldsTo(std::string_view name, std::string_view folded) {
    if (name.size() != folded.size()) return false;
    for (std::size_t i = 0; i < name.size(); ++i)
        if (upperLetter(name[i]) != folded[i]) return false;
    return true;
}

// One component brought into its resolved form (upper case, dot after eight
// characters, extension of at most three); raises BadFileName when it holds a second
// dot. Characters are not checked here.
std::string resolveComponent(std::string_view component) {
    std::string base;
    std::string extension;
    bool dotSeen = false;
    for (char c : component) {
        if (c == '.') {
            if (dotSeen) raiseError(ErrorNumber::BadFileName);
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

}  // namespace

std::string appendName(char separator, const std::string& folder, const std::string& entry) {
    return !folder.empty() && folder.back() == separator ? folder + entry : folder + separator + entry;
}

bool hasDrivePrefix(std::string_view name) { return name.size() >= 2 && name[1] == ':'; }

bool isResolvableName(std::string_view name) {
    // The rules of resolveComponent, checked in place: the listing asks this
    // of every folder entry. At most one dot, at most eight characters
    // before it and one to three after it.
    if (name.empty() || name == "." || name == "..") return false;
    std::size_t dot = std::string_view::npos;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        if (isForbidden(c) || isSeparator(c) || isWildcard(c)) return false;
        if (c == '.') {
            if (dot != std::string_view::npos) return false;
            dot = i;
        }
    }
    if (dot == std::string_view::npos) return name.size() <= 8;
    const std::size_t extension = name.size() - dot - 1;
    return dot <= 8 && extension >= 1 && extension <= 3;
}

bool isTypableName(std::string_view name) {
    if (hasDrivePrefix(name)) name.remove_prefix(2);
    return std::none_of(name.begin(), name.end(), [](char c) { return isForbidden(c) || isWildcard(c); });
}

namespace {

ResolvedName resolveParts(FileSystem& system, std::string_view name, bool forListing) {
    const char separator = system.separator();
    if (name.empty() && !forListing) raiseError(ErrorNumber::BadFileNameOrNumber);
    ResolvedName resolved;
    resolved.root = std::string(1, separator);
    // A drive prefix selects that drive where the platform has it; a platform
    // without drive letters has none but the current one.
    const bool drivePrefix = hasDrivePrefix(name);
    const bool fromRoot = name.size() > (drivePrefix ? 2u : 0u) && isSeparator(name[drivePrefix ? 2 : 0]);
    std::vector<std::string> workingFolders;
    if (drivePrefix || !fromRoot || separator != '/') {
        resolved.workingDirectory = workingDirectoryFor(system, name);
        resolved.root = splitRoot(separator, resolved.workingDirectory, workingFolders);
    }

    for (char c : name) {
        if (isForbidden(c)) raiseError(ErrorNumber::BadFileName);
        if (isWildcard(c)) {
            if (!forListing) raiseError(ErrorNumber::BadFileName);
            resolved.hasWildcard = true;
        }
    }

    if (!fromRoot) {
        resolved.folders = workingFolders;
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
            if (folders.empty()) raiseError(ErrorNumber::BadFileName);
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
        raiseError(ErrorNumber::BadFileName);  // a folder, not a file
    }

    std::size_t contribution = 0;
    for (std::size_t i = resolved.hostFolders; i < folders.size(); ++i) contribution += folders[i].size() + 1;
    contribution += resolved.last.size() + 1;
    if (contribution > longestContribution) raiseError(ErrorNumber::BadFileName);

    std::string folder = joinPath(separator, resolved.root, folders, folders.size());
    resolved.path = resolved.last.empty() ? folder : appendName(separator, folder, resolved.last);
    return resolved;
}

}  // namespace

// Every refusal of a name is about the name as it was given.
ResolvedName resolveName(FileSystem& system, std::string_view name, bool forListing) {
    return namingErrors(name, [&] { return resolveParts(system, name, forListing); });
}

std::string findEntry(FileSystem& system, const std::string& folder, const std::string& component,
                      const FolderNames* kept) {
    FoundEntry exact;
    if (system.lookup(folder, component, exact) == SystemError::None) return exact.name;
    return findOtherSpelling(system, folder, component, kept);
}

std::string findOtherSpelling(FileSystem& system, const std::string& folder, const std::string& component,
                              const FolderNames* kept) {
    std::optional<std::string> found;
    const std::string wanted = foldUpper(component);
    if (kept != nullptr && !kept->folder.empty() && kept->folder == folder) {
        for (const std::string& entry : kept->spellings)
            if (foldsTo(entry, wanted) && (!found || entry < *found)) found = entry;
        return found.value_or(component);
    }
    SystemError error = system.readFolder(folder, [&](const FolderEntry& entry) {
        if (foldsTo(entry.name, wanted) && (!found || entry.name < *found)) found = std::string(entry.name);
        return true;
    });
    if (error != SystemError::None) return component;
    return found.value_or(component);
}

std::string locateFolder(FileSystem& system, const ResolvedName& name, const FolderNames* kept) {
    const char separator = system.separator();
    std::string folder = joinPath(separator, name.root, name.folders, name.hostFolders);
    for (std::size_t i = name.hostFolders; i < name.folders.size(); ++i)
        folder = appendName(separator, folder, findEntry(system, folder, name.folders[i], kept));
    return folder;
}

std::string locateFile(FileSystem& system, const ResolvedName& name, const FolderNames* kept) {
    std::string folder = locateFolder(system, name, kept);
    return appendName(system.separator(), folder, findEntry(system, folder, name.last, kept));
}

void keepCurrentFolderNames(FileSystem& system, FolderNames& names) {
    std::string folder;
    try {
        folder = locateFolder(system, resolveName(system, "", true));
    } catch (const NumberedError&) {
        // No current folder to tell: the names made there raise that themselves.
        startFolderNames(names, {});
        return;
    }
    if (names.folder != folder) readFolderNames(system, folder, names);
}
