/*
 * Opens the image through the host's file system and turns a failure into one line on standard
 * error and a false result.
 */
#include "app/disk_image.h"

#include "files/error_numbers.h"
#include "files/standard_streams.h"
#include "files/system_disk_image.h"

bool attachDiskImage(FileSystem& host, const std::string& imagePath, std::unique_ptr<FileSystem>& image) {
    const SystemError error = openDiskImage(imagePath, host, image);
    if (error == SystemError::None) return true;
    writeStandard(StandardStream::Errors, "tx2velkara: " + imagePath + ": " + imageReasonFor(error) + "\n");
    return false;
}
