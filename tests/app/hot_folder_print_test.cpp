// A picture dropped into the hot folder, taken by the real watcher and printed through the
// real Print command into a real queue.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>

#include "app/commands/image_import.h"
#include "app/commands/print_command.h"
#include "app/hotfolder/hot_folder.h"
#include "app/hotfolder/hot_folder_print.h"
#include "foundation/records/driver_devmode.h"
#include "layout/layout_object.h"
#include "tests/app/queue_fakes.h"
#include "tests/pxf/image_fixtures.h"
#include "tests/support/file_contents.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/wait_for.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

class OnePrinter : public PrintJobSettings {
 public:
  int GetDevCaps(int) const override { return 0; }
  bool HasCalibration() const override { return true; }
  std::string calibrationName() const override { return "Silk"; }
  std::optional<std::vector<std::uint8_t>> LoadJobSettings(std::string_view name) override {
    std::vector<std::uint8_t> record = queue_fakes::settingsRecord();
    DevmodeView(record).setCalibrationName(name);
    return record;
  }
};

class QuietCommandHost : public PrintCommandHost {
 public:
  bool progressRunning() const override { return false; }
  PrintSequence printSequence() const override { return {}; }
  int askNumberOfCopies() override { return 1; }
  void stopSerialTrigger() override {}
  LayoutWriteContext layoutWriteContext() const override {
    LayoutWriteContext context;
    context.calibration.name = "Silk";
    return context;
  }
  void showMessage(std::string_view text) override { ADD_FAILURE() << text; }
};

// The hot folder's import: a new object placed without regard to the view's scroll position.
HotFolderImport UnscrolledImport(LayoutView& page) {
  return [&page](const std::string& image) {
    ImageImportSettings settings;
    settings.unscrolled = true;
    return ImportImage(image, nullptr, page, settings);
  };
}

// The user-interface side, run by the test's thread when it pumps.
class PrintingHost : public HotFolderHost {
 public:
  PrintingHost(LayoutView& page, PrintCommand& print) : page_(page), print_(print) {}

  void postToUserInterface(std::function<void()> work) override {
    std::lock_guard lock(mutex_);
    posted_.push_back(std::move(work));
  }
  void printImage(const std::string& path, const HotFolderPrintSize& size) override {
    const platform::Status printed = PrintHotFolderImage(path, size, page_, UnscrolledImport(page_), print_);
    EXPECT_TRUE(printed.ok()) << printed.error();
    ++prints;
  }
  void showMisnamedImage(std::string_view text) override { ADD_FAILURE() << text; }
  void watcherFailed(std::string_view text) override { ADD_FAILURE() << text; }

  bool PumpUntil(const std::function<bool()>& done) {
    return test_support::WaitFor([&] {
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

  int prints = 0;

 private:
  LayoutView& page_;
  PrintCommand& print_;
  std::mutex mutex_;
  std::deque<std::function<void()>> posted_;
};

CQueStatus::Options QueueOptions(const test_support::ScratchFolder& data, queue_fakes::FakeClock& clock,
                                 queue_fakes::FakeStarter& starter) {
  CQueStatus::Options options;
  options.dataFolder = data.str();
  options.clock = &clock;
  options.startServer = starter.starter();
  options.lockWait = {10ms, 2000ms};
  return options;
}

TEST(HotFolderPrintTest, DroppedPictureBecomesAQueuedJobAtTheSizeAndRepeatOfItsName) {
  test_support::ScratchFolder data;
  queue_fakes::FakeHost queueHost;
  queue_fakes::FakeClock clock{0x65A1B2C3};
  queue_fakes::FakeStarter starter;
  CQueStatus queue(queueHost, QueueOptions(data, clock, starter));
  ASSERT_TRUE(queue.OpenQueue().ok());
  LayoutView page;
  page.PageWidth = 1600;
  // An object already on the page prints with the picture and stays.
  auto kept = std::make_unique<LayoutObject>();
  kept->kind = ObjectKind::kImage;
  kept->imagePath = data.str() + "/kept.tif";
  kept->width = kept->imageWidthMm = 20;
  kept->height = kept->imageHeightMm = 10;
  LayoutObject* keptObject = page.AddObject(std::move(kept)).value();

  OnePrinter printer;
  QuietCommandHost commandHost;
  PrintCommand print(page, printer, queue, commandHost);
  PrintingHost host(page, print);
  HotFolder folder(host);
  const fs::path hot = data.makeFolder("QueImages");
  ASSERT_TRUE(folder.Start(hot.string()).ok());

  pxf_test::TiffSpec spec;
  spec.width = 40;
  spec.height = 30;
  pxf_test::writeTiff(data.path() / "staging.tif", spec);
  fs::rename(data.path() / "staging.tif", hot / "design_500_400_1000_800.tif");

  ASSERT_TRUE(host.PumpUntil([&] { return host.prints == 1; }));
  folder.Stop();

  ASSERT_GE(queue.ReadAll(), 0);
  ASSERT_EQ(queue.recordCount(), 1);
  const std::string layout = test_support::FileContents(data.path() / "Que" / (queue.records()[0].jobName + ".ldf"));
  const std::size_t image = layout.find("-design_500_400_1000_800.tif,");
  ASSERT_NE(image, std::string::npos) << layout;
  // Colourway, x, y, then the size and the repeat.
  std::vector<std::string> fields;
  std::size_t at = layout.find(',', image) + 1;
  for (int i = 0; i < 7; ++i) {
    const std::size_t end = layout.find(',', at);
    fields.push_back(layout.substr(at, end - at));
    at = end + 1;
  }
  EXPECT_EQ(std::stod(fields[3]), 500);
  EXPECT_EQ(std::stod(fields[4]), 400);
  EXPECT_EQ(std::stod(fields[5]), 1000);
  EXPECT_EQ(std::stod(fields[6]), 800);
  EXPECT_NE(layout.find("kept.tif"), std::string::npos);

  // The layout is as it was.
  ASSERT_EQ(page.ObjectCount(), 1);
  EXPECT_EQ(page.Object(0), keptObject);
}

// A file the image layer cannot read is refused with its reason, the file named once;
// nothing is queued and the page keeps what it had.
TEST(HotFolderPrintTest, APictureThatCannotBeOpenedIsNamedOnceWithTheReason) {
  test_support::ScratchFolder data;
  queue_fakes::FakeHost queueHost;
  queue_fakes::FakeClock clock{0x65A1B2C3};
  queue_fakes::FakeStarter starter;
  CQueStatus queue(queueHost, QueueOptions(data, clock, starter));
  ASSERT_TRUE(queue.OpenQueue().ok());
  LayoutView page;
  page.PageWidth = 1600;
  OnePrinter printer;
  QuietCommandHost commandHost;
  PrintCommand print(page, printer, queue, commandHost);
  const fs::path broken = data.writeFile("QueImagesTemp/design_500_400_0_0.tif", "not a picture");

  const platform::Status printed =
      PrintHotFolderImage(broken.string(), {500, 400, 0, 0}, page, UnscrolledImport(page), print);
  ASSERT_FALSE(printed.ok());
  EXPECT_EQ(printed.error(), "Cannot open image " + broken.string() + ": not a TIFF, PNG, JPEG or Photoshop image");
  EXPECT_EQ(page.ObjectCount(), 0);
  EXPECT_EQ(queue.ReadAll(), 0);
}

}  // namespace
