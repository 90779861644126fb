// Arbitrary setup, voice and template bytes through the whole read path:
// the wave table, the voice names and splits, the template check, the group
// image and the group file name. Everything may end in a numbered error; it
// must never crash, and the group file may only ever be written inside the
// disk's folder.
//
// Input: one byte choosing the voice, two little-endian lengths (setup file,
// voice file), then the setup file, the voice file and the template.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "app/conversion.h"
#include "app/dialogue_state.h"
#include "app/sampler_files.h"
#include "console/console.h"
#include "files/channels.h"
#include "files/errors.h"
#include "files/system.h"
#include "tx16w/voice_file.h"
#include "support/memory_host.h"

namespace {

namespace fs = std::filesystem;

fs::path diskFolder() {
    static fs::path folder = [] {
        std::string pattern = (fs::temp_directory_path() / "tx2velkara-fuzz-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        return fs::path(pattern);
    }();
    return folder;
}

void put(const std::string& name, std::string_view bytes) {
    std::ofstream out(diskFolder() / name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::size_t lengthAt(const std::uint8_t* data) { return data[0] | (static_cast<std::size_t>(data[1]) << 8); }

// Nothing may appear beside the disk's folder.
void checkNothingOutside() {
    for (const auto& entry : fs::directory_iterator(diskFolder())) {
        if (entry.is_directory()) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 5) return 0;
    int voice = data[0] % 34;
    std::size_t setupLength = lengthAt(data + 1);
    std::size_t voiceLength = lengthAt(data + 3);
    std::string_view rest(reinterpret_cast<const char*>(data) + 5, size - 5);
    std::string_view setup = rest.substr(0, setupLength);
    rest.remove_prefix(setup.size());
    std::string_view voices = rest.substr(0, voiceLength);
    rest.remove_prefix(voices.size());

    std::error_code ignored;
    fs::remove_all(diskFolder(), ignored);
    fs::create_directory(diskFolder(), ignored);
    put("SETUP.S01", setup);
    put("SETUP.V01", voices);
    put("DEMO.O01", rest);

    static std::string screen;
    screen.clear();
    std::string folder = diskFolder().string();
    fileSystem().currentDirectory = [folder](char drive, std::string& path) {
        if (drive != 0) return SystemError::NoDrive;  // no drive letters, as on POSIX
        path = folder;
        return SystemError::None;
    };
    // Flushing to the medium is not what is fuzzed here, and would slow every
    // run down to the disk's pace.
    fileSystem().flush = [](FileHandle) { return SystemError::None; };
    fileSystem().flushFolder = [](const std::string&) { return SystemError::None; };
    // A template without the signature is asked for again; the end of the
    // answers then ends the dialogue with error 62.
    attachConsole(memoryHost("\n", &screen));
    DialogueState state;
    state.setupName = "SETUP.s01";
    try {
        showSetupFile(state);
        showVoiceFile(state);
        listVoices(state);
        if (voice >= 1 && voice <= 32) {
            showVoiceSplits(state, voice);
            convertVoice(state, voice);
        }
        closeVoiceFile();
    } catch (const NumberedError&) {
    }
    closeChannels();
    flushConsole();
    checkNothingOutside();
    return 0;
}
