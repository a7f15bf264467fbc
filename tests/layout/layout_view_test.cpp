/*
 * Tests the page model: automatic placement, the object table and its limit of 1000, selection,
 * sorted reloading, scrolling and zoom in millimetres and pixels, key commands, print readiness,
 * colour readouts and page settings. Most tests build a fresh LayoutView, add image objects
 * through addBox, then change the view and check its fields. The scrolling tests share one page of
 * 2 mm a pixel, so each expected number is a millimetre figure halved or doubled. The last test
 * works on the program-wide page and empties it again with ResetLayoutView.
 */
#include "layout/layout_view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/scratch_folder.h"

namespace {

// Place and size of a test object, in the page's millimetres.
struct Box {
  double x, y, width, height;
};

// Adds an image object of the given size at the given place; its totals follow its size.
LayoutObject* addBox(LayoutView& view, const Box& box) {
  auto object = std::make_unique<LayoutObject>();
  object->x = box.x;
  object->y = box.y;
  object->width = box.width;
  object->height = box.height;
  // The image window is made while the object is still outside the table; value() takes it for
  // granted that the table accepts the object.
  object->CreateImageWindow(view);
  return view.AddObject(std::move(object)).value();
}

// Each case places boxes on an empty page, then asks where a new one fits; x advances along a row
// before y moves down a row.
TEST(AutomaticPlacement, FindsTheFirstFreePlaceRowsFirst) {
  struct Case {
    const char* what;
    double pageWidth, spacing;
    std::vector<Box> placed;
    double width, height;
    double x, y;
  };
  // Worked numbers: beside a 100 wide box with spacing 10 gives x = 110; on a 150 wide page 110 +
  // 100 overflows, so the box goes down to y = 50 + 10 = 60; the gap from 110 to 220 fits 100 + 10
  // exactly, while the gap before x = 150 does not, which sends the box to 150 + 100 + 10 = 260.
  const Case cases[] = {
      {"empty page", 300, 10, {}, 100, 50, 0, 0},
      {"beside the first object", 300, 10, {{0, 0, 100, 50}}, 100, 50, 110, 0},
      {"below when the row is full", 150, 10, {{0, 0, 100, 50}}, 100, 50, 0, 60},
      {"wider than the page: at the left edge", 300, 10, {{0, 0, 100, 50}}, 400, 50, 0, 60},
      {"into the gap between two objects", 400, 10, {{0, 0, 100, 50}, {220, 0, 100, 50}}, 100, 50, 110, 0},
      {"past a gap too narrow", 400, 10, {{0, 0, 100, 50}, {150, 0, 100, 50}}, 100, 50, 260, 0},
      {"touching edges without spacing", 300, 0, {{0, 0, 100, 50}}, 100, 50, 100, 0},
  };
  for (const Case& c : cases) {
    LayoutView view;
    view.PageWidth = c.pageWidth;
    view.AutoPlaceSpacingX = view.AutoPlaceSpacingY = c.spacing;
    for (const Box& box : c.placed) addBox(view, box);
    // Starting at -1 makes a call that leaves x or y untouched fail the checks.
    double x = -1, y = -1;
    view.FindFreePlace(c.width, c.height, x, y);
    EXPECT_DOUBLE_EQ(x, c.x) << c.what;
    EXPECT_DOUBLE_EQ(y, c.y) << c.what;
  }
}

// The old positions are ignored: on a page 250 wide the first two fit in one row (0 and 110), and
// the third would end at 320, so it drops to y = 60.
TEST(AutomaticPlacement, PlacesEveryObjectAgainInTableOrder) {
  LayoutView view;
  view.PageWidth = 250;
  for (Box box : {Box{500, 500, 100, 50}, Box{3, 900, 100, 50}, Box{70, 20, 100, 50}}) addBox(view, box);
  view.AutoPlaceAll();
  const double expected[][2] = {{0, 0}, {110, 0}, {0, 60}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_DOUBLE_EQ(view.Object(i)->x, expected[i][0]) << i;
    EXPECT_DOUBLE_EQ(view.Object(i)->y, expected[i][1]) << i;
  }
}

// kMaxObjects is 1000, as the count after the refused add shows; the error text names that limit.
TEST(ObjectTable, HoldsAtMostAThousandObjects) {
  LayoutView view;
  for (int i = 0; i < LayoutView::kMaxObjects; ++i) ASSERT_TRUE(view.AddObject(std::make_unique<LayoutObject>()).ok());
  platform::Result<LayoutObject*> refused = view.AddObject(std::make_unique<LayoutObject>());
  ASSERT_FALSE(refused.ok());
  EXPECT_NE(refused.error().find("1000"), std::string::npos);
  EXPECT_EQ(view.ObjectCount(), 1000);

  // Indexes outside 0 to 999 give null or an error instead of an object.
  EXPECT_EQ(view.Object(1000), nullptr);
  EXPECT_EQ(view.Object(-1), nullptr);
  EXPECT_FALSE(view.DeleteObject(1000).ok());
  EXPECT_FALSE(view.AddObject(nullptr).ok());

  // Deleting the selected object also clears the selection, and the freed slot takes a new object.
  LayoutObject* last = view.Object(999);
  ASSERT_TRUE(view.SelectObject(last, false));
  ASSERT_TRUE(view.DeleteObject(999).ok());
  EXPECT_EQ(view.SelectedObject(), nullptr);
  EXPECT_TRUE(view.AddObject(std::make_unique<LayoutObject>()).ok());
}

// SelectObject returns whether the selection changed, so selecting the same object again returns
// false.
TEST(Selection, FollowsCtrlAndRefusesForeignObjects) {
  LayoutView view;
  view.PageWidth = 1000;
  LayoutObject* a = addBox(view, {0, 0, 10, 10});
  LayoutObject* b = addBox(view, {20, 0, 10, 10});
  LayoutObject* c = addBox(view, {40, 0, 10, 10});

  EXPECT_TRUE(view.SelectObject(a, false));
  EXPECT_FALSE(view.SelectObject(a, false));  // already selected
  EXPECT_TRUE(view.SelectObject(b, false, /*ctrlHeld=*/true));
  EXPECT_TRUE(a->selected && b->selected);
  // With MultiSelect set, a plain select drops every other selected object, resets MultiSelect to
  // 0 and sets the rubber band to its empty form.
  view.MultiSelect = 1;
  EXPECT_TRUE(view.SelectObject(c, false));
  EXPECT_FALSE(a->selected || b->selected);
  EXPECT_TRUE(c->selected);
  EXPECT_EQ(view.MultiSelect, 0);
  EXPECT_EQ(view.RubberBand, (PixelRect{1000000, 1000000, 0, 0}));

  // An object not in the table is refused and the selection stays as it was; selecting null clears
  // it and counts as a change.
  LayoutObject foreign;
  EXPECT_FALSE(view.SelectObject(&foreign, false));
  EXPECT_EQ(view.SelectedObject(), c);
  EXPECT_TRUE(view.SelectObject(nullptr, false));
  EXPECT_FALSE(c->selected);
}

// Each case lists old paths, which paths fail to import and the imports and table expected
// afterwards; the text object stays first and is never imported.
TEST(ObjectTable, SortByNameImportsTheImagesAgainInTheByteOrderOfTheirPaths) {
  struct Case {
    const char* what;
    std::vector<std::string> paths;  // the page's images in table order
    std::vector<std::string> unreadable;
    std::vector<std::string> imported;  // the imports asked, in order
    std::vector<std::string> table;     // the table after: the text first, then the images
  };
  // Paths are compared as unsigned bytes, so 'B' (0x42) comes before 'a' (0x61) and bytes from
  // 0x80 up sort after all of ASCII; equal paths keep their order.
  const Case cases[] = {
      {"upper case before lower, equal paths kept",
       {"/d/b.tif", "/d/a.tif", "/d/B.tif", "/d/a.tif"},
       {},
       {"/d/B.tif", "/d/a.tif", "/d/a.tif", "/d/b.tif"},
       {"text", "/d/B.tif", "/d/a.tif", "/d/a.tif", "/d/b.tif"}},
      {"bytes compared unsigned: UTF-8 after ASCII",
       {"/d/\xC3\xA9t\xC3\xA9.tif", "/d/zebra.tif"},
       {},
       {"/d/zebra.tif", "/d/\xC3\xA9t\xC3\xA9.tif"},
       {"text", "/d/zebra.tif", "/d/\xC3\xA9t\xC3\xA9.tif"}},
      {"an image that cannot be read again keeps its object",
       {"/d/c.tif", "/d/gone.tif", "/d/a.tif"},
       {"/d/gone.tif"},
       {"/d/a.tif", "/d/c.tif", "/d/gone.tif"},
       {"text", "/d/a.tif", "/d/c.tif", "/d/gone.tif (kept)"}},
  };
  for (const Case& c : cases) {
    LayoutView view;
    view.PageWidth = 1000;
    auto text = std::make_unique<LayoutObject>();
    text->kind = ObjectKind::kText;
    text->imagePath = "text";
    ASSERT_TRUE(view.AddObject(std::move(text)).ok());
    std::vector<LayoutObject*> old;
    for (const std::string& path : c.paths) {
      old.push_back(addBox(view, {0, 0, 10, 10}));
      old.back()->imagePath = path;
      old.back()->keptLines = {{"BEFORE " + path}, {"AFTER " + path}};
    }
    // The first and last images are selected so the test can check that reloading clears the
    // selection.
    view.SelectObject(old.front(), false);
    view.SelectObject(old.back(), false, /*ctrlHeld=*/true);

    std::vector<std::string> imported;
    // The importer records each path it is asked for, refuses those listed as unreadable, and
    // otherwise adds a fresh object carrying that path.
    const LayoutView::SortedReload reload = view.ReloadSortedByName([&](const std::string& path) {
      imported.push_back(path);
      if (std::find(c.unreadable.begin(), c.unreadable.end(), path) != c.unreadable.end())
        return platform::Result<LayoutObject*>(platform::Error{"cannot open"});
      LayoutObject* made = addBox(view, {0, 0, 10, 10});
      made->imagePath = path;
      return platform::Result<LayoutObject*>(made);
    });
    EXPECT_EQ(imported, c.imported) << c.what;
    std::vector<std::string> table;
    for (int i = 0; i < view.ObjectCount(); ++i) {
      const LayoutObject* object = view.Object(i);
      // Objects from before the reload are tagged "(kept)": an image that cannot be read again
      // stays in its sorted place as the old object.
      const bool kept = std::find(old.begin(), old.end(), object) != old.end();
      table.push_back(object->imagePath + (kept ? " (kept)" : ""));
      EXPECT_FALSE(object->selected) << c.what << ": " << i;
      // The lines a read kept with an image stay with it, imported again or not.
      if (object->kind != ObjectKind::kText) {
        // New objects are made with no kept lines, so finding them here shows the reload copies
        // each old object's lines onto its replacement.
        EXPECT_EQ(object->keptLines, (LinesKept{{"BEFORE " + object->imagePath}, {"AFTER " + object->imagePath}}))
            << c.what << ": " << i;
      }
    }
    EXPECT_EQ(table, c.table) << c.what;
    // Every image ends up in exactly one of the two lists, made or refused.
    EXPECT_EQ(reload.made.size() + reload.refused.size(), c.paths.size()) << c.what;
    EXPECT_EQ(reload.refused.size(), c.unreadable.size()) << c.what;
    EXPECT_EQ(view.SelectedObject(), nullptr) << c.what;
  }
}

// A page 2000 mm wide shown 1000 pixels wide: 2 mm a pixel.
LayoutView scrollingPage() {
  LayoutView view;
  view.PageWidth = 2000;
  view.PageLength = 10000;
  view.SetClientSize(1000, 100);
  return view;
}

// Page length 10000 mm at 2 mm a pixel scrolls 5000 pixels; a target at 3050 mm puts the top at
// 3000 mm, which is pixel 1500, and the bottom at 3000 + 100 × 2 = 3200.
TEST(Scrolling, PutsTheTarget50MillimetresBelowTheTop) {
  LayoutView view = scrollingPage();
  EXPECT_DOUBLE_EQ(view.MmPerPixel(), 2.0);
  EXPECT_EQ(view.ScrollHeight(), 5000);
  ASSERT_TRUE(view.ScrollToPosition(0, 3050));
  EXPECT_EQ(view.ScrollY(), 1500);
  EXPECT_DOUBLE_EQ(view.VisibleTop(), 3000);
  EXPECT_DOUBLE_EQ(view.VisibleBottom(), 3200);

  // A y of 200001 mm and an x past the 2000 mm width are refused, while 15000 mm stretches the
  // page length to match.
  EXPECT_FALSE(view.ScrollToPosition(0, 200001));
  EXPECT_FALSE(view.ScrollToPosition(2001, 0));
  EXPECT_TRUE(view.ScrollToPosition(0, 15000));
  EXPECT_DOUBLE_EQ(view.PageLength, 15000);
  // With -1, -1 nothing scrolls, but the scroll height follows the new length: 15000 / 2 = 7500.
  EXPECT_TRUE(view.ScrollToPosition(-1, -1));  // only resizes
  EXPECT_EQ(view.ScrollHeight(), 7500);

  // Zoom 2 halves the scale to 1 mm a pixel, but only once RecalcZoom has run; then 1050 mm puts
  // the top at 1000 pixels, and a zoom of 0 is refused without changing the factor.
  ASSERT_TRUE(view.SetZoomFactor(2).ok());
  view.RecalcZoom();
  EXPECT_DOUBLE_EQ(view.MmPerPixel(), 1.0);
  ASSERT_TRUE(view.ScrollToPosition(500, 1050));
  EXPECT_EQ(view.ScrollX(), 500);
  EXPECT_EQ(view.ScrollY(), 1000);
  EXPECT_FALSE(view.SetZoomFactor(0).ok());
  EXPECT_EQ(view.ZoomFactor(), 2);
}

// At 2 mm a pixel the box at 100, 40, 50 wide maps to pixels 50, 20, 25; scrolling down 10 pixels
// and recalculating gives pxY = 20 − 10.
TEST(Scrolling, ZoomMovesTheObjectsPixels) {
  LayoutView view = scrollingPage();
  LayoutObject* object = addBox(view, {100, 40, 50, 20});
  view.RecalcZoom();
  EXPECT_EQ(object->pxX, 50);
  EXPECT_EQ(object->pxY, 20);
  EXPECT_EQ(object->pxWidth, 25);
  view.SetScrollPosition(0, 10);
  view.RecalcZoom();
  EXPECT_EQ(object->pxY, 10);
}

// Selecting with scrolling on brings an object at 4050 mm to 50 mm below the top, as
// ScrollToPosition does.
TEST(Scrolling, SelectingAnObjectOutOfSightScrollsToIt) {
  LayoutView view = scrollingPage();
  LayoutObject* far = addBox(view, {0, 4050, 10, 10});
  ASSERT_TRUE(view.SelectObject(far, true));
  EXPECT_DOUBLE_EQ(view.VisibleTop(), 4000);
}

// Digits 400 ms apart make "12", read as metres: 12000 mm, past the page end, so the page grows to
// that length.
TEST(Keys, DigitsTypedQuicklyGoToThatMetre) {
  LayoutView view = scrollingPage();
  view.OnChar('1', 1000);
  view.OnChar('2', 1400);
  view.OnChar('\r', 5000);
  EXPECT_DOUBLE_EQ(view.PageLength, 12000);

  // A pause of more than 500 ms starts a new number.
  view.OnChar('1', 10000);
  // 501 ms after the first digit the '2' starts a new number, so 2 m is the target and the top is
  // 2000 − 50 = 1950.
  view.OnChar('2', 10501);
  view.OnChar('\r', 10600);
  EXPECT_DOUBLE_EQ(view.VisibleTop(), 1950);

  // A fourth digit of one number is ignored.
  for (char digit : std::string("1234")) view.OnChar(digit, 20000);
  view.OnChar('\r', 20000);
  // Only "123" counts, so the page grows to 123000 mm.
  EXPECT_DOUBLE_EQ(view.PageLength, 123000);
}

// OnChar returns a command for the caller to act on; with nothing selected 'f' returns kNone.
TEST(Keys, DotSelectsTheNextObjectAndOtherKeysAreReturned) {
  LayoutView view = scrollingPage();
  EXPECT_EQ(view.OnChar('f', 0), LayoutView::KeyCommand::kNone);  // nothing selected
  LayoutObject* a = addBox(view, {0, 0, 10, 10});
  LayoutObject* b = addBox(view, {20, 0, 10, 10});
  // Each '.' selects the next object in table order and wraps from the last to the first.
  view.OnChar('.', 0);
  EXPECT_EQ(view.SelectedObject(), a);
  view.OnChar('.', 0);
  EXPECT_EQ(view.SelectedObject(), b);
  view.OnChar('.', 0);
  EXPECT_EQ(view.SelectedObject(), a);
  EXPECT_EQ(view.OnChar('f', 0), LayoutView::KeyCommand::kOpenImageFolder);
  EXPECT_EQ(view.OnChar('r', 0), LayoutView::KeyCommand::kDeleteLayout);
}

// A page without objects is never ready; passing true refuses even a page with an object.
TEST(PrintState, ReadyOnlyWithObjectsAndInEngravingOnlyWithRasters) {
  LayoutView view;
  EXPECT_FALSE(view.IsReadyToPrint(false));
  LayoutObject* object = addBox(view, {0, 0, 10, 10});
  EXPECT_TRUE(view.IsReadyToPrint(false));
  EXPECT_FALSE(view.IsReadyToPrint(true));
  // In engraving mode an object needs a raster or an image type of 3 before the page is ready.
  view.EngravingMode = true;
  EXPECT_FALSE(view.IsReadyToPrint(false));
  object->raster = "Raster/fine.rst";
  EXPECT_TRUE(view.IsReadyToPrint(false));
  object->raster.clear();
  object->imageType = 3;
  EXPECT_TRUE(view.IsReadyToPrint(false));
}

// GetLayerCopies reads the layer pairs in order and stops at the first pair left empty, so the
// pair at index 3 is skipped because index 2 is empty.
TEST(PrintState, LayerCopiesEndAtTheFirstEmptyPair) {
  LayoutView view;
  EXPECT_TRUE(view.GetLayerCopies().empty());
  LayoutObject* object = addBox(view, {0, 0, 10, 10});
  object->layerUse[0] = {1, 4};
  object->layerUse[1] = {2, 5};
  object->layerUse[3] = {3, 6};  // after the empty pair: not a copy
  EXPECT_EQ(view.GetLayerCopies(), (std::vector<LayerUse>{{1, 4}, {2, 5}}));
}

// Mode 0 prints the three values, mode 3 two uppercase hex digits each (10 becomes 0A), mode 4
// joins the mode 2 and mode 0 texts with a comma, and mode 5 prints the proof colour after "P"
// when a proof function is given; an unknown mode prints nothing.
TEST(ColourReadout, FormatsEachMode) {
  const ProofColour darker = [](int r, int g, int b) { return std::array<int, 3>{r / 2, g / 2, b / 2}; };
  struct Case {
    int r, g, b, mode;
    const ProofColour* proof;
    const char* text;
  };
  const Case cases[] = {
      {1, 2, 3, 0, nullptr, "1 2 3"},        {255, 0, 0, 1, nullptr, "0 100 100"},
      {128, 128, 128, 1, nullptr, "0 0 50"}, {255, 255, 255, 2, nullptr, "W87G7"},
      {0, 0, 0, 2, nullptr, "00000"},        {10, 11, 12, 3, nullptr, "0A0B0C"},
      {255, 255, 255, 4, nullptr, "W87G7,255 255 255"},
      {100, 50, 20, 5, nullptr, "100 50 20"}, {100, 50, 20, 5, &darker, "P 50 25 10"},
      {1, 2, 3, 9, nullptr, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(LayoutView::FormatColour(c.r, c.g, c.b, c.mode, c.proof), c.text) << c.mode;
}

// A profile must be a bare file name: a parent step or any folder separator is refused.
TEST(PageSettings, ProofingProfileIsOneFileNameOfTheProfileFolder) {
  test_support::ScratchFolder data;
  LayoutView view;
  EXPECT_FALSE(view.SetProofingProfile("../secret.icc").ok());
  EXPECT_FALSE(view.SetProofingProfile("a/b.icc").ok());
  ASSERT_TRUE(view.SetProofingProfile("Proof.icc").ok());

  // With no default file the load still succeeds and leaves the profile empty; otherwise the first
  // word after leading spaces is taken, "None" means no profile, and a path in the file is an
  // error that leaves the profile empty.
  ASSERT_TRUE(view.LoadDefaultProofingProfile(data.str()).ok());  // no default file
  EXPECT_EQ(view.ProofingProfile(), "");
  data.writeFile("Proofing ICC/default", "  Fogra39.icc and more\n");
  ASSERT_TRUE(view.LoadDefaultProofingProfile(data.str()).ok());
  EXPECT_EQ(view.ProofingProfile(), "Fogra39.icc");
  data.writeFile("Proofing ICC/default", "None\n");
  ASSERT_TRUE(view.LoadDefaultProofingProfile(data.str()).ok());
  EXPECT_EQ(view.ProofingProfile(), "");
  data.writeFile("Proofing ICC/default", "../../etc/x.icc\n");
  EXPECT_FALSE(view.LoadDefaultProofingProfile(data.str()).ok());
  EXPECT_EQ(view.ProofingProfile(), "");

  // 100 'a' bytes plus a two-byte character are cut down to 79 bytes.
  view.SetJobDescription(std::string(100, 'a') + "\xC3\xA9");
  EXPECT_EQ(view.JobDescription().size(), 79u);
}

// Works on the program-wide page and empties it again with ResetLayoutView.
TEST(PageSettings, TheProgramsPageCanBeReset) {
  addBox(TheLayoutView(), {0, 0, 10, 10});
  EXPECT_EQ(TheLayoutView().ObjectCount(), 1);
  ResetLayoutView();
  EXPECT_EQ(TheLayoutView().ObjectCount(), 0);
}

}  // namespace
