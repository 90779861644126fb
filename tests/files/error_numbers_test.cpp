// The one turn from a result of the file seam into a numbered error and what
// it is about: the medium's own failures and a save are said of the medium
// (a floppy image's file as given), every other failure of the file named.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "files/error_numbers.h"
#include "support/memory_file_system.h"

namespace {

class NamedMedium : public MemoryFileSystem {
public:
    std::string mediumName() const override { return "in/disk.img"; }
};

}  // namespace

TEST(FailureOf, TheMediumsOwnFailuresAndSavesNameTheMediumAndTheRestTheFile) {
    struct Case {
        SystemError error;
        SystemStep step;
        int number;
        std::string onMedium;  // what a failure on a named medium is about
    };
    using E = SystemError;
    using S = SystemStep;
    const std::string image = "in/disk.img";
    const std::vector<Case> cases{
        {E::UnknownMedium, S::RecordOpening, 72, image},
        {E::UnknownMedium, S::Listing, 72, image},
        {E::ReadOnly, S::OutputOpening, 70, image},
        {E::ReadOnly, S::RecordOpening, 70, image},
        {E::AccessDenied, S::OutputOpening, 75, "VOICE.O01"},
        {E::NoSpace, S::WritingOut, 61, "VOICE.O01"},
        {E::DeviceFault, S::Reading, 57, "VOICE.O01"},
        {E::NotFound, S::RecordOpening, 76, "VOICE.O01"},
        {E::NoSpace, S::SavingImage, 61, image},
        {E::TooLarge, S::SavingImage, 61, image},
        {E::ReadOnly, S::SavingImage, 70, image},
        {E::Locked, S::SavingImage, 70, image},
        {E::AccessDenied, S::SavingImage, 70, image},
        {E::DeviceFault, S::SavingImage, 57, image},
        {E::NotFound, S::SavingImage, 57, image},
        {E::Changed, S::SavingImage, 70, image + " changed on disk"},
    };
    const NamedMedium medium;
    const MemoryFileSystem platform;
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.error) * 10 + static_cast<int>(c.step));
        const NumberedError onMedium = failureOf(medium, c.error, c.step, "VOICE.O01");
        EXPECT_EQ(static_cast<int>(onMedium.number), c.number);
        EXPECT_EQ(onMedium.about, c.onMedium);
        // The platform's file systems have no medium to name.
        const NumberedError onPlatform = failureOf(platform, c.error, c.step, "VOICE.O01");
        EXPECT_EQ(static_cast<int>(onPlatform.number), c.number);
        EXPECT_EQ(onPlatform.about, "VOICE.O01");
    }
}
