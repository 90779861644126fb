/*
 * Carries a voice from the sampler's files to a group file in separate steps. The two readers
 * return name tables and report through ReadingSeen as they go; composeGroupFile builds the result
 * in memory, and nothing is written until writeGroupFile.
 */
#include "app/voice_steps.h"

#include "files/files.h"
#include "files/names.h"
#include "files/text.h"
#include "group/group_file.h"
#include "group/group_image.h"
#include "tx16w/setup_file.h"

WaveNameTable readSetupWaves(Files& files, const std::string& setupName, const ReadingSeen& seen) {
    const SetupFile setup = openSetupFile(files, setupName);
    if (seen.opened) seen.opened(setup.versionMark);
    WaveNameTable waves;
    for (int wave = 0; wave < waveCount; ++wave) {
        // An unused slot keeps its empty name in the table, so that the index stays the wave
        // number.
        std::string& name = waves.names[static_cast<std::size_t>(wave)];
        name = readWaveName(setup, wave);
        if (!name.empty() && seen.waveName) seen.waveName(wave, name);
        // Done for unnamed slots too, as the next name is read only after this slot's data has
        // been passed.
        skipWaveData(setup);
    }
    closeSetupFile(setup);
    return waves;
}

VoiceNameTable readVoiceFileNames(Files& files, const std::string& name, VoiceFile& voiceFile,
                                  const ReadingSeen& seen) {
    // Stored with the caller before the names are read, so a failure there still leaves the caller
    // holding the open file.
    voiceFile = openVoiceFile(files, name);
    if (seen.opened) seen.opened(voiceFile.versionMark);
    return readVoiceNames(voiceFile);
}

GroupFile composeGroupFile(const std::string& header, const VoiceSplits& splits, const WaveNameTable& waves,
                           std::string_view voiceName) {
    GroupFile file;
    file.image = composeGroupImage(header, splits, waves);
    file.name = groupFileName(voiceName);
    file.created = foldUpper(file.name);
    return file;
}

std::string groupFilePath(Files& files, const GroupFile& file) {
    return locateFile(files.system, resolveName(files.system, file.name, false), &files.listed);
}

// Three arguments select the overload from group/group_file.h, so this is no recursion.
void writeGroupFile(Files& files, const GroupFile& file) { writeGroupFile(files, file.name, file.image); }
