// A picture dropped into the hot folder, taken by the real watcher and printed through the
// real Print command into a real queue.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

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

// A page with one object on it, a queue, and the hot folder printing into it through the
// real Print command.
class HotFolderPrintTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(queue_.OpenQueue().ok());
    page_.PageWidth = 1600;
    // An object already on the page prints with the picture and stays.
    auto kept = std::make_unique<LayoutObject>();
    kept->kind = ObjectKind::kImage;
    kept->imagePath = data_.str() + "/kept.tif";
    kept->width = kept->imageWidthMm = 20;
    kept->height = kept->imageHeightMm = 10;
    keptObject_ = page_.AddObject(std::move(kept)).value();
  }

  // Drops a picture named `name` into the hot folder, waits until it is printed, and gives
  // the queued layout's line of the picture: its file name's end, then the fields.
  std::string PrintDropped(const std::string& name) {
    HotFolder folder(host_);
    const fs::path hot = data_.makeFolder("QueImages");
    EXPECT_TRUE(folder.Start(hot.string()).ok());
    pxf_test::TiffSpec spec;
    spec.width = 40;
    spec.height = 30;
    pxf_test::writeTiff(data_.path() / "staging.tif", spec);
    fs::rename(data_.path() / "staging.tif", hot / name);
    const bool printed = host_.PumpUntil([&] { return host_.prints == 1; });
    folder.Stop();
    if (!printed || queue_.ReadAll() < 0 || queue_.recordCount() != 1) {
      ADD_FAILURE() << name << " was not queued";
      return {};
    }
    const std::string layout =
        test_support::FileContents(data_.path() / "Que" / (queue_.records()[0].jobName + ".ldf"));
    EXPECT_NE(layout.find("kept.tif"), std::string::npos);
    const std::size_t image = layout.find("-" + name + ",");
    EXPECT_NE(image, std::string::npos) << layout;
    if (image == std::string::npos) return {};
    return layout.substr(image, layout.find('\n', image) - image);
  }

  // The picture's size and its repeat area in millimetres, from a layout line: colourway, x,
  // y, then the size and the repeat.
  static std::vector<double> SizeAndRepeat(const std::string& line) {
    std::vector<double> values;
    std::size_t at = line.find(',') + 1;
    for (int field = 0; field < 7; ++field) {
      const std::size_t end = line.find(',', at);
      if (end == std::string::npos) break;
      if (field >= 3) values.push_back(std::stod(line.substr(at, end - at)));
      at = end + 1;
    }
    return values;
  }

  test_support::ScratchFolder data_;
  queue_fakes::FakeHost queueHost_;
  queue_fakes::FakeClock clock_{0x65A1B2C3};
  queue_fakes::FakeStarter starter_;
  CQueStatus queue_{queueHost_, QueueOptions(data_, clock_, starter_)};
  LayoutView page_;
  LayoutObject* keptObject_ = nullptr;
  OnePrinter printer_;
  QuietCommandHost commandHost_;
  PrintCommand print_{page_, printer_, queue_, commandHost_};
  PrintingHost host_{page_, print_};
};

TEST_F(HotFolderPrintTest, DroppedPictureBecomesAQueuedJobAtTheSizeAndRepeatOfItsName) {
  const std::string line = PrintDropped("design_500_400_1000_800.tif");
  EXPECT_EQ(SizeAndRepeat(line), (std::vector<double>{500, 400, 1000, 800}));

  // The layout is as it was.
  ASSERT_EQ(page_.ObjectCount(), 1);
  EXPECT_EQ(page_.Object(0), keptObject_);
}

// The manual's example prints what the manual says of it: Roses 500 x 700 mm, twice
// across (a repeat area twice as wide as the picture) and once down (a repeat height of
// 0 is the picture's own height).
TEST_F(HotFolderPrintTest, TheManualsExamplePrintsThePictureTwiceAcross) {
  const std::string example = "Roses_500_700_1000_0.tif";
  for (const char* language : {"en", "it"})
    EXPECT_NE(test_support::FileContents(fs::path(MANUAL_FOLDER) / language / "services.html")
                  .find("<code>" + example + "</code>"),
              std::string::npos)
        << language << "/services.html gives another example";
  const std::vector<double> printed = SizeAndRepeat(PrintDropped(example));
  ASSERT_EQ(printed.size(), 4u);
  EXPECT_EQ(printed[0], 500);
  EXPECT_EQ(printed[1], 700);
  EXPECT_EQ(printed[2] / printed[0], 2) << "times across";
  EXPECT_EQ(printed[3] / printed[1], 1) << "times down";
}

// A file the image layer cannot read is refused with its reason, the file named once;
// nothing is queued and the page keeps what it had.
TEST_F(HotFolderPrintTest, APictureThatCannotBeOpenedIsNamedOnceWithTheReason) {
  const fs::path broken = data_.writeFile("QueImagesTemp/design_500_400_0_0.tif", "not a picture");

  const platform::Status printed =
      PrintHotFolderImage(broken.string(), {500, 400, 0, 0}, page_, UnscrolledImport(page_), print_);
  ASSERT_FALSE(printed.ok());
  EXPECT_EQ(printed.error(), "Cannot open image " + broken.string() + ": not a TIFF, PNG, JPEG or Photoshop image");
  EXPECT_EQ(page_.ObjectCount(), 1);
  EXPECT_EQ(queue_.ReadAll(), 0);
}

}  // namespace
