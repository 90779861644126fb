/*
 * Opens a floppy image and makes it the session's file system. attachDiskImage settles from the
 * opening's error and problem whether to refuse, and only an accepted image goes on to
 * attachOpened.
 */
#include "app/disk_image.h"

#include "fat/drive_letters.h"
#include "files/error_numbers.h"
#include "files/standard_streams.h"

AttachedImage attachOpened(std::unique_ptr<DiskImage> image, FileSystem& host) {
    AttachedImage attached;
    attached.disk = std::move(image);
    // Goes through attached.disk because the move above has left `image` null.
    attached.drives = joinOtherDrives(*attached.disk, host);
    return attached;
}

bool attachDiskImage(FileSystem& host, const std::string& imagePath, AttachedImage& attached, ImageNamed named) {
    ImageOpening opening = openDiskImage(imagePath, host);
    const SystemError error = opening.error;
    std::string reason;
    // Tested first, so that a missing path gets this wording, which also covers a folder, whatever
    // problem the opening reports.
    if (named == ImageNamed::ByPath && (error == SystemError::NotFound || error == SystemError::NotAFolder)) {
        reason = "no such file or folder";
    } else if (opening.problem == ImageProblem::Unreadable) {
        reason = imageReasonFor(error);
    } else if (named == ImageNamed::ByPath && opening.problem == ImageProblem::NotAFloppy) {
        reason = "not a floppy image";
    }
    // An unrecognised image named by --disk arrives here with no reason and is attached.
    if (!reason.empty()) {
        writeStandard(StandardStream::Errors, "tx2velkara: " + imagePath + ": " + reason + "\n");
        return false;
    }
    attached = attachOpened(std::move(opening.image), host);
    return true;
}
