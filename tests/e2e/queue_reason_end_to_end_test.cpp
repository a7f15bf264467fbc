// Reasons the print server shows at the head, where the operator sees them. A design with
// a forty-character name whose colourway file went wrong after the job was queued: the
// print server stops the job with a reason longer than the queue record holds. The record
// shows it shortened, its fault first; the queue view's status tip shows it whole; once
// the operator mends the file and resumes the job, it prints, and the whole reason is
// gone. A queue whose lock file no server can take: a server started in the background has
// no one to tell, so the head says why.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/commands/image_import.h"
#include "app/queue_view/queue_table_model.h"
#include "app/queue_view/queue_view_model.h"
#include "app/startup/add_job.h"
#include "layout/layout_view.h"
#include "layout/layout_writer.h"
#include "tests/drivers/test_driver_support.h"
#include "tests/e2e/e2e_harness.h"
#include "tests/pxf/design_files.h"
#include "tests/support/calibration/synthetic_calibration.h"
#include "tests/support/file_contents.h"

namespace queue_reason_end_to_end {
namespace {

namespace fs = std::filesystem;
using e2e::WaitFor;

using test_driver::kPrinter;
constexpr const char* kCalibration = "E2E Reasons";
const std::string kDesign = "Flowers_of_the_summer_garden_collection1";

class QueueReason : public e2e::ProgramFolderTest {
 protected:
  QueueReason()
      : ProgramFolderTest(kPrinter, kCalibration, fs::path(TEST_DRIVER_DIR) / std::string(test_driver::kFullPlugin)) {
    calibration_test::SyntheticCalibration::Options calibration;
    calibration.name = kCalibration;
    calibration.recordLength = test_driver::kFullRecordLength;
    calibration_test::SyntheticCalibration::Write(calibration);
  }
};

TEST_F(QueueReason, TheQueueShowsALongReasonShortAndItsTipWhole) {
  const fs::path designs = root.path() / "designs";
  fs::create_directories(designs);
  pxf_test::writeInkTiff(designs / (kDesign + ".tif"), 2, 1, {"Leaf", "Petal"}, {{255, 0}, {0, 255}});
  const std::string colourways = "[Spring]\nLeaf = rgb 20 140 40\nPetal = rgb 200 30 60\n";
  root.writeFile("designs/" + kDesign + ".colorways", colourways);
  LayoutView page;
  page.PageWidth = 1000;
  ASSERT_TRUE(ImportImage((designs / (kDesign + ".tif")).string(), nullptr, page, ImageImportSettings{}).ok());
  const fs::path layout = root.path() / "spool" / "flowers.ldf";
  fs::create_directories(layout.parent_path());
  ASSERT_TRUE(WriteLayoutFile(page, layout.string(), nullptr, true, LayoutWriteContext{}).ok());
  // Edited after the job was made: its third line names a channel the design lacks.
  root.writeFile("designs/" + kDesign + ".colorways", "[Spring]\nLeaf = rgb 20 140 40\nSpot Red = rgb 200 30 60\n");

  ASSERT_EQ(Add(layout), 0);
  ASSERT_TRUE(WaitFor([&] {
    const std::vector<QueueEntry> queue = Queue();
    return queue.size() == 1 && queue[0].status == kQueueError && ServersEnded();
  }));
  const std::string reason =
      kDesign + ".tif cannot be read: " + kDesign + ".colorways line 3: the design has no channel \"Spot Red\"";
  EXPECT_EQ(Queue()[0].statusText, "The design has no channel \"Spot Red\" - Flower...1.tif cannot be read...");
  const fs::path kept = que() / (Queue()[0].jobName + ".reason");
  EXPECT_EQ(test_support::FileContents(kept), reason);

  // The operator's view of the queue.
  OperatorView view(*this);
  view.model.Tick();
  QueueTableModel table(view.model);
  ASSERT_EQ(table.rowCount(), 1);
  EXPECT_EQ(table.data(table.index(0, kStatusColumn), Qt::ToolTipRole).toString().toStdString(), reason);

  // Mended and resumed, the job prints and leaves no reason behind.
  root.writeFile("designs/" + kDesign + ".colorways", colourways);
  view.model.SelectRow(0);
  ASSERT_EQ(view.model.Run(QueueCommand::kResume), CommandOutcome::kDone);
  EXPECT_FALSE(fs::exists(kept));
  ASSERT_TRUE(WaitFor([&] { return Idle(); }));
  ASSERT_EQ(JobLog().size(), 1u);
  EXPECT_EQ(JobLog()[0].result, "OK");
  EXPECT_FALSE(fs::exists(que() / "Done" / kept.filename()));
}

// A lock file spoiled after a job was queued (a folder in its place, or a link to no file,
// through which no lock file is ever made) stops every print server of the queue, also one
// started in the background with no one to tell: the job does not wait as queued for good
// with nothing said, but shows why at the head, whole in the view's status tip. While it
// is so, `Tessaro -add` queues no further job. Once the operator removes what is in the
// lock file's place and resumes the job, it prints.
TEST_F(QueueReason, ALockFileNoServerCanTakeIsShownAtTheHead) {
  const fs::path lock = que() / (std::string(kPrinter) + ".lock");
  const fs::path outside = root.path() / "outside";
  fs::create_directories(outside);
  fs::create_directories(que());
  const fs::path layout = root.writeFile("spool/plain.ldf", e2e::ChannelBandLayout(4, 10));
  const struct {
    const char* what;
    void (*putInPlace)(const fs::path& lock, const fs::path& elsewhere);
  } kinds[] = {
      {"a folder", [](const fs::path& file, const fs::path&) { fs::create_directory(file); }},
      {"a link to no file",
       [](const fs::path& file, const fs::path& elsewhere) { fs::create_symlink(elsewhere / file.filename(), file); }},
  };
  for (const auto& kind : kinds) {
    SCOPED_TRACE(kind.what);
    {
      // Spoiled while the queue is held here, so that the server -add starts finds it
      // served and ends, or, starting late, meets the spoiled lock file.
      queuefiles::ServerLock held;
      ASSERT_EQ(held.tryAcquire(lock.string()).value(), true);
      ASSERT_EQ(Add(layout), 0);
      fs::remove(lock);
      kind.putInPlace(lock, outside);
    }
    EXPECT_EQ(Add(layout), kExitJobRefused);
    StartServer();
    ASSERT_TRUE(WaitFor([&] {
      const std::vector<QueueEntry> queue = Queue();
      return queue.size() == 1 && queue[0].status == kQueueError && ServersEnded();
    }));
    OperatorView view(*this);
    view.model.Tick();
    QueueTableModel table(view.model);
    ASSERT_EQ(table.rowCount(), 1);
    EXPECT_EQ(table.data(table.index(0, kStatusColumn), Qt::ToolTipRole).toString().toStdString(),
              "The print server cannot serve the queue: Que/" + std::string(kPrinter) + ".lock is not a regular file");
    EXPECT_TRUE(fs::is_empty(outside));
    const std::size_t logged = JobLog().size();

    fs::remove_all(lock);
    view.model.SelectRow(0);
    ASSERT_EQ(view.model.Run(QueueCommand::kResume), CommandOutcome::kDone);
    ASSERT_TRUE(WaitFor([&] { return Idle(); }));
    ASSERT_EQ(JobLog().size(), logged + 1);
    EXPECT_EQ(JobLog().back().result, "OK");
  }
}

}  // namespace
}  // namespace queue_reason_end_to_end
