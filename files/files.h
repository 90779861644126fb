// What everything that opens, lists or resolves a file is handed: the file
// system in use and the table of numbered channels. The program's entry makes
// one; the page's exported call and the tests make their own.
#pragma once

#include "files/channel_table.h"
#include "files/folder_names.h"
#include "files/system.h"

struct Files {
    FileSystem& system;
    ChannelTable channels;
    // The folder the last listing read (or the batch read for its output),
    // for the other spellings of the names made there.
    FolderNames listed = {};
};
