// A fixture for the file services: a fresh folder that stands as the working
// directory of the platform's file system, seen through a wrapper that
// injects faults, and every channel closed after each test.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "files/channels.h"
#include "files/errors.h"
#include "files/files.h"
#include "files/system.h"
#include "support/error_of.h"
#include "support/faulty_file_system.h"
#include "support/folder_file_system.h"
#include "support/program_run.h"

class FileTest : public ::testing::Test {
protected:
    TempDir folder;
    PlatformFolder real{folder.path.string()};
    FaultyFileSystem system{real};
    Files files{system, {}};

    void TearDown() override {
        try {
            closeChannels(files);
        } catch (const NumberedError&) {
        }
    }

    std::filesystem::path at(const std::string& name) const { return folder.path / name; }

    // Whether `channel` can be opened, i.e. nothing was left open on it.
    bool channelIsFree(int channel);
};

inline bool FileTest::channelIsFree(int channel) {
    writeFile(at("PROBE.S01"), "");
    int error = errorOf([&] { openRecordFile(files, "PROBE.S01", channel, 1, RecordAccess::Read); });
    closeChannels(files, {channel});
    return error == 0;
}
