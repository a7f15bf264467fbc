// The whole reason kept beside a job whose record shows it shortened: written only when
// it was shortened, shown only while the record still shows that reason.
#include "foundation/records/job_reason_file.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string_view>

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

// A writer that knows where the names of its text are shortens them so; the record's text
// is then that reason's shortened form only to one who knows the writer's patterns.
TEST(JobReasonFile, AReasonShortenedKnowingItsNamesIsShownWithItsWritersPatterns) {
  test_support::ScratchFolder data;
  fs::create_directories(data.path() / "Que");
  constexpr std::array<std::string_view, 1> kTexts{"<file> cannot be read: <reason>"};
  const QueueTextTable tables[] = {{"writer", kTexts}};
  const StatusTextPatterns writers[] = {{}, {tables, {}}};
  const std::string reason =
      "Rose garden summer collection 2026 final version.tif cannot be read: the TIFF file is cut short";
  const std::string shown = FitStatusText(reason, writers[1]);
  ASSERT_NE(shown, FitStatusText(reason));

  ASSERT_TRUE(queuefiles::KeepFullReason(data.str(), "65A1B2C30", reason).ok());
  EXPECT_EQ(queuefiles::FullStatusText(data.str(), "65A1B2C30", shown, writers), reason);
  EXPECT_EQ(queuefiles::FullStatusText(data.str(), "65A1B2C30", "Suspended", writers), "Suspended");
}

}  // namespace
