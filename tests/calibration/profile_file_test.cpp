// ICC profiles come from calibration folders, dialogs and plug-ins: a FIFO named where a
// profile is expected must be refused at once, with the reason where that opener reports.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "calibration/factory/calibration_factory.h"
#include "calibration/object/calibration_profiles.h"
#include "calibration/object/klt_class.h"
#include "foundation/gamut/icc_profile_slots.h"
#include "tests/support/calibration/calibration_fixture.h"
#include "tests/support/calibration/legacy_folder.h"
#include "tests/support/debug_log_capture.h"
#include "tests/support/fifo_guard.h"
#include "tests/support/file_contents.h"
#include "tests/support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;

// Where an opener expects its profile, and how it opens the FIFO there: it gives back its
// error, or nothing when it keeps the reason to the debug log.
struct ProfileOpener {
  const char* name;
  fs::path (*place)(const fs::path& scratch);
  std::string (*open)(const fs::path& fifo);
};

fs::path InScratch(const fs::path& scratch) { return scratch / "profile.icc"; }

const ProfileOpener kOpeners[] = {
    {"a profile slot", InScratch,
     [](const fs::path& fifo) {
       const gamut::ProfileHandle lab = gamut::CreateEngineLabProfile();
       platform::Result<ProfileSlot> slot = OpenProfileFileSlot(fifo.string(), lab.get());
       EXPECT_FALSE(slot);
       return slot.error();
     }},
    {"a calibration's own profile", InScratch,
     [](const fs::path& fifo) {
       CalibrationProfiles profiles;
       EXPECT_FALSE(profiles.OpenCalibrationProfile(fifo.string(), 0));
       EXPECT_EQ(profiles.calibrationProfile, nullptr);
       return std::string();
     }},
    {"a legacy calibration's photo profile",
     [](const fs::path&) {
       return calibration_test::CalibrationFolder(calibration_test::LegacyFolder::Write({})) / "photomode";
     },
     [](const fs::path&) {
       // The calibration still opens, as one without a profile of its own.
       std::unique_ptr<KLT_CLASS> calibration = OpenCalibration(calibration_test::LegacyFolder::Options{}.name, 4);
       EXPECT_NE(calibration, nullptr) << GetCalibrationError();
       if (calibration) {
         EXPECT_EQ(calibration->profiles.calibrationProfile, nullptr);
       }
       return std::string();
     }},
};

class ProfileFifo : public calibration_test::CalibrationFolderTest {};

TEST_F(ProfileFifo, EveryOpenerRefusesAFifoAtOnceWithTheReason) {
  for (const ProfileOpener& opener : kOpeners) {
    SCOPED_TRACE(opener.name);
    test_support::ScratchFolder scratch;
    const fs::path fifo = test_support::MakeFifo(opener.place(scratch.path()));
    const fs::path console = scratch.path() / "console";
    std::string reported;
    {
      test_support::DebugLogCapture log(console);
      test_support::FifoGuard guard(fifo);
      reported = opener.open(fifo);
      EXPECT_FALSE(guard.stopAndTellIfReleased()) << "the profile was waited for";
    }
    reported += test_support::FileContents(console);
    EXPECT_NE(reported.find(fifo.string() + " is not a regular file"), std::string::npos) << reported;
  }
}

}  // namespace
