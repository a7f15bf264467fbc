// The spot-colour chart pages as a job of the workstation's queue (an ordinary job in
// normal mode, its layout file in CR LF lines), as the print server reads them, and pages
// given up: nothing left in the queue folder and the operator told why.

#include "app/test_pages/queue_chart_printer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "calibration/factory/calibration_factory.h"
#include "calibration/object/klt_class.h"
#include "calibration/store/calibration_store.h"
#include "caltools/chart_manager/chart_manager.h"
#include "caltools/queue/queue_status.h"
#include "foundation/records/queue_entry.h"
#include "printsrv/composer/colour_patch.h"
#include "printsrv/composer/layout_reader.h"
#include "printsrv/composer/text_object.h"
#include "tests/app/queue_fakes.h"
#include "tests/printsrv/composer_test_support.h"
#include "tests/support/calibration/synthetic_calibration.h"
#include "tests/support/queued_test_pages.h"

namespace chart_manager {
namespace {

namespace fs = std::filesystem;
using calibration_test::SyntheticCalibration;
using queued_pages::JobFiles;
using queued_pages::QueueFolder;

// Queues chart pages through QueueChartPrinter and checks the result as a print job: one queue
// entry, a settings copy derived from the calibration's stored cfg, and a layout file that the
// composer's reader parses back into chips and texts. The fixture builds a four-ink synthetic
// calibration and a two-page chart of 2 x 2 chips. It then wires a temporary queue, a recording
// window layer and the printer together; these members depend on one another, so their declaration
// order matters. The second test runs its failure cases one after another on the same fixture and
// restores the stored settings after each.
constexpr const char* kPrinter = "Test Printer";
constexpr const char* kCalibration = "Silk";
// The job's settings file must equal the stored cfg except at byte 65, which is set to 4, and at
// the four bytes from 60, which are cleared; the too-short case's three bytes reach neither
// offset.
constexpr std::size_t kModeOffset = 65;
constexpr std::size_t kFlagsOffset = 60;

// The settings record as the calibration's folder holds it.
class FolderSettings : public queued_pages::NoDriver {
 public:
  // Supplies the job settings from the calibration folder's cfg. A failed read becomes nullopt,
  // which is how the case with the cfg removed reaches the printer.
  std::optional<std::vector<std::uint8_t>> LoadJobSettings(std::string_view name) override {
    platform::Result<std::vector<std::uint8_t>> record = ReadCalibrationCfg(name);
    if (!record) return std::nullopt;
    return *record;
  }
};

class ChartPrinterJobs : public testing::Test {
 protected:
  void SetUp() override {
    calibration_test::RemoveAllCalibrations();
    // Every test starts from an empty queue, so the job counts and the queue folder listing hold
    // only what the test made.
    ASSERT_TRUE(workstation.OpenEmpty());
    SyntheticCalibration::Options options;
    options.name = kCalibration;
    options.inks = {"Black", "Cyan", "Magenta", "Yellow"};
    options.state = 5;
    options.calibrationPageGrid = 3;
    SyntheticCalibration::Write(options);
    calibration = OpenCalibration(kCalibration, 4);
    // OpenCalibration returns null on failure, and the calibration error text then explains why in
    // the assertion message.
    ASSERT_NE(calibration, nullptr) << GetCalibrationError();
    manager = std::make_unique<ChartManager>(*calibration);
    // Two pages of 2 x 2 chips, the page channel C.
    ASSERT_FALSE(manager->NewChart("Greens"));
    ASSERT_FALSE(manager->SetRange(Axis::kX, RangeField::kSteps, 2));
    ASSERT_FALSE(manager->SetRange(Axis::kY, RangeField::kSteps, 2));
    ASSERT_FALSE(manager->ChooseChannel(Axis::kPage, 2));
    ASSERT_FALSE(manager->SetRange(Axis::kPage, RangeField::kSteps, 2));
  }
  void TearDown() override {
    // The manager was built on the calibration, so it is destroyed before the calibration is
    // closed.
    manager.reset();
    CloseCalibration(std::move(calibration));
    calibration_test::RemoveAllCalibrations();
  }

  std::vector<QueueEntry> Jobs() const { return workstation.Jobs(); }
  static std::vector<std::uint8_t> StoredSettings() {
    return calibration_test::ReadBytes(calibration_test::CalibrationFolder(kCalibration) / "cfg");
  }

  // Declaration order is construction order: windows takes errors, jobs takes the queue and
  // windows, and printer takes settings, jobs and windows, so each of these must stay below what
  // it uses.
  queued_pages::TemporaryQueue workstation{kPrinter};
  FolderSettings settings;
  std::vector<std::string> errors;
  queued_pages::RecordingWindows windows{errors};
  test_pages::PageJobs jobs{workstation.queue, windows};
  QueueChartPrinter printer{settings, jobs, windows, 1000};
  std::unique_ptr<KLT_CLASS> calibration;
  std::unique_ptr<ChartManager> manager;
};

TEST_F(ChartPrinterJobs, PagesAreOneOrdinaryJobInNormalModeThatThePrintServerReads) {
  ASSERT_TRUE(manager->PrintChartPages(printer, 0, 1));
  EXPECT_EQ(errors, std::vector<std::string>{});
  const std::vector<QueueEntry> queued = Jobs();
  ASSERT_EQ(queued.size(), 1u);
  const QueueEntry& job = queued.front();
  EXPECT_EQ(job.description, kChartJobDescription);
  EXPECT_FALSE(job.jobName.starts_with('!')) << job.jobName;
  // The starter records each printer it was asked to start; exactly one start is expected, for the
  // test printer.
  EXPECT_EQ(workstation.starter.started, std::vector<std::string>{kPrinter});

  std::vector<std::uint8_t> expected = StoredSettings();
  expected[kModeOffset] = 4;
  for (std::size_t b = 0; b < 4; ++b) expected[kFlagsOffset + b] = 0;
  EXPECT_EQ(calibration_test::ReadBytes(QueueFolder() / (job.jobName + ".cfg")), expected);

  const fs::path ldf = QueueFolder() / (job.jobName + ".ldf");
  const std::vector<std::uint8_t> bytes = calibration_test::ReadBytes(ldf);
  const std::string text(bytes.begin(), bytes.end());
  // Each newline must follow a carriage return; the ends_with check also makes sure the text is
  // not empty before the loop looks one byte back.
  ASSERT_TRUE(text.ends_with("\r\n"));
  for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1))
    ASSERT_EQ(text[at - 1], '\r') << "line ending at byte " << at;

  // One dot a millimetre: the chips where the pages put them, with every channel's amount.
  composer_test::FakeCalibration reader(calibration->channelCount);
  composer::LayoutReadOptions options;
  options.xResolution = options.yResolution = 25.4;
  options.context.calibration = &reader;
  options.context.bytesPerPixel = calibration->channelCount;
  platform::Result<composer::LayoutPage> page = composer::ReadLayoutPage(ldf.string(), options);
  ASSERT_TRUE(page) << page.error();
  struct Chip {
    int x, y, width, height;
    std::vector<int> inks;
  };
  std::vector<Chip> chips;
  int texts = 0;
  // Every object must be either a colour patch or a text object; any other kind fails the test.
  for (const auto& object : page->objects) {
    if (const auto* patch = dynamic_cast<const D_LayoutObj_COLOR*>(object.get())) {
      std::vector<int> inks;
      for (int c = 0; c < calibration->channelCount; ++c) inks.push_back(patch->colour()[c]);
      chips.push_back({patch->x, patch->y, patch->w, patch->h, inks});
    } else {
      ASSERT_NE(dynamic_cast<const D_LayoutObj_TEXT*>(object.get()), nullptr);
      ++texts;
    }
  }
  // Chips are listed with x varying fastest. Each is 30 x 15 with a 1 mm gap (31 - 30, and 33 - 17
  // - 15). The first ink follows x (0, then 255) and the second follows y. The third is 0 on the
  // first page and 255 on the second, whose chips start at x 65.
  const std::vector<Chip> expectedChips = {
      {0, 17, 30, 15, {0, 0, 0, 0}},    {31, 17, 30, 15, {255, 0, 0, 0}},
      {0, 33, 30, 15, {0, 255, 0, 0}},  {31, 33, 30, 15, {255, 255, 0, 0}},
      {65, 17, 30, 15, {0, 0, 255, 0}}, {96, 17, 30, 15, {255, 0, 255, 0}},
      {65, 33, 30, 15, {0, 255, 255, 0}}, {96, 33, 30, 15, {255, 255, 255, 0}},
  };
  ASSERT_EQ(chips.size(), expectedChips.size());
  for (std::size_t i = 0; i < chips.size(); ++i) {
    EXPECT_EQ(chips[i].x, expectedChips[i].x) << i;
    EXPECT_EQ(chips[i].y, expectedChips[i].y) << i;
    EXPECT_EQ(chips[i].width, expectedChips[i].width) << i;
    EXPECT_EQ(chips[i].height, expectedChips[i].height) << i;
    EXPECT_EQ(chips[i].inks, expectedChips[i].inks) << i;
  }
  EXPECT_EQ(texts, 1 + 2 + 8);  // the title, the page titles and the chip codes
}

TEST_F(ChartPrinterJobs, PagesGivenUpLeaveNothingInTheQueueFolderAndAreReported) {
  struct Case {
    std::string what;
    std::function<void()> arrange;
  };
  const std::vector<std::uint8_t> stored = StoredSettings();
  // Each arrange step breaks one precondition: a queue already holding CQueStatus::kFullQueue
  // entries, a missing cfg, or a cfg of only three bytes.
  const std::vector<Case> cases = {
      {"the queue is full",
       [this] {
         queue_fakes::WriteQueueFile(workstation.queue.queuePath(), std::vector<QueueEntry>(CQueStatus::kFullQueue));
       }},
      {"the calibration has no settings",
       [] { fs::remove(calibration_test::CalibrationFolder(kCalibration) / "cfg"); }},
      {"the settings are too short for a job",
       [] { calibration_test::WriteBytes(calibration_test::CalibrationFolder(kCalibration) / "cfg", {1, 2, 3}); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Reopening the queue empty undoes the full-queue case before the next case runs.
    ASSERT_TRUE(workstation.OpenEmpty());
    errors.clear();
    c.arrange();
    const std::size_t before = Jobs().size();
    EXPECT_FALSE(manager->PrintChartPages(printer, 0, 1));
    // A given-up print must leave the queue entries unchanged, leave no job files behind, and give
    // the operator exactly one message.
    EXPECT_EQ(Jobs().size(), before);
    EXPECT_EQ(JobFiles(), std::vector<std::string>{});
    EXPECT_EQ(errors.size(), 1u);
    // Restores the stored cfg so the next case, and TearDown, start from valid settings.
    calibration_test::WriteBytes(calibration_test::CalibrationFolder(kCalibration) / "cfg", stored);
  }
}

}  // namespace
}  // namespace chart_manager
