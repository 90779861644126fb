// Writes a small demo disk into a folder: a sampler setup file and its voice
// file (SETUP.S01, SETUP.V01) in the sampler's own layout, and a Velkara-like
// template (DEMO.O01), so the converter can be tried without a sampler.
//
//   make-demo-disk DIR
//   make-demo-disk --full DIR   every voice with 32 splits (for the benchmark)
//   make-demo-disk --image FILE the same files on a 720K floppy image
//   make-demo-disk --seed N DIR  voice names (and, without --full, waves and
//                                splits) drawn from the seed N, with every
//                                kind of awkward name among them
//   make-demo-disk --same-wave-names DIR  three more waves named like the
//                                first two (Velkara may confuse them)
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "fat/fat_file.h"
#include "fat/fat_folder.h"
#include "fat/fat_volume.h"
#include "files/error_numbers.h"
#include "files/errors.h"
#include "files/platform_system.h"
#include "files/safe_replace.h"
#include "files/standard_streams.h"
#include "tx16w/voice_layout.h"

namespace {

// The name the generator was started under: make-demo-disk in the build,
// tx2velkara-make-demo-disk where a package installs it. Its messages use it.
std::string programName = "make-demo-disk";

void takeProgramName(const char* started) {
    std::string name = started == nullptr ? "" : started;
    name = name.substr(name.find_last_of("/\\") + 1);
    if (name.size() > 4 && (name.ends_with(".exe") || name.ends_with(".EXE"))) name.resize(name.size() - 4);
    if (!name.empty()) programName = name;
}

// Every sampler file starts with the same 16 bytes: the maker's mark, a zero
// byte, the format version ("0200", so byte 8 reads "2"), five zero bytes.
std::string samplerHeader() { return std::string("LM8953") + '\0' + "0200" + std::string(5, '\0'); }

// A name filled up with blanks to its field width.
std::string blankFilled(std::string name, std::size_t width) {
    name.resize(width, ' ');
    return name;
}

void putWord32(std::string& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((value >> shift) & 0xFF);
}

// The sampler's key byte AAAABBCC for a note: note = 12A + 3B + C - 11.
char keyByte(int note) {
    int code = note + 11;
    int a = code / 12;
    int b = code % 12 / 3;
    int c = code % 3;
    return static_cast<char>(a << 4 | b << 2 | c);
}

// ---- setup file ----------------------------------------------------------

const std::vector<std::string> demoWaveNames = {
    "PIANO C3", "STR LOW", "STR MID", "STR HIGH", "PAD A", "PAD B", "PAD C",
};

std::string setupFile(const std::vector<std::string>& waveNames) {
    std::string out = samplerHeader();
    out += std::string(233, '\0');  // setup parameters of a version 2 file
    // 64 wave records: 8 name bytes, then the wave's size; unused ones blank.
    for (std::size_t wave = 0; wave < 64; ++wave) {
        bool used = wave < waveNames.size();
        out += blankFilled(used ? waveNames[wave] : "", 8);
        putWord32(out, used ? 32768 + 1024 * static_cast<std::uint32_t>(wave) : 0);
        putWord32(out, 0);
    }
    return out;
}

// ---- voice file ----------------------------------------------------------

struct Split {
    int timbre;
    int lowNote;
    int highNote;
};

struct Voice {
    std::string name;
    std::vector<Split> splits;
};

// Timbre t plays wave timbreWaves[t]; timbre 7 points at wave 9, which the
// setup leaves unnamed, so "PAD MIX" lists only the waves before it.
const std::vector<int> demoTimbreWaves = {0, 1, 2, 3, 4, 5, 6, 9};

const std::vector<Voice> demoVoices = {
    {"GRAND PNO", {{0, 24, 96}}},
    {"STRINGS", {{1, 24, 47}, {2, 48, 71}, {3, 72, 96}}},
    {"PAD MIX", {{4, 24, 47}, {5, 48, 59}, {7, 60, 71}, {6, 72, 96}}},
    {"init brass", {{0, 24, 96}}},
};

std::string voiceRecord(const Voice& voice) {
    std::string out;
    // 32 split entries: timbre, low key, high key, fade; 255 as low key ends the list.
    for (std::size_t e = 0; e < splitEntryCount; ++e) {
        if (e < voice.splits.size()) {
            const Split& split = voice.splits[e];
            out += static_cast<char>(split.timbre);
            out += keyByte(split.lowNote);
            out += keyByte(split.highNote);
            out += '\0';
        } else {
            out += std::string("\0\xFF\xFF\0", splitEntryLength);
        }
    }
    out += std::string(voiceNameInRecord - out.size(), '\0');  // reserved
    out += blankFilled(voice.name, voiceNameLength);
    out += std::string(voiceRecordLength - out.size(), '\0');  // edit slot, reserved
    return out;
}

// A version 2 file in full, as the sampler saves it: what the demo leaves
// unsaid (the other timbres, the extras, the trailing bytes) is zero bytes.
std::string voiceFile(const std::vector<Voice>& voices, const std::vector<int>& timbreWaves) {
    std::string out = samplerHeader();
    for (std::size_t v = 0; v < voiceCount; ++v)
        out += voiceRecord(v < voices.size() ? voices[v] : Voice{"init voice", {}});
    // The timbre records, each led by its wave number.
    for (int wave : timbreWaves) {
        std::string timbre(timbreRecordLength, '\0');
        timbre[0] = static_cast<char>(wave);
        out += timbre;
    }
    out.resize(voiceFileLength(2), '\0');
    return out;
}

// The benchmark's disk: 32 named waves, 32 timbres (timbre t plays wave t),
// and 32 voices of 32 splits each, two keys apart.
struct FullDisk {
    std::vector<std::string> waveNames;
    std::vector<Voice> voices;
    std::vector<int> timbreWaves;
};

FullDisk fullDisk() {
    FullDisk disk;
    for (int n = 0; n < 32; ++n) {
        disk.waveNames.push_back("WAVE " + std::to_string(n));
        disk.timbreWaves.push_back(n);
    }
    for (int v = 1; v <= 32; ++v) {
        Voice voice{"VOICE " + std::to_string(v), {}};
        for (int e = 0; e < 32; ++e) voice.splits.push_back({(v + e) % 32, 24 + 2 * e, 25 + 2 * e});
        disk.voices.push_back(voice);
    }
    return disk;
}

// ---- seeded disks ---------------------------------------------------------

// The same numbers from the same seed on every platform and compiler (the
// standard library's distributions are not), so that tests and the benchmark
// can name a disk by its seed.
struct SeededNumbers {
    std::uint64_t state;
    std::uint32_t next(std::uint32_t bound) {
        state += 0x9E3779B97F4A7C15u;
        std::uint64_t z = state;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
        return static_cast<std::uint32_t>((z ^ (z >> 31)) % bound);
    }
};

std::string seededName(SeededNumbers& numbers, std::size_t length) {
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 -_abcdefghijklmnopqrstuvwxyz";
    std::string name;
    for (std::size_t i = 0; i < length; ++i) name += letters[numbers.next(sizeof letters - 1)];
    // A name that starts with a blank still names; one of blanks only would be an empty slot.
    if (name.find_first_not_of(' ') == std::string::npos) name[0] = 'X';
    return name;
}

// The names a disk of many voices meets: each of these once at a seeded
// voice, the others plain names (some of them repeated).
std::vector<std::string> awkwardVoiceNames(SeededNumbers& numbers) {
    const std::string stem = seededName(numbers, 8);
    return {
        stem + "AB",                            // the same group file name as the next after the cut
        stem + "CD",
        std::string(10, ' '),                   // an empty slot
        std::string(10, '\0'),                  // an empty slot, as a short file reads
        "BAD" + std::string(1, '\x01') + "NAME",  // a control character the group file name refuses
        "LONGNAME" + std::string(1, '\x07') + "X", // one beyond the cut: written
        "init " + seededName(numbers, 5),      // not listed
        "demo",                                 // the default template's name
        "A.B",                                  // a second dot: refused
        "A/B",                                  // leads out of the folder: refused
        "\xE9T\xE9 " + seededName(numbers, 2),  // bytes beyond ASCII
    };
}

FullDisk seededDisk(std::uint64_t seed, bool full) {
    // Names and shapes from streams of their own: --full keeps the names.
    SeededNumbers numbers{seed};
    SeededNumbers shape{~seed};
    FullDisk disk;
    const std::uint32_t waveCount = full ? 32 : 4 + shape.next(29);
    for (std::uint32_t n = 0; n < waveCount; ++n) disk.waveNames.push_back(seededName(shape, 1 + shape.next(8)));
    for (int t = 0; t < 32; ++t) {
        // Now and then a timbre plays a wave the setup leaves unnamed.
        disk.timbreWaves.push_back(full ? t : static_cast<int>(shape.next(waveCount + 2)));
    }
    // The awkward names at distinct seeded voices.
    std::vector<std::string> names(32);
    std::vector<bool> taken(32, false);
    for (const std::string& awkward : awkwardVoiceNames(numbers)) {
        std::uint32_t v = numbers.next(32);
        while (taken[v]) v = (v + 1) % 32;
        taken[v] = true;
        names[v] = awkward;
    }
    for (std::size_t v = 0; v < 32; ++v) {
        if (taken[v]) continue;
        // One plain name in eight repeats an earlier one.
        if (v > 0 && numbers.next(8) == 0) {
            names[v] = names[numbers.next(static_cast<std::uint32_t>(v))];
        } else {
            names[v] = seededName(numbers, 3 + numbers.next(8));
        }
    }
    for (std::size_t v = 0; v < 32; ++v) {
        Voice voice{names[v], {}};
        const std::uint32_t splits = full ? 32 : 1 + shape.next(6);
        int low = 24;
        for (std::uint32_t e = 0; e < splits; ++e) {
            const int high = full ? low + 1 : low + static_cast<int>(shape.next(12));
            voice.splits.push_back({static_cast<int>(full ? (v + e) % 32 : shape.next(32)), low, high});
            low = high + 1;
        }
        disk.voices.push_back(voice);
    }
    return disk;
}

// Three waves more, after three empty slots (the demo's timbre 7 plays the
// third, a seeded disk's timbres at most the second): the first wave's name
// again, and the second's in lower case and as it is, so that Velkara's
// search by name would meet two and three waves of one name.
void addSameWaveNames(std::vector<std::string>& waveNames) {
    const std::string first = waveNames[0];
    std::string second = waveNames[1];
    std::string lower = second;
    for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    waveNames.resize(waveNames.size() + 3, "");
    for (const std::string& name : {first, lower, second}) waveNames.push_back(name);
}

// ---- template ------------------------------------------------------------

// An IFF-style form: "FORM" and its length, the form type "VLKV" directly
// followed by a "Vnam" chunk (so "VLKVV" appears), the group chunk "Grup"
// with its parameters, and one wave entry. 264 bytes.
std::string templateFile() {
    std::string out = "FORM";
    putWord32(out, 256);
    out += "VLKV";
    out += "Vnam";
    putWord32(out, 16);
    out += blankFilled("DEMO TEMPLATE", 16);
    out += "Grup";
    putWord32(out, 220);
    out += "Parm";
    putWord32(out, 184);
    std::string parameters(184, '\0');
    parameters.replace(0, 4, std::string("\0\x60\0\x7F", 4));  // key range
    for (std::size_t i = 4; i < parameters.size(); ++i) parameters[i] = static_cast<char>(i % 100);
    out += parameters;
    out += "Wave";
    putWord32(out, 20);
    out += std::string("DEMOWAVE", 8);
    putWord32(out, 1);
    out += std::string(8, '\0');
    return out;
}

// Writes `bytes` under `path` with the program's own safe replace: into a
// temporary file beside it that takes the name only once it is complete, so
// that a failure leaves no partial file (and an old one as it was). A failure
// is said with its reason.
bool writeFile(FileSystem& system, const std::filesystem::path& path, const std::string& bytes) {
    Replacement replacement;
    replacement.finalPath = path.string();
    replacement.folder = path.has_parent_path() ? path.parent_path().string() : ".";
    SystemError error = startReplacement(system, replacement);
    SystemStep step = SystemStep::OutputOpening;
    if (error == SystemError::None) {
        step = SystemStep::WritingOut;
        error = system.write(replacement.handle, bytes.data(), bytes.size());
        ReplaceStep failed = ReplaceStep::Flushing;
        if (error == SystemError::None) error = completeReplacement(system, replacement, failed);
        if (error != SystemError::None && failed != ReplaceStep::FlushingFolder) abandonReplacement(system, replacement);
    }
    if (error == SystemError::None) return true;
    writeStandard(StandardStream::Errors, programName + ": cannot write " + path.string() + ": " +
                                              std::string(errorText(errorNumberFor(error, step))) + "\n");
    return false;
}

// The files on a 720K floppy image made by the program's own FAT code, dated
// now.
bool writeImage(FileSystem& system, const std::filesystem::path& path,
                const std::vector<std::pair<std::string, std::string>>& files) {
    FatVolume volume;
    if (mountVolume(formatFloppyImage(737280), volume) != SystemError::None) return false;
    const std::time_t now = std::time(nullptr);
    const std::tm* local = std::localtime(&now);
    DosStamp stamp;
    if (local != nullptr && local->tm_year >= 80) {
        stamp.date = static_cast<std::uint16_t>(((local->tm_year - 80) << 9) | ((local->tm_mon + 1) << 5) |
                                                local->tm_mday);
        stamp.time = static_cast<std::uint16_t>((local->tm_hour << 11) | (local->tm_min << 5) | (local->tm_sec / 2));
    }
    for (const auto& [name, bytes] : files) {
        FatEntry entry;
        if (createEntry(volume, 0, name, 0x20, stamp, entry) != SystemError::None ||
            writeFatFile(volume, entry, 0, bytes.data(), bytes.size()) != SystemError::None) {
            writeStandard(StandardStream::Errors, programName + ": the files do not fit a 720K image\n");
            return false;
        }
    }
    return writeFile(system, path, std::string(volume.image.begin(), volume.image.end()));
}

// What the command line asked for: a disk (in `folder`, or on the image file
// `image`, full or not), or an answer that ends the tool at once with `status`.
struct DemoCommand {
    bool answered = false;
    int status = 0;
    bool full = false;
    bool sameWaveNames = false;
    bool seeded = false;
    std::uint64_t seed = 0;
    std::string folder;
    std::string image;
};

std::string demoHelpText() {
    const std::string& n = programName;
    return "Usage: " + n + " [--full] [--seed N] [--same-wave-names] DIR\n"
           "   or: " + n + " [--full] [--seed N] [--same-wave-names] --image FILE\n"
           "Write a demo disk for tx2velkara into the folder DIR (created if need be): a\n"
           "TX16W setup file SETUP.S01, its voice file SETUP.V01 and a Velkara template\n"
           "DEMO.O01.\n"
           "\n"
           "      --full     give each of the 32 voices 32 splits (for the benchmark)\n"
           "      --image FILE  write the disk as a 720K floppy image FILE instead\n"
           "      --seed N   draw the voice names from the number N: duplicates, empty\n"
           "                 slots, control characters, a name like the template's and\n"
           "                 names that cannot be file names among them; without --full\n"
           "                 the waves and splits too\n"
           "      --same-wave-names  add three waves named like the first two (one in\n"
           "                 lower case), which Velkara may take for one another\n"
           "  -h, --help     show this help and exit\n"
           "      --version  show the version and exit\n"
           "\n"
           "Exit status: 0 on success; 1 when a file could not be written; 2 for a wrong\n"
           "command line.\n";
}

DemoCommand answered(int status) {
    DemoCommand command;
    command.answered = true;
    command.status = status;
    return command;
}

DemoCommand usageError(const std::string& message) {
    writeStandard(StandardStream::Errors, programName + ": " + message + "\nTry '" + programName + " --help'.\n");
    return answered(2);
}

// Parsed before anything is written, so that no option ends up as a folder.
DemoCommand parseDemoCommand(int argc, char** argv) {
    DemoCommand command;
    for (int i = 1; i < argc; ++i) {
        std::string argument = argv[i];
        if (argument == "--help" || argument == "-h") {
            return answered(writeStandard(StandardStream::Output, demoHelpText()) == StreamWrite::Written ? 0 : 1);
        }
        if (argument == "--version") {
            const bool written = writeStandard(StandardStream::Output,
                                               programName + " (tx2velkara) " TX2VELKARA_VERSION "\n") ==
                                 StreamWrite::Written;
            return answered(written ? 0 : 1);
        }
        if (argument == "--full") {
            command.full = true;
        } else if (argument == "--same-wave-names") {
            command.sameWaveNames = true;
        } else if (argument == "--seed") {
            if (i + 1 == argc || command.seeded) return usageError("option '--seed' needs one number");
            const std::string number = argv[++i];
            // Digits only, and at most 2^64 - 1.
            bool valid = !number.empty() && number.find_first_not_of("0123456789") == std::string::npos;
            for (char digit : number) {
                const std::uint64_t value = static_cast<std::uint64_t>(digit - '0');
                valid = valid && command.seed <= (UINT64_MAX - value) / 10;
                command.seed = command.seed * 10 + value;
            }
            if (!valid) return usageError("the seed is not a number: '" + number + "'");
            command.seeded = true;
        } else if (argument == "--image") {
            if (i + 1 == argc || !command.image.empty()) return usageError("option '--image' needs one file");
            command.image = argv[++i];
        } else if (argument.empty() || argument[0] == '-' || !command.folder.empty() || !command.image.empty()) {
            return usageError("unrecognized argument '" + argument + "'");
        } else {
            command.folder = argument;
        }
    }
    if (!command.image.empty() && !command.folder.empty()) return usageError("both a folder and an image");
    if (command.folder.empty() && command.image.empty()) return usageError("missing folder operand");
    return command;
}

}  // namespace

int main(int argc, char** argv) {
    takeProgramName(argc > 0 ? argv[0] : nullptr);
    DemoCommand command = parseDemoCommand(argc, argv);
    if (command.answered) return command.status;
    FullDisk disk = command.seeded ? seededDisk(command.seed, command.full)
                    : command.full ? fullDisk()
                                   : FullDisk{demoWaveNames, demoVoices, demoTimbreWaves};
    if (command.sameWaveNames) addSameWaveNames(disk.waveNames);
    PlatformFileSystem system;
    if (!command.image.empty()) {
        return writeImage(system, command.image, {{"SETUP.S01", setupFile(disk.waveNames)},
                                          {"SETUP.V01", voiceFile(disk.voices, disk.timbreWaves)},
                                          {"DEMO.O01", templateFile()}})
                   ? 0
                   : 1;
    }
    std::filesystem::path folder = command.folder;
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) {
        writeStandard(StandardStream::Errors,
                      programName + ": cannot create " + folder.string() + ": " + error.message() + "\n");
        return 1;
    }
    bool written = writeFile(system, folder / "SETUP.S01", setupFile(disk.waveNames)) &&
                   writeFile(system, folder / "SETUP.V01", voiceFile(disk.voices, disk.timbreWaves)) &&
                   writeFile(system, folder / "DEMO.O01", templateFile());
    return written ? 0 : 1;
}
