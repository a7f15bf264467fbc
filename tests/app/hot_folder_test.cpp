#include "app/hotfolder/hot_folder.h"

#include <dirent.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <mutex>
#include <optional>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "app/hotfolder/settled_files.h"
#include "tests/support/file_contents.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/wait_for.h"

namespace {

namespace fs = std::filesystem;
using test_support::ScratchFolder;
using test_support::WaitFor;

TEST(HotFolderNameTest, SplitsAtSeparatorsKeepingInnerEmptyParts) {
  using Parts = std::vector<std::string>;
  EXPECT_EQ(SplitText("a_b_c", '_'), (Parts{"a", "b", "c"}));
  EXPECT_EQ(SplitText("a__c", '_'), (Parts{"a", "", "c"}));
  EXPECT_EQ(SplitText("a_b_", '_'), (Parts{"a", "b"}));
  EXPECT_EQ(SplitText("_a", '_'), (Parts{"", "a"}));
  EXPECT_EQ(SplitText("", '_'), Parts{});
}

TEST(HotFolderNameTest, ReplacesGoingOnAfterTheInsertedText) {
  EXPECT_EQ(ReplaceAll("aXa", "a", "aa"), "aaXaa");
  EXPECT_EQ(ReplaceAll("x.tif.tif", ".tif", ""), "x");
  EXPECT_EQ(ReplaceAll("abc", "", "z"), "abc");
}

TEST(HotFolderNameTest, ReadsSizeAndRepeatOrRefusesTheName) {
  using Size = HotFolderPrintSize;
  const struct {
    const char* name;
    std::optional<Size> size;
  } cases[] = {
      {"1700000000000123-design_500_400_0_0.tif", Size{500, 400, 0, 0}},
      {"1-flower_500_400_1000_800.tif", Size{500, 400, 1000, 800}},
      {"1-d_12.5_7.25_0_0.tif", Size{12.5, 7.25, 0, 0}},
      // Upper case keeps its suffix, whose leading number still reads.
      {"1-d_500_400_0_7.TIF", Size{500, 400, 0, 7}},
      // A part without a leading number reads 0; a sign is no number.
      {"1-d__x10_-5_3mm.tif", Size{0, 0, 0, 3}},
      {"1-d_500_400_0_0_", Size{500, 400, 0, 0}},
      {"1-d_100000_1_0_0.tif", Size{100000, 1, 0, 0}},
      {"1-my_design_500_400_0_0.tif", std::nullopt},
      {"1-d_500_400_0.tif", std::nullopt},
      {"1-d_100001_1_0_0.tif", std::nullopt},
      {"1-d_100000000000000000000_1_0_0.tif", std::nullopt},
      {"1-d_1e999_1_0_0.tif", Size{1, 1, 0, 0}},
      {"1-d\nCOLOR:_1_2_0_0.tif", std::nullopt},
      {"1-d\r_1_2_0_0.tif", std::nullopt},
      {"1-d\x7f_1_2_0_0.tif", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseHotFolderName(c.name), c.size) << c.name;
}

TEST(HotFolderNameTest, TakenAndRefusedFilesLieBesideTheFolder) {
  EXPECT_EQ(TakenFilesFolder("/d/QueImages"), "/d/QueImagesTemp");
  EXPECT_EQ(TakenFilesFolder("/d/QueImages/"), "/d/QueImagesTemp");
  EXPECT_EQ(RefusedFilesFolder("/d/QueImages/"), "/d/QueImagesRefused");
}

TEST(HotFolderNameTest, StampIsMillisecondsThenFourDigits) {
  UniqueStamp stamp;
  const std::string first = stamp.Next();
  EXPECT_THAT(first, testing::MatchesRegex("[0-9]{17}"));
  const long long milliseconds = std::stoll(first.substr(0, first.size() - 4));
  const long long now = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
  EXPECT_LE(milliseconds, now);
  EXPECT_GT(milliseconds, now - 60000);
  EXPECT_GE(std::stoi(first.substr(first.size() - 4)), 1000);
}

// Looks at the folder one after the other, as the watcher makes them between its pauses:
// what each look listed and which file it lets the watcher take.
TEST(SettledFilesTest, TakesAFileOnlyOnceItStayedTheSameBetweenTwoLooks) {
  struct Look {
    std::vector<HotFolderFile> listing;
    std::optional<std::string> taken;
  };
  const HotFolderFile small{"a_1_2_3_4.tif", 4096, 1'000};
  const HotFolderFile grown{"a_1_2_3_4.tif", 8192, 1'000};  // a clock too coarse to move
  const HotFolderFile touched{"a_1_2_3_4.tif", 8192, 2'000};
  const HotFolderFile other{"b_1_2_3_4.tif", 10, 5'000};
  struct Case {
    const char* what;
    std::vector<Look> looks;
  };
  const Case cases[] = {
      {"unchanged", {{{small}, {}}, {{small}, "a_1_2_3_4.tif"}}},
      {"grown between looks", {{{small}, {}}, {{grown}, {}}, {{grown}, "a_1_2_3_4.tif"}}},
      {"written again at the same size", {{{grown}, {}}, {{touched}, {}}, {{touched}, "a_1_2_3_4.tif"}}},
      {"a growing file holds no other back", {{{small, other}, {}}, {{grown, other}, "b_1_2_3_4.tif"}}},
      {"the first whole file in listing order", {{{other, small}, {}}, {{other, small}, "b_1_2_3_4.tif"}}},
      {"gone and back is new", {{{small}, {}}, {{}, {}}, {{small}, {}}, {{small}, "a_1_2_3_4.tif"}}},
  };
  for (const Case& c : cases) {
    SettledFiles settled;
    for (std::size_t i = 0; i < c.looks.size(); ++i)
      EXPECT_EQ(settled.Look(c.looks[i].listing), c.looks[i].taken) << c.what << ", look " << i + 1;
  }
}

// The user-interface side: the test's own thread runs what the watcher posts, when the
// test pumps, and records what it was asked.
class RecordingHost : public HotFolderHost {
 public:
  struct Print {
    std::string path;
    HotFolderPrintSize size;
  };

  void postToUserInterface(std::function<void()> work) override {
    std::lock_guard lock(mutex_);
    posted_.push_back(std::move(work));
  }
  void printImage(const std::string& path, const HotFolderPrintSize& size) override {
    // The picture is where the queued job will look for it while it prints.
    EXPECT_TRUE(fs::is_regular_file(path)) << path;
    prints.push_back({path, size});
    // What the Print's own dialogs may do while the watcher waits for it.
    if (duringPrint) std::exchange(duringPrint, nullptr)();
  }
  void showMisnamedImage(std::string_view text) override { messages.emplace_back(text); }
  void watcherFailed(std::string_view text) override { failures.emplace_back(text); }

  std::size_t postedCount() {
    std::lock_guard lock(mutex_);
    return posted_.size();
  }
  // Runs the posted work until the condition holds.
  bool PumpUntil(const std::function<bool()>& done) {
    return WaitFor([&] {
      for (;;) {
        std::function<void()> work;
        {
          std::lock_guard lock(mutex_);
          if (posted_.empty()) break;
          work = std::move(posted_.front());
          posted_.pop_front();
        }
        work();
      }
      return done();
    });
  }

  std::function<void()> duringPrint;
  std::vector<Print> prints;
  std::vector<std::string> messages;
  std::vector<std::string> failures;

 private:
  std::mutex mutex_;
  std::deque<std::function<void()>> posted_;
};

class HotFolderTest : public testing::Test {
 protected:
  HotFolderTest()
      : hot_(data_.makeFolder("QueImages")),
        taken_(data_.path() / "QueImagesTemp"),
        refused_(data_.path() / "QueImagesRefused") {}

  void Drop(const std::string& name, const fs::path& folder = {}) {
    data_.writeFile(((folder.empty() ? fs::path("QueImages") : folder) / name).string(), "II*\0");
  }
  std::vector<std::string> Names(const fs::path& folder) const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  void Start() { ASSERT_TRUE(folder_.Start(hot_.string()).ok()); }

  ScratchFolder data_;
  fs::path hot_;
  fs::path taken_;
  fs::path refused_;
  RecordingHost host_;
  HotFolder folder_{host_};
};

TEST_F(HotFolderTest, DroppedFileIsTakenAndPrintedAtItsSize) {
  Start();
  Drop("design_500_400_0_0.tif");
  ASSERT_TRUE(host_.PumpUntil([&] { return host_.prints.size() == 1; }));
  const RecordingHost::Print& print = host_.prints[0];
  EXPECT_EQ(print.size, (HotFolderPrintSize{500, 400, 0, 0}));
  EXPECT_EQ(fs::path(print.path).parent_path(), taken_);
  EXPECT_THAT(fs::path(print.path).filename().string(), testing::MatchesRegex("[0-9]{17}-design_500_400_0_0\\.tif"));
  EXPECT_TRUE(fs::is_empty(hot_));
  EXPECT_TRUE(host_.messages.empty());
  folder_.Stop();
  EXPECT_FALSE(folder_.running());
}

TEST_F(HotFolderTest, FilesWaitingAtStartPrintOneAfterTheOtherInListingOrder) {
  for (const char* name : {"b_1_1_0_0.tif", "a_2_2_0_0.tif", "c_3_3_0_0.tif"}) Drop(name);
  std::vector<std::string> listed;
  DIR* dir = ::opendir(hot_.c_str());
  while (const dirent* entry = ::readdir(dir))
    if (entry->d_name[0] != '.') listed.emplace_back(entry->d_name);
  ::closedir(dir);

  Start();
  ASSERT_TRUE(host_.PumpUntil([&] { return host_.prints.size() == 3; }));
  for (std::size_t i = 0; i < listed.size(); ++i)
    EXPECT_THAT(host_.prints[i].path, testing::EndsWith("-" + listed[i])) << i;
}

// A picture is often the only copy the operator has: a name that asks for no print moves
// the picture aside, where it can be renamed and dropped in again, and never touches the
// pictures queued jobs still need.
TEST_F(HotFolderTest, MisnamedFileIsKeptAsideAndLaterFilesStillPrint) {
  // The picture of a job that still waits in the queue.
  data_.writeFile("QueImagesTemp/17000000000001234-queued_10_10_0_0.tif", "II*\0");
  Start();
  data_.writeFile("QueImages/my_design_500_400_0_0.tif", "the only copy");
  ASSERT_TRUE(host_.PumpUntil([&] { return host_.messages.size() == 1; }));
  EXPECT_EQ(host_.messages[0],
            "Check image name 'my_design_500_400_0_0.tif', please!\n"
            "The right convention is 'filename_widthx_widthy_repeatx_repeaty.tif'\n"
            "It was not printed and is kept as '" +
                (refused_ / "my_design_500_400_0_0.tif").string() + "'.");
  EXPECT_EQ(test_support::FileContents(refused_ / "my_design_500_400_0_0.tif"), "the only copy");
  EXPECT_EQ(Names(taken_), std::vector<std::string>{"17000000000001234-queued_10_10_0_0.tif"});
  EXPECT_TRUE(fs::is_empty(hot_));
  EXPECT_TRUE(host_.prints.empty());

  // The same name again keeps both pictures.
  data_.writeFile("QueImages/my_design_500_400_0_0.tif", "second copy");
  ASSERT_TRUE(host_.PumpUntil([&] { return host_.messages.size() == 2; }));
  const std::vector<std::string> kept = Names(refused_);
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_THAT(kept[0], testing::MatchesRegex("[0-9]{17}-my_design_500_400_0_0\\.tif"));
  EXPECT_EQ(test_support::FileContents(refused_ / kept[0]), "second copy");
  EXPECT_EQ(test_support::FileContents(refused_ / "my_design_500_400_0_0.tif"), "the only copy");
  EXPECT_THAT(host_.messages[1], testing::EndsWith("is kept as '" + (refused_ / kept[0]).string() + "'."));

  // Renamed by the operator and dropped in again, it prints.
  fs::rename(refused_ / "my_design_500_400_0_0.tif", hot_ / "mydesign_500_400_0_0.tif");
  ASSERT_TRUE(host_.PumpUntil([&] { return host_.prints.size() == 1; }));
  EXPECT_EQ(host_.prints[0].size, (HotFolderPrintSize{500, 400, 0, 0}));
  EXPECT_EQ(Names(taken_).size(), 2u);
}

// Which dropped names print and which are refused: the first part, the name, holds no '_',
// so a name with one more part is refused rather than guessed at.
TEST_F(HotFolderTest, EachDroppedNameIsPrintedOrKeptAside) {
  const struct {
    const char* name;
    bool prints;
  } cases[] = {
      {"roses_500_700_0_0.tif", true},
      {"tiles_500_700_250_350.TIF", true},
      {"my_roses_500_700_0_0.tif", false},
      {"roses_500_700_0_0_0.tif", false},
      {"roses_500_700.tif", false},
      {"roses.tif", false},
      {"roses_100001_700_0_0.tif", false},
  };
  Start();
  std::vector<std::string> printed;
  std::vector<std::string> refused;
  for (const auto& c : cases) {
    Drop(c.name);
    (c.prints ? printed : refused).push_back(c.name);
    const std::size_t handled = printed.size() + refused.size();
    ASSERT_TRUE(host_.PumpUntil([&] { return host_.prints.size() + host_.messages.size() == handled; })) << c.name;
    EXPECT_EQ(host_.prints.size(), printed.size()) << c.name;
  }
  EXPECT_TRUE(fs::is_empty(hot_));
  std::sort(refused.begin(), refused.end());
  EXPECT_EQ(Names(refused_), refused);
  EXPECT_EQ(Names(taken_).size(), printed.size());
}

// Where nothing can be kept aside the picture stays where it was dropped, and the operator
// learns why; the watcher goes on with the other files.
TEST_F(HotFolderTest, MisnamedFileThatCannotBeMovedAsideStaysInTheHotFolder) {
  data_.writeFile("QueImagesRefused", "a file where the folder would be");
  Start();
  Drop("my_design_500_400_0_0.tif");
  ASSERT_TRUE(host_.PumpUntil([&] { return !host_.messages.empty(); }));
  EXPECT_THAT(host_.messages[0], testing::StartsWith("Check image name 'my_design_500_400_0_0.tif', please!\n"));
  EXPECT_THAT(host_.messages[0], testing::HasSubstr("\nIt was not printed and stays in the hot folder: cannot move "));
  EXPECT_TRUE(fs::exists(hot_ / "my_design_500_400_0_0.tif"));

  Drop("next_20_30_0_0.tif");
  ASSERT_TRUE(host_.PumpUntil([&] { return host_.prints.size() == 1; }));
  EXPECT_TRUE(fs::exists(hot_ / "my_design_500_400_0_0.tif"));
}

TEST_F(HotFolderTest, NamesALayoutCannotHoldAreMisnamedAndTouchNothingElse) {
  data_.writeFile("QueImagesTemp/17000000000001234-queued_10_10_0_0.tif", "II*\0");
  Start();
  Drop("huge_100000000000000000000_1_0_0.tif");
  Drop("bad\nCOLOR:_1_2_0_0.tif");
  ASSERT_TRUE(host_.PumpUntil([&] { return host_.messages.size() == 2; }));
  EXPECT_TRUE(host_.prints.empty());
  EXPECT_TRUE(fs::is_empty(hot_));
  EXPECT_EQ(Names(taken_), std::vector<std::string>{"17000000000001234-queued_10_10_0_0.tif"});
  EXPECT_EQ(Names(refused_).size(), 2u);
}

TEST_F(HotFolderTest, ShellCharactersAndLeadingDashPrintLikeAnyName) {
  Start();
  const std::vector<std::string> names = {"-rf $(touch x);'`|&_10_20_0_0.tif", "--help_30_40_5_6.tif"};
  for (const std::string& name : names) Drop(name);
  ASSERT_TRUE(host_.PumpUntil([&] { return host_.prints.size() == 2; }));
  std::vector<std::string> printed;
  for (const auto& print : host_.prints) {
    const std::string taken = fs::path(print.path).filename().string();
    printed.push_back(taken.substr(taken.find('-') + 1));
  }
  EXPECT_THAT(printed, testing::UnorderedElementsAreArray(names));
  EXPECT_FALSE(fs::exists(data_.path() / "x"));
}

TEST_F(HotFolderTest, SubFoldersAndHiddenFilesAreLeftAlone) {
  data_.makeFolder("QueImages/sub");
  Start();
  Drop("inner_1_1_0_0.tif", "QueImages/sub");
  Drop(".partial_1_1_0_0.tif");
  Drop("outer_2_2_0_0.tif");
  ASSERT_TRUE(host_.PumpUntil([&] { return host_.prints.size() == 1; }));
  EXPECT_THAT(host_.prints[0].path, testing::EndsWith("-outer_2_2_0_0.tif"));
  EXPECT_EQ(Names(hot_), (std::vector<std::string>{".partial_1_1_0_0.tif", "sub"}));
  EXPECT_EQ(Names(hot_ / "sub"), std::vector<std::string>{"inner_1_1_0_0.tif"});
}

TEST_F(HotFolderTest, StopWhileAFileIsInHandPrintsItAndEnds) {
  Start();
  Drop("design_500_400_0_0.tif");
  // The watcher has moved the file and waits for the user-interface side, which the test
  // does not pump: the stop runs that work itself.
  ASSERT_TRUE(WaitFor([&] { return host_.postedCount() == 1; }));
  folder_.Stop();
  EXPECT_FALSE(folder_.running());
  ASSERT_EQ(host_.prints.size(), 1u);
  EXPECT_EQ(host_.prints[0].size, (HotFolderPrintSize{500, 400, 0, 0}));

  // A new start watches again.
  Start();
  Drop("again_1_2_3_4.tif");
  ASSERT_TRUE(host_.PumpUntil([&] { return host_.prints.size() == 2; }));
}

// The operator leaves the mode and enters it again while a file's Print still has a dialog
// open: the watcher of that file cannot end before the dialog does, and the new start must
// still watch once it has.
TEST_F(HotFolderTest, StopAndStartFromInsideAFilesPrintWatchesAgain) {
  Start();
  bool startedAgain = false;
  host_.duringPrint = [&] {
    folder_.Stop();
    EXPECT_FALSE(folder_.running());
    startedAgain = folder_.Start(hot_.string()).ok();
    EXPECT_TRUE(folder_.running());
  };
  Drop("first_1_2_0_0.tif");
  ASSERT_TRUE(host_.PumpUntil([&] { return host_.prints.size() == 1; }));
  ASSERT_TRUE(startedAgain);

  Drop("second_3_4_0_0.tif");
  ASSERT_TRUE(host_.PumpUntil([&] { return host_.prints.size() == 2; }));
  EXPECT_THAT(host_.prints[1].path, testing::EndsWith("-second_3_4_0_0.tif"));
  folder_.Stop();
  EXPECT_FALSE(folder_.running());
}

// A stop from inside a file's work only asks the watcher to end; a stop afterwards, from
// outside, waits for it, also when a start in between left a new watcher waiting for the old.
TEST_F(HotFolderTest, StopFromInsideAFilesPrintIsFinishedByTheNextStop) {
  for (const bool startInBetween : {false, true}) {
    SCOPED_TRACE(startInBetween ? "started in between" : "stopped only");
    Start();
    host_.duringPrint = [&] {
      folder_.Stop();
      if (startInBetween) {
        EXPECT_TRUE(folder_.Start(hot_.string()).ok());
      }
    };
    const std::size_t posted = host_.postedCount() + 1;
    const std::size_t printed = host_.prints.size() + 1;
    Drop("file_1_2_0_0.tif");
    // Not pumped: the stop runs the print's work, and the stop and start inside it.
    ASSERT_TRUE(WaitFor([&] { return host_.postedCount() == posted; }));
    folder_.Stop();
    EXPECT_EQ(host_.prints.size(), printed);
    EXPECT_FALSE(folder_.running());
  }
}

TEST_F(HotFolderTest, StartRefusesAMissingFolder) {
  const std::string missing = (data_.path() / "Missing").string();
  const platform::Status started = folder_.Start(missing);
  ASSERT_FALSE(started.ok());
  EXPECT_EQ(started.error(), "Directory '" + missing + "' not exist! Please, create it before.");
  EXPECT_FALSE(folder_.running());
}

TEST_F(HotFolderTest, FolderRemovedWhileWatchedStopsTheWatcherAndTellsTheOperator) {
  Start();
  fs::remove_all(hot_);
  ASSERT_TRUE(host_.PumpUntil([&] { return host_.failures.size() == 1; }));
  EXPECT_THAT(host_.failures[0], testing::HasSubstr("can no longer be watched"));
  folder_.Stop();
  EXPECT_FALSE(folder_.running());
}

}  // namespace
