/*
 * Tests ImageLoader, which loads image previews for page objects on its own thread and hands each
 * finished result back as a posted task. The fixture's UiQueue keeps those tasks until the test
 * runs them, so a test can hold a load between reading rows and installing the result. Each Wake
 * lets the loader take one object that asked for a reload, found in page order. The tests cover a
 * reload during a load, deleting the object or destroying the loader mid-load, a failed load and
 * the cap on pending wake-ups.
 */
#include "layout/image_loader.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "tests/pxf/image_fixtures.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/wait_for.h"

namespace {

// The test's own thread plays the user-interface thread: tasks the loader posts wait
// here until the test runs them.
class UiQueue {
 public:
  void post(std::function<void()> task) {
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
  }
  // Runs the tasks posted so far; true when there was one.
  bool runPosted() {
    // The queue is swapped out under the lock and the tasks run after the lock is released. A
    // running task or the loader's thread can then post without waiting, and anything posted
    // meanwhile waits for the next call.
    std::deque<std::function<void()>> tasks;
    {
      std::lock_guard lock(mutex_);
      tasks.swap(tasks_);
    }
    for (auto& task : tasks) task();
    return !tasks.empty();
  }

 private:
  std::mutex mutex_;
  std::deque<std::function<void()>> tasks_;
};

class ImageLoaderTest : public testing::Test {
 protected:
  // Every object the tests add reads this 64 x 64 TIFF.
  ImageLoaderTest() {
    pxf_test::TiffSpec spec;
    spec.width = 64;
    spec.height = 64;
    pxf_test::writeTiff(imagePath, spec);
    page.PageWidth = 1000;
    page.SetClientSize(1000, 800);
  }

  ImageLoader::Hooks hooks() {
    ImageLoader::Hooks h;
    // post only queues the task. Nothing is installed until the test drains ui, which is how the
    // tests catch a load half done.
    h.post = [this](std::function<void()> task) { ui.post(std::move(task)); };
    h.installed = [this](LayoutObject& object) { installed.push_back(&object); };
    h.failed = [this](LayoutObject&, const std::string& why) { failures.push_back(why); };
    return h;
  }

  // An image object whose tile is width x height pixels (1 mm a pixel on this page).
  LayoutObject* addImage(double width, double height) {
    auto object = std::make_unique<LayoutObject>();
    object->imagePath = imagePath;
    object->width = object->imageWidthMm = width;
    object->height = object->imageHeightMm = height;
    // The image window is created before AddObject takes ownership; the pointer returned stays
    // owned by the page.
    object->CreateImageWindow(page);
    platform::Result<LayoutObject*> added = page.AddObject(std::move(object));
    EXPECT_TRUE(added.ok());
    return added.ok() ? *added : nullptr;
  }

  // Runs the posted tasks until the condition holds, within the generous deadline.
  template <class Condition>
  bool runUntil(Condition condition) {
    // WaitFor retries the lambda, and each try drains ui before checking, so installing and
    // checking alternate.
    return test_support::WaitFor([&] {
      ui.runPosted();
      return condition();
    });
  }

  test_support::ScratchFolder folder;
  const std::string imagePath = folder.str() + "/design.tif";
  LayoutView page;
  UiQueue ui;
  std::vector<LayoutObject*> installed;
  std::vector<std::string> failures;
};

TEST_F(ImageLoaderTest, LoadsTheFirstObjectThatAsksOnEachWakeUp) {
  LayoutObject* first = addImage(20, 10);
  LayoutObject* second = addImage(30, 15);
  ImageLoader loader(page, hooks());
  loader.Start();

  // The requests go in second-then-first, so first being installed first shows that the loader
  // scans the page's table, not the order of requests.
  ASSERT_TRUE(second->RequestReload());
  ASSERT_TRUE(first->RequestReload());
  ASSERT_TRUE(loader.Wake());
  ASSERT_TRUE(runUntil([&] { return installed.size() == 1; }));
  EXPECT_EQ(installed.front(), first) << "table order, not request order";
  EXPECT_TRUE(first->loaded);
  ASSERT_NE(first->preview, nullptr);
  EXPECT_EQ(first->preview->width, first->pxTileWidth);
  EXPECT_EQ(first->preview->height, first->pxTileHeight);
  EXPECT_TRUE(second->reloadPending) << "one object per wake-up";

  ASSERT_TRUE(loader.Wake());
  ASSERT_TRUE(runUntil([&] { return installed.size() == 2; }));
  EXPECT_TRUE(second->loaded);
  EXPECT_EQ(second->LoadProgress(), 0) << "no load runs any more";
  EXPECT_TRUE(failures.empty());
}

TEST_F(ImageLoaderTest, AReloadDuringALoadDropsItsResultAndLoadsAgain) {
  // A tile 4000 rows tall makes the load last long enough to be caught after its first rows.
  LayoutObject* object = addImage(50, 4000);
  ImageLoader loader(page, hooks());
  loader.Start();
  object->RequestReload();
  ASSERT_TRUE(loader.Wake());
  ASSERT_TRUE(runUntil([&] { return object->activeLoad != nullptr; }));
  // The first rows are read; the result cannot be installed before the test runs the
  // posted tasks again.
  ASSERT_TRUE(test_support::WaitFor([&] { return object->LoadProgress() > 0; }));

  // The object asks again with a new gamma while its first load runs. That result is dropped, and
  // the single install carries the tone table of gamma 3.
  object->gamma = 3;
  ASSERT_TRUE(object->RequestReload());
  ASSERT_TRUE(loader.Wake());
  ASSERT_TRUE(runUntil([&] { return object->loaded.load(); }));
  EXPECT_EQ(installed.size(), 1u);
  EXPECT_EQ(object->toneTable, BuildToneCurve(3, 0, 0)) << "the second load's settings";
}

TEST_F(ImageLoaderTest, DeletingAnObjectWhileItsPreviewLoadsIsSafe) {
  addImage(50, 4000);
  ImageLoader loader(page, hooks());
  loader.Start();
  page.Object(0)->RequestReload();
  ASSERT_TRUE(loader.Wake());
  ASSERT_TRUE(runUntil([&] { return page.Object(0)->activeLoad != nullptr; }));
  ASSERT_TRUE(test_support::WaitFor([&] { return page.Object(0)->LoadProgress() > 0; }));
  // The object is deleted mid-load. The install list and the empty failures below show that
  // nothing of it reached the hooks.
  ASSERT_TRUE(page.DeleteObject(0).ok());

  // The loader goes on with the next object; nothing of the deleted one arrives.
  LayoutObject* next = addImage(20, 10);
  next->RequestReload();
  ASSERT_TRUE(loader.Wake());
  ASSERT_TRUE(runUntil([&] { return next->loaded.load(); }));
  EXPECT_EQ(installed, std::vector<LayoutObject*>{next});
  EXPECT_TRUE(failures.empty());
}

TEST_F(ImageLoaderTest, StoppingWithTasksStillPostedLeavesThePageAlone) {
  LayoutObject* object = addImage(50, 4000);
  auto loader = std::make_unique<ImageLoader>(page, hooks());
  loader->Start();
  object->RequestReload();
  ASSERT_TRUE(loader->Wake());
  ASSERT_TRUE(runUntil([&] { return object->activeLoad != nullptr; }));
  ASSERT_TRUE(test_support::WaitFor([&] { return object->LoadProgress() > 0; }));
  loader.reset();  // stops the running load
  // Tasks the stopped loader had posted still run here, yet they install nothing and leave loaded
  // false.
  ui.runPosted();
  EXPECT_TRUE(installed.empty());
  EXPECT_FALSE(object->loaded);
}

TEST_F(ImageLoaderTest, FailedLoadsLeaveTheOldPreviewAndSayWhy) {
  LayoutObject* object = addImage(20, 10);
  auto old = std::make_shared<const PreviewBitmap>(1, 1);
  // The test keeps its own shared pointer to the old bitmap, so the check below compares the very
  // same object.
  object->preview = old;
  object->imagePath = folder.str() + "/missing.tif";
  ImageLoader loader(page, hooks());
  loader.Start();
  object->RequestReload();
  ASSERT_TRUE(loader.Wake());
  ASSERT_TRUE(runUntil([&] { return !failures.empty(); }));
  EXPECT_EQ(object->preview, old);
  EXPECT_FALSE(object->loaded);
  // The failure reason names the missing file.
  EXPECT_NE(failures.front().find("missing.tif"), std::string::npos) << failures.front();
}

TEST_F(ImageLoaderTest, HoldsAtMostThreeHundredWakeUps) {
  ImageLoader loader(page, hooks());  // not started: nothing takes the wake-ups
  // Each wake-up up to kMaxPendingWakeUps is accepted and stays pending, since nothing takes it;
  // the next one is refused.
  for (int i = 0; i < ImageLoader::kMaxPendingWakeUps; ++i) ASSERT_TRUE(loader.Wake()) << i;
  EXPECT_FALSE(loader.Wake());
}

}  // namespace
