// Printing from the operator's window: the workstation's main window, offscreen, opens a
// layout file through File > Load, takes the calibration from the toolbar's chooser, and
// File > Print queues the page; the real `printsrv` prints it through the test plug-in
// and logs it as it logs a layout queued with `Tessaro -add`.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QMenu>
#include <QMenuBar>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/commands/image_import.h"
#include "app/main_frame/main_frame.h"
#include "app/main_frame/workstation_ui.h"
#include "app/queue_view/printer_queue_view_host.h"
#include "app/queue_view/queue_view_model.h"
#include "app/startup/workstation_app.h"
#include "calibration/store/calibration_store.h"
#include "foundation/records/driver_devmode.h"
#include "layout/layout_view.h"
#include "layout/layout_writer.h"
#include "platform/detached_process.h"
#include "platform/pxf/pxf.h"
#include "tests/app/printer_fakes.h"
#include "tests/app/qt_test_application.h"
#include "tests/drivers/test_driver_support.h"
#include "tests/e2e/e2e_harness.h"
#include "tests/support/calibration/synthetic_calibration.h"
#include "tests/support/widget_testing.h"

// The scenario's names (its printer, calibration, sizes) are its own.
namespace workstation_print_end_to_end {
namespace {

namespace fs = std::filesystem;
using e2e::WaitFor;

using test_driver::kPrinter;
using test_driver::kPrinterGroup;
constexpr const char* kCalibration = "E2E Window Print";

// A picture of one colour, 40 x 20 pixels at 10 pixels a millimetre: 4 x 2 mm.
void WritePicture(const fs::path& path) {
  std::string whyNot;
  PxfHandle image = PXF_Open(path.string(), "w,tif", &whyNot);
  ASSERT_NE(image, nullptr) << whyNot;
  PXF_SetImageType(image, kPxfTypeRgba);
  PXF_GetInfo(image).width = 40;
  PXF_GetInfo(image).height = 20;
  ASSERT_EQ(PXF_WriteInfo(image), 0);
  std::vector<std::uint8_t> row(40 * 4);
  for (std::size_t i = 0; i < row.size(); i += 4) {
    row[i] = 200;
    row[i + 1] = 40;
    row[i + 2] = 90;
    row[i + 3] = 255;
  }
  for (int y = 0; y < 20; ++y) ASSERT_EQ(PXF_WriteRGBALine(image, y, row), 0);
  ASSERT_EQ(PXF_Close(image), 0);
}

// Processes the window's events until the condition holds.
template <class Condition>
bool ProcessEventsUntil(Condition condition) {
  return WaitFor([&] {
    QApplication::processEvents();
    return condition();
  });
}

class WorkstationPrint : public e2e::ProgramFolderTest {
 protected:
  WorkstationPrint()
      : ProgramFolderTest(kPrinter, kCalibration, fs::path(TEST_DRIVER_DIR) / std::string(test_driver::kFullPlugin)) {
    calibration_test::SyntheticCalibration::Options calibration;
    calibration.name = kCalibration;
    calibration.recordLength = test_driver::kFullRecordLength;
    calibration_test::SyntheticCalibration::Write(calibration);
    // Made for the test printer's group, so the toolbar's chooser offers it.
    std::vector<std::uint8_t> record = ReadCalibrationCfg(kCalibration).value();
    DevmodeView(record).setModelGroup(kPrinterGroup);
    printer_fakes::WriteCalibration(kCalibration, record);
  }

  // A layout as an operator saved it: the picture on an empty page.
  fs::path WriteLayout() {
    const fs::path picture = root.path() / "spool" / "Roses.tif";
    fs::create_directories(picture.parent_path());
    WritePicture(picture);
    LayoutView page;
    page.PageWidth = 1000;
    EXPECT_TRUE(ImportImage(picture.string(), nullptr, page, ImageImportSettings{}).ok());
    const fs::path layout = root.path() / "spool" / "Roses.ldf";
    EXPECT_TRUE(WriteLayoutFile(page, layout.string(), nullptr, true, LayoutWriteContext{}).ok());
    return layout;
  }

  // The server the workstation starts is the program folder's, on the test's data.
  PrintServerStarter Starter() {
    return [this](const std::string& printer) {
      return platform::SpawnDetached((bin() / "printsrv").string(), {"printsrv", printer}, data());
    };
  }

  test_driver::CallLog calls;
};

QAction* MenuItem(const QMenuBar& bar, const QString& text) {
  for (QAction* menu : bar.actions())
    for (QAction* item : menu->menu()->actions())
      if (item->text() == text) return item;
  return nullptr;
}

TEST_F(WorkstationPrint, ALayoutLoadedAndPrintedFromTheWindowPrintsAndIsLoggedAsAnAddedOne) {
  qt_test::EnsureApplication();
  const fs::path layout = WriteLayout();

  WorkstationUi ui;
  WorkstationApp::Options appOptions;
  appOptions.programFolder = bin().string();
  appOptions.dataFolder = data().string();
  appOptions.startServer = Starter();
  LayoutView page;
  appOptions.page = &page;
  WorkstationApp app(0, ui, std::move(appOptions));
  ASSERT_EQ(app.Start(), WorkstationApp::Started::kReady);
  PrinterQueueViewHost queueHost(app);
  QueueViewModel::Options queueOptions;
  queueOptions.dataFolder = data().string();
  queueOptions.startServer = Starter();
  QueueViewModel queue(app, queueHost, queueOptions);
  auto frame = std::make_unique<MainFrame>(app, queue);
  ui.attach(frame.get());
  frame->show();

  // File > Load, the layout chosen in the file dialog.
  widget_testing::AnswerNextModal([&](QWidget* modal) {
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    ASSERT_NE(dialog, nullptr);
    dialog->selectFile(QString::fromStdString(layout.string()));
    static_cast<QDialog*>(dialog)->accept();
  });
  QAction* load = MenuItem(*frame->menuBar(), "&Load...");
  ASSERT_NE(load, nullptr);
  load->trigger();
  ASSERT_EQ(page.ObjectCount(), 1);

  // The calibration from the toolbar's chooser.
  QComboBox* chooser = frame->calibrationChooser();
  const int index = chooser->findText(kCalibration);
  ASSERT_GE(index, 0);
  chooser->setCurrentIndex(index);
  emit chooser->activated(index);
  ASSERT_EQ(app.driver().calibrationName(), kCalibration);

  // Print is offered once the picture's preview is on the page.
  QAction* print = MenuItem(*frame->menuBar(), "&Print");
  ASSERT_NE(print, nullptr);
  ASSERT_TRUE(ProcessEventsUntil([&] {
    frame->UpdateCommandStates();
    return print->isEnabled();
  }));
  widget_testing::AcceptingDialogs([print] { print->trigger(); });
  ASSERT_TRUE(WaitFor([&] { return JobLog().size() == 1 && Idle(); }));

  // The same layout queued with -add, for comparison.
  ASSERT_EQ(Add(layout), 0);
  ASSERT_TRUE(WaitFor([&] { return JobLog().size() == 2 && Idle(); }));
  const std::vector<JobLogRecord> log = JobLog();
  const JobLogRecord& fromWindow = log[0];
  const JobLogRecord& added = log[1];
  EXPECT_EQ(fromWindow.result, "OK");
  EXPECT_EQ(fromWindow.calibrationName, kCalibration);
  EXPECT_EQ(fromWindow.result, added.result);
  EXPECT_EQ(fromWindow.calibrationName, added.calibrationName);
  EXPECT_NEAR(fromWindow.width, 4.0, 0.1);
  EXPECT_NEAR(fromWindow.height, 2.0, 0.1);
  EXPECT_NEAR(fromWindow.width, added.width, 0.01);
  EXPECT_NEAR(fromWindow.height, added.height, 0.01);
  EXPECT_GT(fromWindow.inkUse[0] + fromWindow.inkUse[1] + fromWindow.inkUse[2], 0.0f);
  for (std::size_t ink = 0; ink < fromWindow.inkUse.size(); ++ink)
    EXPECT_FLOAT_EQ(fromWindow.inkUse[ink], added.inkUse[ink]) << ink;
  for (const JobLogRecord& record : log) {
    EXPECT_TRUE(fs::exists(que() / "Done" / (record.jobName + ".ldf"))) << record.jobName;
    EXPECT_TRUE(fs::exists(que() / "Done" / (record.jobName + ".cfg"))) << record.jobName;
  }
  // Both pages reached the plug-in whole and alike.
  const std::vector<test_driver::Call> pages = calls.calls("StartPrinterPage");
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(pages[0].args, pages[1].args);

  ui.attach(nullptr);
  frame.reset();
  EXPECT_TRUE(app.Exit().ok());
}

}  // namespace
}  // namespace workstation_print_end_to_end
