// The calibration wizard's pages as jobs of the workstation's queue: the calibration pages
// and the density test are internal jobs, the evaluation test an ordinary one in normal
// mode; a page given up leaves nothing in the queue folder and the operator is told why.

#include "app/test_pages/queue_wizard_printer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <utility>

#include "calibration/factory/calibration_factory.h"
#include "calibration/store/calibration_store.h"
#include "caltools/queue/queue_status.h"
#include "caltools/wizard/wizard_pages.h"
#include "foundation/records/queue_entry.h"
#include "tests/app/queue_fakes.h"
#include "tests/support/calibration/synthetic_calibration.h"
#include "tests/support/queued_test_pages.h"
#include "tests/support/recording_dialog_services.h"

namespace caltools {
namespace {

namespace fs = std::filesystem;
using calibration_test::SyntheticCalibration;
using queued_pages::JobFiles;
using queued_pages::QueueFolder;

// kPrinter is the queue's printer name, and every queued page must start exactly this printer
// once.
constexpr const char* kPrinter = "Test Printer";
constexpr const char* kCalibration = "Silk";
constexpr int kPageWidth = 1000;
// These are byte offsets in the stored settings. The evaluation test's settings are the stored
// ones with the mode byte at 65 set to 4 and the four flag bytes from 60 zeroed.
constexpr std::size_t kModeOffset = 65;
constexpr std::size_t kFlagsOffset = 60;

// Each test starts with no calibrations and an empty queue, writes a four-ink synthetic
// calibration "Silk" at version 700 and state 2, and opens a wizard on it. Members are built in
// declaration order, so workstation, driver and windows must stay declared before pages, and pages
// before printer.
class WizardPrinterJobs : public testing::Test {
 protected:
  void SetUp() override {
    // Removing every calibration first means a leftover from an earlier test is never opened in
    // place of the synthetic one.
    calibration_test::RemoveAllCalibrations();
    ASSERT_TRUE(workstation.OpenEmpty());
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
    // The wizard is destroyed before the calibration it was built on is closed, so it never
    // outlives it.
    wizard.reset();
    CloseCalibration(std::move(calibration));
    calibration_test::RemoveAllCalibrations();
  }

  std::vector<QueueEntry> Jobs() const { return workstation.Jobs(); }
  // The calibration folder's "cfg" file is read afresh on each call, so the result reflects any
  // deletion or rewrite a case has made.
  static std::vector<std::uint8_t> StoredSettings() {
    return calibration_test::ReadBytes(calibration_test::CalibrationFolder(kCalibration) / "cfg");
  }

  static test_pages::TestPages::Options PageOptions() {
    test_pages::TestPages::Options options;
    // This returns the same width the wizard was built with, so the pages and the wizard lay out
    // to one width.
    options.pageWidth = [] { return double{kPageWidth}; };
    return options;
  }

  queued_pages::TemporaryQueue workstation{kPrinter};
  queued_pages::NoDriver driver;
  // RecordingWindows appends the messages it is shown to errors. A page that prints must leave it
  // empty, and a page given up must add exactly one message.
  std::vector<std::string> errors;
  queued_pages::RecordingWindows windows{errors};
  test_pages::TestPages pages{workstation.queue, driver, windows, PageOptions()};
  QueueWizardPrinter printer{pages};
  RecordingDialogServices services;
  std::unique_ptr<KLT_CLASS> calibration;
  std::unique_ptr<CalibrationWizard> wizard;
};

using PrintPage = std::function<bool(CalibrationWizard&, WizardPrinter&, DialogServices&)>;

// These adapters give each page the PrintPage signature. The two colour pages differ only in
// i1Shape and the date text passed, and the density test has no result of its own, so it reports
// true.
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

// For each page the queue is reopened empty and the started list is cleared. Exactly one job must
// then appear, with the expected description, a '!' prefix on its name only for internal jobs, a
// non-empty .ldf file and one start of kPrinter.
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
    ASSERT_TRUE(workstation.OpenEmpty());
    workstation.starter.started.clear();
    ASSERT_TRUE(c.print(*wizard, printer, services));
    EXPECT_EQ(errors, std::vector<std::string>{});
    EXPECT_TRUE(services.messages.empty());
    const std::vector<QueueEntry> jobs = Jobs();
    ASSERT_EQ(jobs.size(), 1u);
    const QueueEntry& job = jobs.front();
    EXPECT_EQ(job.description, c.description);
    EXPECT_EQ(job.jobName.starts_with('!'), c.internal) << job.jobName;
    const std::vector<std::uint8_t> settings = calibration_test::ReadBytes(QueueFolder() / (job.jobName + ".cfg"));
    // The density test case carries no settings, so its .cfg is read but not compared.
    if (c.settings) {
      EXPECT_EQ(settings, *c.settings);
    }
    EXPECT_GT(fs::file_size(QueueFolder() / (job.jobName + ".ldf")), 0u);
    EXPECT_EQ(workstation.starter.started, std::vector<std::string>{kPrinter});
  }
}

// After a reading the wizard works on the calibration opened again, whose chart has not
// been laid out in the detail's shape: the colour page still holds the whole mixing chart.
TEST_F(WizardPrinterJobs, TheColourPageOfACalibrationOpenedAgainHoldsTheWholeChart) {
  // std::exchange puts a freshly opened copy in the member and keeps the first one. That first
  // copy is closed only after the wizard has been switched to the new one, so the wizard never
  // refers to a closed calibration.
  std::unique_ptr<KLT_CLASS> first = std::exchange(calibration, OpenCalibration(kCalibration, 4));
  ASSERT_NE(calibration, nullptr) << GetCalibrationError();
  wizard->ReplaceCalibration(*calibration);
  CloseCalibration(std::move(first));

  ASSERT_TRUE(PrintStandardPage(*wizard, printer, services));
  // Worked example: a preset grid of 5 means 5 × 5 × 5 × 3 = 375 colour patches on the page.
  const int grid = DetailPresetFor(wizard->detail(), kPageWidth).gridSize;
  const auto patches = std::count_if(calibration->calibrationPage.records.begin(),
                                     calibration->calibrationPage.records.end(),
                                     [](const PatchRecord& record) { return record.kind() == kPatchColour; });
  // Every level of black with every pair of neighbouring colour inks (three of them).
  EXPECT_EQ(patches, grid * grid * grid * 3);
  ASSERT_EQ(Jobs().size(), 1u);
  EXPECT_EQ(errors, std::vector<std::string>{});
}

TEST_F(WizardPrinterJobs, PagesGivenUpLeaveNothingInTheQueueFolderAndAreReported) {
  struct Case {
    std::string what;
    std::function<void()> arrange;
    PrintPage print;
  };
  // The queue file is filled with kFullQueue default entries, so the next job finds no room.
  const auto fullQueue = [this] {
    queue_fakes::WriteQueueFile(workstation.queue.queuePath(), std::vector<QueueEntry>(CQueStatus::kFullQueue));
  };
  // The settings are saved once here and written back after each case, because noSettings deletes
  // the file.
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
    ASSERT_TRUE(workstation.OpenEmpty());
    errors.clear();
    c.arrange();
    // The count is taken after arrange, so with a full queue it includes the written entries, and
    // a refused print must not change it.
    const std::size_t before = Jobs().size();
    EXPECT_FALSE(c.print(*wizard, printer, services));
    EXPECT_EQ(Jobs().size(), before);
    // Nothing of the given-up job, such as its .cfg or .ldf, may remain in the queue folder.
    EXPECT_EQ(JobFiles(), std::vector<std::string>{});
    EXPECT_EQ(errors.size(), 1u);
    calibration_test::WriteBytes(calibration_test::CalibrationFolder(kCalibration) / "cfg", stored);
  }
}

}  // namespace
}  // namespace caltools
