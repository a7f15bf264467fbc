// The calibration wizard's pages as jobs of the workstation's queue: the calibration pages
// and the density test are internal jobs, the evaluation test an ordinary one in normal
// mode; a page given up leaves nothing in the queue folder and the operator is told why.

#include "caltools/wizard/queue_wizard_printer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <utility>

#include "app/queue/queue_status.h"
#include "calibration/factory/calibration_factory.h"
#include "calibration/store/calibration_store.h"
#include "caltools/wizard/wizard_pages.h"
#include "foundation/records/queue_entry.h"
#include "foundation/system/system_folders.h"
#include "tests/app/queue_fakes.h"
#include "tests/support/calibration/synthetic_calibration.h"
#include "tests/support/recording_dialog_services.h"

namespace caltools {
namespace {

namespace fs = std::filesystem;
using calibration_test::SyntheticCalibration;

constexpr const char* kPrinter = "Test Printer";
constexpr const char* kCalibration = "Silk";
constexpr int kPageWidth = 1000;
constexpr std::size_t kModeOffset = 65;
constexpr std::size_t kFlagsOffset = 60;

// The wizard names its calibration, so the test pages ask nothing of the driver.
class NoDriver : public test_pages::TestPagePrinter {
 public:
  std::optional<std::vector<std::uint8_t>> LoadJobSettings(std::string_view) override { return std::nullopt; }
  std::optional<std::vector<std::uint8_t>> NewSettingsRecord(bool) override { return std::nullopt; }
  std::optional<std::string> PrintingModeText(std::span<const std::uint8_t>) const override { return std::nullopt; }
  const KLT_CLASS* CurrentCalibration() const override { return nullptr; }
  std::string CurrentCalibrationName() const override { return {}; }
};

class RecordingWindows : public test_pages::TestPagesHost {
 public:
  std::vector<std::string> errors;
  void showError(std::string_view text) override { errors.emplace_back(text); }
  bool askYesNo(std::string_view) override { return true; }
  bool RunTransparencyDialog(KLT_CLASS&) override { return true; }
  std::optional<test_pages::ColourPageChoice> RunColourCalibrationDialog() override { return std::nullopt; }
};

class WizardPrinterJobs : public testing::Test {
 protected:
  void SetUp() override {
    calibration_test::RemoveAllCalibrations();
    fs::remove_all(QueFolder());
    queueHost.printer = kPrinter;
    ASSERT_TRUE(queue.OpenQueue());
    SyntheticCalibration::Options options;
    options.name = kCalibration;
    options.version = 700;
    options.inks = {"Black", "Cyan", "Magenta", "Yellow"};
    options.state = 2;
    SyntheticCalibration::Write(options);
    calibration = OpenCalibration(kCalibration, 4);
    ASSERT_NE(calibration, nullptr) << GetCalibrationError();
    wizard = std::make_unique<CalibrationWizard>(*calibration, kPageWidth);
    wizard->Open();
  }
  void TearDown() override {
    wizard.reset();
    CloseCalibration(std::move(calibration));
    calibration_test::RemoveAllCalibrations();
  }

  static fs::path QueFolder() { return fs::path(GetMakerFolder()) / "Que"; }
  std::vector<QueueEntry> Jobs() const { return queue_fakes::ReadQueueFile(queue.queuePath()); }
  static std::vector<std::string> QueueFolderFiles() {
    std::vector<std::string> files;
    for (const fs::directory_entry& entry : fs::directory_iterator(QueFolder()))
      if (entry.path().extension() != ".que") files.push_back(entry.path().filename().string());
    return files;
  }
  static std::vector<std::uint8_t> StoredSettings() {
    return calibration_test::ReadBytes(calibration_test::CalibrationFolder(kCalibration) / "cfg");
  }

  static test_pages::TestPages::Options PageOptions() {
    test_pages::TestPages::Options options;
    options.pageWidth = [] { return double{kPageWidth}; };
    return options;
  }

  queue_fakes::FakeHost queueHost;
  queue_fakes::FakeStarter starter;
  CQueStatus queue{queueHost, CQueStatus::Options{.startServer = starter.starter()}};
  NoDriver driver;
  RecordingWindows windows;
  test_pages::TestPages pages{queue, driver, windows, PageOptions()};
  QueueWizardPrinter printer{pages};
  RecordingDialogServices services;
  std::unique_ptr<KLT_CLASS> calibration;
  std::unique_ptr<CalibrationWizard> wizard;
};

using PrintPage = std::function<bool(CalibrationWizard&, WizardPrinter&, DialogServices&)>;

bool PrintStandardPage(CalibrationWizard& wizard, WizardPrinter& printer, DialogServices&) {
  wizard.i1Shape = false;
  return PrintWizardCalibrationPage(wizard, printer, "Sun Dec 13 14:35:34 2026");
}
bool PrintI1Page(CalibrationWizard& wizard, WizardPrinter& printer, DialogServices&) {
  wizard.i1Shape = true;
  return PrintWizardCalibrationPage(wizard, printer, "");
}
bool PrintDensityTest(CalibrationWizard& wizard, WizardPrinter& printer, DialogServices&) {
  PrintWizardDensityTest(wizard, printer);
  return true;
}

TEST_F(WizardPrinterJobs, EachPageIsQueuedAsItsJobWithTheCalibrationsSettings) {
  std::vector<std::uint8_t> evaluationSettings = StoredSettings();
  evaluationSettings[kModeOffset] = 4;
  for (std::size_t b = 0; b < 4; ++b) evaluationSettings[kFlagsOffset + b] = 0;
  struct Case {
    std::string what;
    PrintPage print;
    std::string description;
    bool internal;
    std::optional<std::vector<std::uint8_t>> settings;  // nothing: the density test's own
  };
  const std::vector<Case> cases = {
      {"standard colour page", PrintStandardPage, "Color Calibration Page - Silk", true, StoredSettings()},
      {"i1 colour page", PrintI1Page, "(i1) Calibration Page - Silk", true, StoredSettings()},
      {"evaluation test", PrintWizardEvaluationTest, "Evaluation test", false, evaluationSettings},
      {"density test", PrintDensityTest, "Density test - Silk", true, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(QueFolder());
    ASSERT_TRUE(queue.OpenQueue());
    starter.started.clear();
    ASSERT_TRUE(c.print(*wizard, printer, services));
    EXPECT_EQ(windows.errors, std::vector<std::string>{});
    EXPECT_TRUE(services.messages.empty());
    const std::vector<QueueEntry> jobs = Jobs();
    ASSERT_EQ(jobs.size(), 1u);
    const QueueEntry& job = jobs.front();
    EXPECT_EQ(job.description, c.description);
    EXPECT_EQ(job.jobName.starts_with('!'), c.internal) << job.jobName;
    const std::vector<std::uint8_t> settings = calibration_test::ReadBytes(QueFolder() / (job.jobName + ".cfg"));
    if (c.settings) {
      EXPECT_EQ(settings, *c.settings);
    }
    EXPECT_GT(fs::file_size(QueFolder() / (job.jobName + ".ldf")), 0u);
    EXPECT_EQ(starter.started, std::vector<std::string>{kPrinter});
  }
}

// After a reading the wizard works on the calibration opened again, whose chart has not
// been laid out in the detail's shape: the colour page still holds the whole mixing chart.
TEST_F(WizardPrinterJobs, TheColourPageOfACalibrationOpenedAgainHoldsTheWholeChart) {
  std::unique_ptr<KLT_CLASS> first = std::exchange(calibration, OpenCalibration(kCalibration, 4));
  ASSERT_NE(calibration, nullptr) << GetCalibrationError();
  wizard->ReplaceCalibration(*calibration);
  CloseCalibration(std::move(first));

  ASSERT_TRUE(PrintStandardPage(*wizard, printer, services));
  const int grid = DetailPresetFor(wizard->detail(), kPageWidth).gridSize;
  const auto patches = std::count_if(calibration->calibrationPage.records.begin(),
                                     calibration->calibrationPage.records.end(),
                                     [](const PatchRecord& record) { return record.kind() == kPatchColour; });
  // Every level of black with every pair of neighbouring colour inks (three of them).
  EXPECT_EQ(patches, grid * grid * grid * 3);
  ASSERT_EQ(Jobs().size(), 1u);
  EXPECT_EQ(windows.errors, std::vector<std::string>{});
}

TEST_F(WizardPrinterJobs, PagesGivenUpLeaveNothingInTheQueueFolderAndAreReported) {
  struct Case {
    std::string what;
    std::function<void()> arrange;
    PrintPage print;
  };
  const auto fullQueue = [this] {
    queue_fakes::WriteQueueFile(queue.queuePath(), std::vector<QueueEntry>(CQueStatus::kFullQueue));
  };
  const std::vector<std::uint8_t> stored = StoredSettings();
  const auto noSettings = [] { fs::remove(calibration_test::CalibrationFolder(kCalibration) / "cfg"); };
  const std::vector<Case> cases = {
      {"an internal job in a full queue", fullQueue, PrintI1Page},
      {"an ordinary job in a full queue", fullQueue, PrintWizardEvaluationTest},
      {"a colour page without settings", noSettings, PrintI1Page},
      {"an evaluation test without settings", noSettings, PrintWizardEvaluationTest},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(QueFolder());
    ASSERT_TRUE(queue.OpenQueue());
    windows.errors.clear();
    c.arrange();
    const std::size_t before = Jobs().size();
    EXPECT_FALSE(c.print(*wizard, printer, services));
    EXPECT_EQ(Jobs().size(), before);
    EXPECT_EQ(QueueFolderFiles(), std::vector<std::string>{});
    EXPECT_EQ(windows.errors.size(), 1u);
    calibration_test::WriteBytes(calibration_test::CalibrationFolder(kCalibration) / "cfg", stored);
  }
}

}  // namespace
}  // namespace caltools
