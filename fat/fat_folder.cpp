// Folder entries are 32-byte slots: the root folder's lie in a fixed area,
// a sub-folder's in its cluster chain.
#include "fat/fat_folder.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "fat/fat_table.h"
#include "files/text.h"

namespace {

constexpr std::size_t slotBytes = 32;
constexpr std::uint8_t deletedMark = 0xE5;
constexpr unsigned longNameAttributes = 0x0F;

using ShortName = std::array<std::uint8_t, 11>;

std::uint32_t little16(const std::uint8_t* bytes) { return bytes[0] | (bytes[1] << 8); }

void putLittle16(std::uint8_t* bytes, std::uint32_t value) {
    bytes[0] = value & 0xFF;
    bytes[1] = (value >> 8) & 0xFF;
}

void putLittle32(std::uint8_t* bytes, std::uint32_t value) {
    putLittle16(bytes, value & 0xFFFF);
    putLittle16(bytes + 2, value >> 16);
}

std::uint8_t upperCase(std::uint8_t byte) { return byte >= 'a' && byte <= 'z' ? byte - ('a' - 'A') : byte; }

bool isNameByte(std::uint8_t byte) {
    return byte >= 0x20 && std::strchr("\"*+,./:;<=>?[\\]|", byte) == nullptr;
}

// The stored form of a name: base and extension blank-filled, upper case. An
// extension beyond three characters is cut, as DOS does.
bool encodeName(std::string_view name, ShortName& raw) {
    const std::size_t dot = name.find('.');
    const std::string_view base = name.substr(0, dot);
    std::string_view extension = dot == std::string_view::npos ? std::string_view{} : name.substr(dot + 1);
    if (extension.find('.') != std::string_view::npos) return false;
    if (base.empty() || base.size() > 8 || base[0] == ' ') return false;
    extension = extension.substr(0, 3);
    raw.fill(' ');
    for (std::size_t i = 0; i < base.size(); ++i) raw[i] = static_cast<std::uint8_t>(base[i]);
    for (std::size_t i = 0; i < extension.size(); ++i) raw[8 + i] = static_cast<std::uint8_t>(extension[i]);
    for (auto& byte : raw) {
        if (byte != ' ' && !isNameByte(byte)) return false;
        byte = upperCase(byte);
    }
    if (raw[0] == deletedMark) raw[0] = 0x05;  // a first byte E5 is stored as 05
    return true;
}

// Built in place, as every listing decodes each entry: the base and the
// extension without their trailing blanks, a dot between when there is one.
std::string decodeName(const std::uint8_t* raw) {
    std::size_t base = 8;
    while (base > 0 && raw[base - 1] == ' ') --base;
    std::size_t extension = 3;
    while (extension > 0 && raw[8 + extension - 1] == ' ') --extension;
    std::string name(reinterpret_cast<const char*>(raw), base);
    if (base > 0 && raw[0] == 0x05) name[0] = static_cast<char>(deletedMark);
    if (extension > 0) {
        name += '.';
        name.append(reinterpret_cast<const char*>(raw) + 8, extension);
    }
    return name;
}

// CON, PRN, AUX, NUL, COM1-COM9 and LPT1-LPT9, with any extension, name a
// device on DOS and Windows: a file of that name could not be opened there.
bool isDeviceName(const ShortName& raw) {
    const std::string base = trimTrailingBlanks(std::string(raw.begin(), raw.begin() + 8));
    if (base == "CON" || base == "PRN" || base == "AUX" || base == "NUL") return true;
    return base.size() == 4 && (base.starts_with("COM") || base.starts_with("LPT")) && base[3] >= '1' &&
           base[3] <= '9';
}

bool sameName(const std::uint8_t* stored, const ShortName& wanted) {
    for (std::size_t i = 0; i < wanted.size(); ++i) {
        if (upperCase(stored[i]) != wanted[i]) return false;
    }
    return true;
}

bool isLongName(const std::uint8_t* slot) { return (slot[11] & 0x3F) == longNameAttributes; }

// The slots of a folder, in order, by index: the root folder's fixed area,
// or a sub-folder's clusters (its chain followed whole first, as a broken
// one is an error before any slot is read). The root's are counted, never
// listed: a name is looked up often.
struct FolderSlots {
    std::size_t rootStart = 0;
    std::size_t count = 0;
    std::vector<std::uint32_t> clusters;  // a sub-folder's
    std::size_t perCluster = 1;
    std::size_t clusterBytes = 0;
    std::size_t dataStart = 0;

    std::size_t size() const { return count; }
    std::size_t operator[](std::size_t index) const {
        if (clusters.empty()) return rootStart + index * slotBytes;
        return dataStart + std::size_t{clusters[index / perCluster] - 2} * clusterBytes +
               index % perCluster * slotBytes;
    }
};

SystemError folderSlots(const FatVolume& volume, std::uint32_t folder, FolderSlots& slots) {
    const auto& g = volume.geometry;
    slots = FolderSlots{};
    if (folder == 0) {
        slots.rootStart = g.rootStart;
        slots.count = g.rootEntryCount;
        return SystemError::None;
    }
    if (auto error = followChain(volume, folder, slots.clusters); error != SystemError::None) return error;
    slots.perCluster = g.clusterBytes / slotBytes;
    slots.clusterBytes = g.clusterBytes;
    slots.dataStart = g.dataStart;
    slots.count = slots.clusters.size() * slots.perCluster;
    return SystemError::None;
}

// Marks deleted the long-name entries right in front of the slot at `index`.
void removeLongName(FatVolume& volume, const FolderSlots& slots, std::size_t index) {
    while (index > 0) {
        const std::uint8_t* slot = volume.image.data() + slots[--index];
        if (!isLongName(slot) || slot[0] == deletedMark || slot[0] == 0) return;
        *writableBytes(volume, slots[index], 1) = deletedMark;
    }
}

std::size_t indexOf(const FolderSlots& slots, std::size_t slot) {
    std::size_t index = 0;
    while (index < slots.size() && slots[index] != slot) ++index;
    return index;
}

}  // namespace

FatEntry rootFolderEntry() {
    FatEntry root;
    root.attributes = 0x10;
    return root;
}

FatEntry readEntry(const FatVolume& volume, std::uint32_t folder, std::size_t slot) {
    const std::uint8_t* bytes = volume.image.data() + slot;
    FatEntry entry;
    entry.name = decodeName(bytes);
    entry.attributes = bytes[11];
    entry.firstCluster = little16(bytes + 26);
    entry.size = little16(bytes + 28) | (little16(bytes + 30) << 16);
    entry.folder = folder;
    entry.slot = slot;
    return entry;
}

namespace {

// Calls `visit(slot, bytes)` for each entry of `folder` in use (neither
// deleted nor a piece of a long name) up to its end mark, until it returns
// true; whether one did. The entries are looked at in place.
template <typename Visit>
SystemError visitEntries(const FatVolume& volume, std::uint32_t folder, Visit&& visit, bool& stopped) {
    stopped = false;
    FolderSlots slots;
    if (auto error = folderSlots(volume, folder, slots); error != SystemError::None) return error;
    for (std::size_t index = 0; index < slots.size(); ++index) {
        const std::size_t slot = slots[index];
        const std::uint8_t* bytes = volume.image.data() + slot;
        if (bytes[0] == 0) break;
        if (bytes[0] == deletedMark || isLongName(bytes)) continue;
        if (visit(slot, bytes)) {
            stopped = true;
            break;
        }
    }
    return SystemError::None;
}

}  // namespace

SystemError listFolder(const FatVolume& volume, std::uint32_t folder,
                       const std::function<bool(const FatEntry&)>& each) {
    bool stopped = false;
    return visitEntries(
        volume, folder, [&](std::size_t slot, const std::uint8_t*) { return !each(readEntry(volume, folder, slot)); },
        stopped);
}

SystemError findInFolder(const FatVolume& volume, std::uint32_t folder, std::string_view name, FatEntry& entry) {
    ShortName wanted;
    if (name == "." || name == "..") {
        wanted.fill(' ');
        std::copy(name.begin(), name.end(), wanted.begin());
    } else if (!encodeName(name, wanted)) {
        return SystemError::NotFound;
    }
    // Compared in place: only the one found is read into an entry.
    bool found = false;
    const SystemError error = visitEntries(
        volume, folder,
        [&](std::size_t slot, const std::uint8_t* bytes) {
            if ((bytes[11] & 0x08) != 0 || !sameName(bytes, wanted)) return false;
            entry = readEntry(volume, folder, slot);
            return true;
        },
        found);
    if (error != SystemError::None) return error;
    return found ? SystemError::None : SystemError::NotFound;
}

SystemError findPath(const FatVolume& volume, std::string_view path, FatEntry& entry) {
    std::vector<std::uint32_t> folders{0};  // from the root down to the folder in hand
    entry = rootFolderEntry();
    while (!path.empty()) {
        const std::size_t end = path.find_first_of("\\/");
        const std::string_view name = path.substr(0, end);
        path = end == std::string_view::npos ? std::string_view{} : path.substr(end + 1);
        if (name.empty() || name == ".") continue;
        if ((entry.attributes & 0x10) == 0) return SystemError::NotAFolder;
        if (name == "..") {
            if (folders.size() == 1) return SystemError::NotFound;
            folders.pop_back();
            entry = rootFolderEntry();
            entry.firstCluster = folders.back();
            continue;
        }
        if (auto error = findInFolder(volume, folders.back(), name, entry); error != SystemError::None) {
            return error;
        }
        if ((entry.attributes & 0x10) != 0) {
            // A sub-folder that starts at the root or at a folder above it holds itself.
            if (std::find(folders.begin(), folders.end(), entry.firstCluster) != folders.end()) {
                return SystemError::DeviceFault;
            }
            folders.push_back(entry.firstCluster);
        }
    }
    return SystemError::None;
}

SystemError createEntry(FatVolume& volume, std::uint32_t folder, std::string_view name, unsigned attributes,
                        DosStamp stamp, FatEntry& created) {
    if (volume.damaged) return SystemError::DeviceFault;
    ShortName raw;
    if (!encodeName(name, raw)) return SystemError::NameTooLong;
    if (isDeviceName(raw)) return SystemError::NotPermitted;
    FatEntry existing;
    auto error = findInFolder(volume, folder, name, existing);
    if (error == SystemError::None) return SystemError::Exists;
    if (error != SystemError::NotFound) return error;
    FolderSlots slots;
    if (error = folderSlots(volume, folder, slots); error != SystemError::None) return error;
    std::size_t free = 0;
    while (free < slots.size() && volume.image[slots[free]] != 0 && volume.image[slots[free]] != deletedMark) ++free;
    std::size_t slot = 0;
    if (free != slots.size()) {
        slot = slots[free];
        // Every slot after the folder's end mark is free, whatever it holds:
        // the next one carries the mark on.
        if (volume.image[slot] == 0 && free + 1 != slots.size()) *writableBytes(volume, slots[free + 1], 1) = 0;
        // Long-name entries left in front of a free slot belong to no file:
        // in front of the new entry they would pass for its own.
        removeLongName(volume, slots, free);
    } else {
        if (folder == 0) return SystemError::NoSpace;
        std::vector<std::uint32_t> clusters;
        if (error = followChain(volume, folder, clusters); error != SystemError::None) return error;
        std::uint32_t added = 0;
        if (error = allocateCluster(volume, added); error != SystemError::None) return error;
        writeFatEntry(volume, clusters.back(), added);
        slot = clusterOffset(volume, added);
        removeLongName(volume, slots, slots.size());
    }
    std::uint8_t* bytes = writableBytes(volume, slot, slotBytes);
    std::fill(bytes, bytes + slotBytes, std::uint8_t{0});
    std::copy(raw.begin(), raw.end(), bytes);
    bytes[11] = static_cast<std::uint8_t>(attributes);
    putLittle16(bytes + 14, stamp.time);
    putLittle16(bytes + 16, stamp.date);
    putLittle16(bytes + 18, stamp.date);
    putLittle16(bytes + 22, stamp.time);
    putLittle16(bytes + 24, stamp.date);
    created = readEntry(volume, folder, slot);
    return SystemError::None;
}

SystemError removeEntry(FatVolume& volume, const FatEntry& entry) {
    if (volume.damaged) return SystemError::DeviceFault;
    if ((entry.attributes & 0x10) != 0 || entry.slot == 0) return SystemError::IsAFolder;
    FolderSlots slots;
    if (auto error = folderSlots(volume, entry.folder, slots); error != SystemError::None) return error;
    std::vector<std::uint32_t> clusters;
    if (auto error = followChain(volume, entry.firstCluster, clusters); error != SystemError::None) return error;
    freeClusters(volume, clusters);
    *writableBytes(volume, entry.slot, 1) = deletedMark;
    removeLongName(volume, slots, indexOf(slots, entry.slot));
    return SystemError::None;
}

SystemError renameEntry(FatVolume& volume, FatEntry& entry, std::string_view name, unsigned attributes) {
    if (volume.damaged) return SystemError::DeviceFault;
    ShortName raw;
    if (!encodeName(name, raw) || entry.slot == 0) return SystemError::NameTooLong;
    if (isDeviceName(raw)) return SystemError::NotPermitted;
    FatEntry existing;
    auto error = findInFolder(volume, entry.folder, name, existing);
    if (error == SystemError::None && existing.slot != entry.slot) return SystemError::Exists;
    if (error != SystemError::None && error != SystemError::NotFound) return error;
    FolderSlots slots;
    if (error = folderSlots(volume, entry.folder, slots); error != SystemError::None) return error;
    std::uint8_t* bytes = writableBytes(volume, entry.slot, slotBytes);
    std::copy(raw.begin(), raw.end(), bytes);
    bytes[11] = static_cast<std::uint8_t>(attributes);
    removeLongName(volume, slots, indexOf(slots, entry.slot));
    entry = readEntry(volume, entry.folder, entry.slot);
    return SystemError::None;
}

void storeEntry(FatVolume& volume, const FatEntry& entry) {
    std::uint8_t* bytes = writableBytes(volume, entry.slot, slotBytes);
    putLittle16(bytes + 26, entry.firstCluster);
    putLittle32(bytes + 28, entry.size);
}
