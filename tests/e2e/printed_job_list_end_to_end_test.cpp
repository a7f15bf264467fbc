// The printed job list on the log of a real print server run: the job printed by
// Tessaro -add and printsrv is listed, its layout loads back into a page, and the report
// names its inks from the job's own settings record.

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTreeWidget>

#include <filesystem>
#include <string>
#include <vector>

#include "app/history/job_history_dialog.h"
#include "layout/layout_reader.h"
#include "layout/layout_view.h"
#include "tests/app/pdf_tools.h"
#include "tests/app/qt_test_application.h"
#include "tests/drivers/test_driver_support.h"
#include "tests/e2e/e2e_harness.h"
#include "tests/support/calibration/synthetic_calibration.h"

// The scenario's names (its printer, calibration, sizes) are its own.
namespace printed_job_list_end_to_end {
namespace {

namespace fs = std::filesystem;

using test_driver::kPrinter;
constexpr const char* kCalibration = "E2E Silk";

// One colour patch of 20 x 20 mm in the first channel.
constexpr const char* kLayout = "VX2_LAYOUT_V1\r\nCOLOR:0.000000,0.000000,20.000000,20.000000,CHANNEL,255,0,0,0,\r\n";

// Loads the job's layout into a page of its own, as the workstation loads it into its page.
class PageLoadingHost : public JobHistoryHost {
 public:
  explicit PageLoadingHost(std::string documents) : documents_(std::move(documents)) {}
  bool askYesNo(std::string_view) override { return true; }
  void showInformation(std::string_view text) override { information.emplace_back(text); }
  void showError(std::string_view text) override { errors.emplace_back(text); }
  void loadLayout(const std::string& path) override {
    platform::Status read = ReadLayoutFile(page, path, "", {});
    if (read)
      loaded.push_back(path);
    else
      errors.push_back(read.error());
  }
  void adoptJobSettings(const std::string& path) override { adopted.push_back(path); }
  void showLoggedJobInk(int, const std::string&) override {}
  int inkPrice() const override { return 0; }
  std::int64_t now() const override { return 1773826200; }
  std::string documentsFolder() const override { return documents_; }

  LayoutView page;
  std::vector<std::string> information, errors, loaded, adopted;

 private:
  std::string documents_;
};

class PrintedJobListEndToEnd : public e2e::ProgramFolderTest {
 protected:
  PrintedJobListEndToEnd()
      : ProgramFolderTest(kPrinter, kCalibration, fs::path(TEST_DRIVER_DIR) / std::string(test_driver::kFullPlugin)) {
    calibration_test::SyntheticCalibration::Options calibration;
    calibration.name = kCalibration;
    calibration.recordLength = test_driver::kFullRecordLength;
    calibration_test::SyntheticCalibration::Write(calibration);
  }
};

TEST_F(PrintedJobListEndToEnd, APrintedJobIsListedLoadsBackAndIsReported) {
  ASSERT_EQ(Add(root.writeFile("spool/Patch.ldf", kLayout)), 0);
  ASSERT_TRUE(e2e::WaitFor([&] { return JobLog().size() == 1 && Idle(); }));

  qt_test::EnsureApplication();
  fs::create_directories(root.path() / "Documents");
  PageLoadingHost host((root.path() / "Documents").string());
  JobHistoryDialog dialog(data().string(), host);
  dialog.show();
  QTreeWidget* list = dialog.list();
  ASSERT_EQ(list->topLevelItemCount(), 1);
  EXPECT_EQ(list->topLevelItem(0)->text(0), "Patch.ldf");
  EXPECT_EQ(list->topLevelItem(0)->text(1), kCalibration);
  EXPECT_EQ(list->topLevelItem(0)->text(3), "OK");
  EXPECT_EQ(list->topLevelItem(0)->text(6), "0.02");

  // A double click on the row, as the operator loads a job.
  list->topLevelItem(0)->setSelected(true);
  emit list->itemDoubleClicked(list->topLevelItem(0), 0);
  EXPECT_TRUE(host.errors.empty()) << host.errors.front();
  ASSERT_EQ(host.loaded.size(), 1u) << "the layout the print server kept reads back";
  EXPECT_EQ(fs::path(host.loaded[0]).parent_path(), que() / "Done");
  ASSERT_EQ(host.adopted.size(), 1u);
  EXPECT_TRUE(fs::exists(host.adopted[0]));

  dialog.findChild<QPushButton*>("export")->click();
  ASSERT_EQ(host.information.size(), 1u);
  const std::string report = pdf_tools::Text((root.path() / "Documents/JobList 18-03-26.pdf").string());
  EXPECT_NE(report.find("Patch.ldf"), std::string::npos) << report;
  EXPECT_NE(report.find("Ink:"), std::string::npos) << report;
}

}  // namespace
}  // namespace printed_job_list_end_to_end
