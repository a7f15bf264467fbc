// The whole reason kept beside a job whose record shows it shortened: written only when
// it was shortened, shown only while the record still shows that reason.
#include "foundation/records/job_reason_file.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "foundation/records/status_text_fit.h"
#include "tests/support/file_contents.h"
#include "tests/support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;

const std::string kLongReason =
    "Flowers_of_the_summer_garden_collection1.psd cannot be read: Flowers_of_the_summer_garden_collection1.colorways "
    "line 6: the design has no channel \"Spot Red\"";

TEST(JobReasonFile, KeptWhileTheRecordShowsTheReasonShortened) {
  test_support::ScratchFolder data;
  fs::create_directories(data.path() / "Que");
  const fs::path file = data.path() / "Que" / "65A1B2C30.reason";
  const std::string shown = FitStatusText(kLongReason);

  ASSERT_TRUE(queuefiles::KeepFullReason(data.str(), "65A1B2C30", kLongReason).ok());
  EXPECT_EQ(test_support::FileContents(file), kLongReason);
  EXPECT_EQ(queuefiles::FullStatusText(data.str(), "65A1B2C30", shown), kLongReason);
  // A record that shows something else since (resumed, printing) shows its own text.
  EXPECT_EQ(queuefiles::FullStatusText(data.str(), "65A1B2C30", "Printing..."), "Printing...");

  // A later stop with a reason that fits leaves no reason of the earlier one.
  ASSERT_TRUE(queuefiles::KeepFullReason(data.str(), "65A1B2C30", "Printer not found").ok());
  EXPECT_FALSE(fs::exists(file));
  EXPECT_EQ(queuefiles::FullStatusText(data.str(), "65A1B2C30", "Printer not found"), "Printer not found");
  EXPECT_TRUE(queuefiles::RemoveFullReason(data.str(), "65A1B2C30").ok());

  // A job name that is no single file name names no file.
  EXPECT_FALSE(queuefiles::KeepFullReason(data.str(), "../65A1B2C30", kLongReason).ok());
  EXPECT_FALSE(fs::exists(data.path() / "65A1B2C30.reason"));
  EXPECT_EQ(queuefiles::FullStatusText(data.str(), "../65A1B2C30", shown), shown);
}

}  // namespace
