// A fixture for the file services: a fresh folder that stands as the working
// directory, the file seam put back by a guard and every channel closed after
// each test.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "files/channels.h"
#include "files/errors.h"
#include "files/system.h"
#include "support/error_of.h"
#include "support/program_run.h"

class FileTest : public ::testing::Test {
protected:
    TempDir folder;
    FileSystemGuard guard;

    void SetUp() override {
        std::string here = folder.path.string();
        // The folder is the current directory of the only drive.
        fileSystem().currentDirectory = [here](char drive, std::string& path) {
            if (drive != 0) return SystemError::NoDrive;
            path = here;
            return SystemError::None;
        };
    }

    void TearDown() override {
        try {
            closeChannels();
        } catch (const NumberedError&) {
        }
    }

    std::filesystem::path at(const std::string& name) const { return folder.path / name; }

    // Whether `channel` can be opened, i.e. nothing was left open on it.
    bool channelIsFree(int channel);
};

inline bool FileTest::channelIsFree(int channel) {
    writeFile(at("PROBE.S01"), "");
    int error = errorOf([&] { openRecordFile("PROBE.S01", channel, 1, RecordAccess::Read); });
    closeChannels({channel});
    return error == 0;
}
