// Files dropped on the page: dispatched by extension, reported one by one when they cannot
// be handled, a missing calibration stopping the drop, and the objects made loaded after.

#include "app/page_view/page_drop.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/page_view/workstation_drop_actions.h"
#include "layout/layout_object.h"

namespace {

TEST(PageDrop, DispatchesByExtension) {
  struct Case {
    const char* path;
    DroppedFileKind kind;
  };
  // The extension is matched without regard to case and only the last one counts; ".ldf" in a
  // folder name or a bare name "ldf" still gives an image.
  const Case cases[] = {
      {"/jobs/Banner.ldf", DroppedFileKind::kLayout},
      {"/jobs/BANNER.LDF", DroppedFileKind::kLayout},
      {"/jobs/Banner.Ldf", DroppedFileKind::kLayout},
      {"/archives/Satin.cds", DroppedFileKind::kCalibrationArchive},
      {"/archives/Satin.CDS", DroppedFileKind::kCalibrationArchive},
      {"/pictures/Roses.tif", DroppedFileKind::kImage},
      {"/pictures/Roses.ldf.tif", DroppedFileKind::kImage},
      {"/pictures.ldf/Roses", DroppedFileKind::kImage},
      {"/pictures/ldf", DroppedFileKind::kImage},
  };
  // The path is streamed so a failure names the case.
  for (const Case& c : cases) EXPECT_EQ(DroppedFileKindOf(c.path), c.kind) << c.path;
}

// Records what the drop asked for; the images named "bad" fail.
class RecordingActions : public PageDropActions {
 public:
  // True unless a case clears it, so the drop is not stopped for want of a calibration.
  bool calibration = true;
  std::vector<std::string> calls;
  std::vector<std::string> messages;
  std::vector<std::unique_ptr<LayoutObject>> objects;
  int wakes = 0;

  bool CalibrationSelected() const override { return calibration; }
  platform::Status LoadLayout(const std::string& path) override {
    calls.push_back("layout " + path);
    // Loading a layout always succeeds here, while an archive import always fails with "damaged".
    return {};
  }
  platform::Status ImportCalibrationArchive(const std::string& path) override {
    calls.push_back("archive " + path);
    return platform::Error{"damaged"};
  }
  platform::Result<LayoutObject*> ImportImage(const std::string& path) override {
    calls.push_back("image " + path);
    // Any path containing "bad" fails; others get a new image object owned by the vector, whose
    // address stays valid as the vector grows because each lives in its own unique_ptr.
    if (path.find("bad") != std::string::npos) return platform::Error{"unreadable"};
    objects.push_back(std::make_unique<LayoutObject>());
    objects.back()->kind = ObjectKind::kImage;
    return objects.back().get();
  }
  void WakeImageLoader() override { ++wakes; }
  void ShowMessage(const std::string& text, Icon) override { messages.push_back(text); }
};

TEST(PageDrop, RunsEachFileAndReportsFailuresOneByOne) {
  struct Case {
    const char* what;
    bool calibration;
    std::vector<std::string> files;
    std::vector<std::string> calls;
    std::vector<std::string> messages;
    int loads;  // objects asked to load after the drop
  };
  // The name holds kMaxDroppedName characters plus the "/" and ".tif", so it is longer than the
  // limit and the drop must skip it.
  const std::string longName = "/" + std::string(kMaxDroppedName, 'x') + ".tif";
  const Case cases[] = {
      {"images are made and loaded", true, {"/a.tif", "/b.png"}, {"image /a.tif", "image /b.png"}, {}, 2},
      {"a failed image does not stop the others", true, {"/bad.tif", "/b.png"},
       {"image /bad.tif", "image /b.png"}, {"Cannot open image /bad.tif\nunreadable"}, 1},
      {"without a calibration the drop stops at the first image", false, {"/a.cds", "/b.tif", "/c.ldf"},
       {"archive /a.cds"}, {"Cannot import calibration archive /a.cds\ndamaged", kSelectCalibrationFirst}, 0},
      {"a layout replaces the objects made before it", true, {"/a.tif", "/b.ldf", "/c.tif"},
       {"image /a.tif", "layout /b.ldf", "image /c.tif"}, {}, 1},
      {"a name too long is reported and skipped", true, {longName, "/a.tif"}, {"image /a.tif"},
       {"The file name is too long: " + longName}, 1},
  };
  for (const Case& c : cases) {
    RecordingActions actions;
    actions.calibration = c.calibration;
    DropFiles(c.files, actions);
    EXPECT_EQ(actions.calls, c.calls) << c.what;
    EXPECT_EQ(actions.messages, c.messages) << c.what;
    // Each object left at the end of the drop wakes the loader once, so the wake count equals the
    // objects loaded.
    EXPECT_EQ(actions.wakes, c.loads) << c.what;
  }
}

TEST(PageDrop, TheWorkstationSaysWhichFilesItCannotTakeYet) {
  struct Case {
    bool calibration;
    const char* file;
    std::string message;
  };
  const Case cases[] = {
      {true, "/jobs/Banner.ldf", std::string("Cannot open layout /jobs/Banner.ldf\n") + kLayoutsNotSupported},
      {true, "/archives/Satin.cds",
       std::string("Cannot import calibration archive /archives/Satin.cds\n") + kArchivesNotSupported},
      {true, "/pictures/Roses.tif", std::string("Cannot open image /pictures/Roses.tif\n") + kImagesNotSupported},
      {false, "/pictures/Roses.tif", kSelectCalibrationFirst},
  };
  for (const Case& c : cases) {
    std::vector<std::string> shown;
    // Made with only the calibration and message callbacks, every kind is refused with its "not
    // supported" reason after the "Cannot …" line.
    WorkstationDropActions actions([&] { return c.calibration; },
                                   [&](const std::string& text, PageDropActions::Icon) { shown.push_back(text); });
    DropFiles({c.file}, actions);
    EXPECT_EQ(shown, std::vector<std::string>{c.message}) << c.file;
  }
}

// Layout files and calibration archives go to the workstation's operations; a layout that
// cannot be read is reported, an archive's import tells the operator itself.
TEST(PageDrop, TheWorkstationOpensDroppedLayoutsAndImportsDroppedArchives) {
  std::vector<std::string> done, shown;
  WorkstationDropActions::Operations operations;
  operations.loadLayout = [&](const std::string& path) -> platform::Status {
    done.push_back("layout " + path);
    if (path.find("bad") != std::string::npos) return platform::Error{"Invalid layout format"};
    return {};
  };
  operations.importCalibrationArchive = [&](const std::string& path) -> platform::Status {
    done.push_back("archive " + path);
    return {};
  };
  // The calibration answers false, yet layouts and archives are still handled, because only an
  // image stops the drop without one.
  WorkstationDropActions actions([] { return false; },
                                 [&](const std::string& text, PageDropActions::Icon) { shown.push_back(text); },
                                 operations);
  // The upper-case "bad.LDF" still goes to loadLayout, and its error text is appended after the
  // "Cannot open layout" line.
  DropFiles({"/jobs/Banner.ldf", "/jobs/bad.LDF", "/archives/Satin.cds"}, actions);
  EXPECT_EQ(done, (std::vector<std::string>{"layout /jobs/Banner.ldf", "layout /jobs/bad.LDF", "archive /archives/Satin.cds"}));
  EXPECT_EQ(shown, std::vector<std::string>{"Cannot open layout /jobs/bad.LDF\nInvalid layout format"});
}

TEST(PageDrop, TheWorkstationImportsDroppedImagesAndWakesTheLoaderForEach) {
  std::vector<std::unique_ptr<LayoutObject>> objects;
  std::vector<std::string> imported, shown;
  int wakeUps = 0;
  // The operations are given in brace order: the image import first, then the loader's wake.
  WorkstationDropActions actions(
      [] { return true; }, [&](const std::string& text, PageDropActions::Icon) { shown.push_back(text); },
      {[&](const std::string& path) -> platform::Result<LayoutObject*> {
         imported.push_back(path);
         if (path.find("bad") != std::string::npos) return platform::Error{"no image"};
         objects.push_back(std::make_unique<LayoutObject>());
         objects.back()->kind = ObjectKind::kImage;
         return objects.back().get();
       },
       [&] { ++wakeUps; }});
  DropFiles({"/pictures/Roses.tif", "/pictures/bad.png", "/pictures/Tiles.jpg"}, actions);
  EXPECT_EQ(imported, (std::vector<std::string>{"/pictures/Roses.tif", "/pictures/bad.png", "/pictures/Tiles.jpg"}));
  EXPECT_EQ(shown, std::vector<std::string>{"Cannot open image /pictures/bad.png\nno image"});
  // The failed image is reported and skipped, so only the two objects made wake the loader.
  EXPECT_EQ(wakeUps, 2);
  // Every object made is left marked for reloading by the drop.
  for (const auto& object : objects) EXPECT_TRUE(object->reloadPending);
}

}  // namespace
