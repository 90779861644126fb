// Writes a small demo disk into a folder: a sampler setup file and its voice
// file (SETUP.S01, SETUP.V01) in the sampler's own layout, and a Velkara-like
// template (DEMO.O01), so the converter can be tried without a sampler.
//
//   make-demo-disk DIR
//   make-demo-disk --full DIR   every voice with 32 splits (for the benchmark)
//   make-demo-disk --image FILE the same files on a 720K floppy image
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "files/fat_file.h"
#include "files/fat_folder.h"
#include "files/fat_volume.h"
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

bool writeFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) writeStandard(StandardStream::Errors, programName + ": cannot write " + path.string() + "\n");
    return static_cast<bool>(out);
}

// The files on a 720K floppy image made by the program's own FAT code, dated
// now.
bool writeImage(const std::filesystem::path& path, const std::vector<std::pair<std::string, std::string>>& files) {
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
    return writeFile(path, std::string(volume.image.begin(), volume.image.end()));
}

// What the command line asked for: a disk (in `folder`, or on the image file
// `image`, full or not), or an answer that ends the tool at once with `status`.
struct DemoCommand {
    bool answered = false;
    int status = 0;
    bool full = false;
    std::string folder;
    std::string image;
};

std::string demoHelpText() {
    const std::string& n = programName;
    return "Usage: " + n + " [--full] DIR\n"
           "   or: " + n + " [--full] --image FILE\n"
           "Write a demo disk for tx2velkara into the folder DIR (created if need be): a\n"
           "TX16W setup file SETUP.S01, its voice file SETUP.V01 and a Velkara template\n"
           "DEMO.O01.\n"
           "\n"
           "      --full     give each of the 32 voices 32 splits (for the benchmark)\n"
           "      --image FILE  write the disk as a 720K floppy image FILE instead\n"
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
            return answered(writeStandard(StandardStream::Output, demoHelpText()) == StreamWrite::written ? 0 : 1);
        }
        if (argument == "--version") {
            const bool written = writeStandard(StandardStream::Output,
                                               programName + " (tx2velkara) " TX2VELKARA_VERSION "\n") ==
                                 StreamWrite::written;
            return answered(written ? 0 : 1);
        }
        if (argument == "--full") {
            command.full = true;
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
    FullDisk disk = command.full ? fullDisk() : FullDisk{demoWaveNames, demoVoices, demoTimbreWaves};
    if (!command.image.empty()) {
        return writeImage(command.image, {{"SETUP.S01", setupFile(disk.waveNames)},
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
    bool written = writeFile(folder / "SETUP.S01", setupFile(disk.waveNames)) &&
                   writeFile(folder / "SETUP.V01", voiceFile(disk.voices, disk.timbreWaves)) &&
                   writeFile(folder / "DEMO.O01", templateFile());
    return written ? 0 : 1;
}
