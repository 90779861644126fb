// The consistency walk made when an image is loaded: the chain of every file
// and folder entry, walked once. A volume that fails it is damaged, and no
// change is made to it, so that nothing another file holds is handed out or
// freed.
#pragma once

#include "fat/fat_volume.h"

// Whether `volume` is damaged: a cluster in two chains (or twice in one), a
// chain through a cluster the FAT marks free or off the disk, a chain shorter
// than its file's size, a folder that holds itself or one above it. Clusters
// that no entry owns, a chain longer than its size needs and a file of size 0
// that has a first cluster are no damage, as after any crash. `.` and `..`,
// long-name entries, the volume label and deleted entries are skipped.
bool isDamagedVolume(const FatVolume& volume);
