// Arbitrary setup, voice and template bytes through the whole read path:
// the wave table, the voice names and splits, the template check, the group
// image and the group file name. Everything may end in a numbered error; it
// must never crash, and the group file may only ever be written inside the
// disk's folder.
//
// Input: one byte choosing the voice, two little-endian lengths (setup file,
// voice file), then the setup file, the voice file and the template.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "app/conversion.h"
#include "app/dialogue_state.h"
#include "app/sampler_files.h"
#include "console/console.h"
#include "files/channels.h"
#include "files/errors.h"
#include "files/files.h"
#include "tx16w/voice_file.h"
#include "support/memory_file_system.h"
#include "support/memory_host.h"

namespace {

const std::string diskFolder = "/disk";

std::size_t lengthAt(const std::uint8_t* data) { return data[0] | (static_cast<std::size_t>(data[1]) << 8); }

// Nothing may appear beside the disk's folder, nor any folder inside it.
void checkNothingOutside(const MemoryFileSystem& system) {
    for (const MemoryEntry& entry : system.entries) {
        if (entry.kind == FileKind::Folder && entry.path != "/" && entry.path != diskFolder) std::abort();
        if (entry.kind != FileKind::Folder && entry.path.rfind(diskFolder + "/", 0) != 0) std::abort();
        if (entry.kind != FileKind::Folder && entry.path.find('/', diskFolder.size() + 1) != std::string::npos)
            std::abort();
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

    // The disk in memory: nothing to clean up, nothing flushed to a medium.
    MemoryFileSystem system(diskFolder);
    // The files are read a byte a call: a record of every call would cost more than the reads.
    system.recordsCalls = false;
    system.addFile("SETUP.S01", std::string(setup));
    system.addFile("SETUP.V01", std::string(voices));
    system.addFile("DEMO.O01", std::string(rest));
    Files files{system, {}};

    static std::string screen;
    screen.clear();
    // A template without the signature is asked for again; the end of the
    // answers then ends the dialogue with error 62.
    attachConsole(memoryHost("\n", &screen));
    DialogueState state;
    state.setupName = "SETUP.s01";
    try {
        showSetupFile(files, state);
        showVoiceFile(files, state);
        listVoices(state);
        if (voice >= 1 && voice <= 32) {
            showVoiceSplits(state, voice);
            convertVoice(files, state, voice);
        }
        closeVoiceFile(state.voiceFile);
    } catch (const NumberedError&) {
    }
    closeChannels(files);
    flushConsole();
    checkNothingOutside(system);
    return 0;
}
