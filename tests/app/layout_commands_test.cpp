// The editing commands on the page model: which object is current after a delete, what a
// duplicate copies and where, the next atlas page, centring in the positioning mask and
// rotation; and the enabled and checked states of the main window's commands.

#include "layout/layout_commands.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "layout/colour_atlas_page.h"
#include "layout/layout_command_state.h"
#include "layout/layout_view.h"

namespace {

// Each test gets a new fixture, so every test starts from an empty page 2000 mm wide and 5000 mm
// long; the mask copy cases rely on that length.
class LayoutCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    page_.PageWidth = 2000;
    page_.PageLength = 5000;
    page_.SetClientSize(800, 600);
  }

  // The width and height go into the image size and the total size as well, so the placement code
  // sees the object's full extent without a placement pass. The returned pointer stays owned by
  // page_ and is only valid while the object is on the page.
  LayoutObject* AddImage(const std::string& name, double width = 100, double height = 50) {
    auto object = std::make_unique<LayoutObject>();
    object->kind = ObjectKind::kImage;
    object->imagePath = name;
    object->width = object->imageWidthMm = object->totalWidth = width;
    object->height = object->imageHeightMm = object->totalHeight = height;
    return page_.AddObject(std::move(object)).value();
  }

  // Lists the image paths in page order, so a case can check both which objects a delete removed
  // and that the rest kept their order.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (int index = 0; index < page_.ObjectCount(); ++index) names.push_back(page_.Object(index)->imagePath);
    return names;
  }

  LayoutView page_;
};

// Traced cases on a, b, c: deleting a leaves b, c with b current because a has no previous object;
// deleting c makes b current; deleting b makes a current; deleting c and a leaves only b; deleting
// all three empties the page.
TEST_F(LayoutCommandsTest, DeleteKeepsOrderAndMakesThePreviousObjectCurrent) {
  struct Case {
    std::vector<int> selected;  // the first is the current object
    std::vector<std::string> left;
    std::string current;
  };
  const std::vector<Case> cases = {
      {{0}, {"b", "c"}, "b"},
      {{2}, {"a", "b"}, "b"},
      {{1}, {"a", "c"}, "a"},
      {{2, 0}, {"b"}, "b"},
      {{1, 0, 2}, {}, ""},
  };
  // Each case rebuilds a, b, c, because the delete changes the page the next case would use.
  for (const Case& test : cases) {
    page_.DeleteAllObjects();
    for (const char* name : {"a", "b", "c"}) AddImage(name);
    // The page's extra black override is switched on so the case can check that a partial delete
    // keeps it and emptying the page clears it.
    page_.ExtraBlackOverride = true;
    // The first index becomes current through SelectObject, then every listed index, the current
    // one included, gets its selected flag.
    page_.SelectObject(page_.Object(test.selected.front()), false);
    for (int index : test.selected) page_.Object(index)->selected = true;

    const DeleteResult result = DeleteSelectedObjects(page_);
    // The indices in a case are distinct, so the deleted count equals the number selected.
    EXPECT_EQ(result.deleted, static_cast<int>(test.selected.size()));
    EXPECT_EQ(Names(), test.left);
    EXPECT_EQ(result.pageEmptied, test.left.empty());
    if (test.left.empty()) {
      EXPECT_EQ(page_.SelectedObject(), nullptr);
      EXPECT_FALSE(page_.ExtraBlackOverride);
    } else {
      ASSERT_NE(page_.SelectedObject(), nullptr);
      EXPECT_EQ(page_.SelectedObject()->imagePath, test.current);
      EXPECT_TRUE(page_.ExtraBlackOverride);
    }
  }
}

// The source sits on colourway 2 of three names, so the next colourway wraps to 0. Rotation,
// remarks and profile are copied, the raster name is not, and the copy is marked for reloading.
TEST_F(LayoutCommandsTest, DuplicateCopiesAnImageBesideItWithTheNextColourway) {
  LayoutObject* source = AddImage("tiles.tif", 300, 200);
  source->colorwayNames = {"Red", "Sand", "Navy"};
  source->colorway = 2;
  source->rotation = 90;
  source->remarks = "first";
  source->raster = "fine.ras";
  source->profileData = {1, 2, 3};
  source->profileName = "Scanner";
  page_.SelectObject(source, false);

  // The copy becomes the current object and the source loses its selection.
  LayoutObject* copy = DuplicateSelectedObject(page_, 0);
  ASSERT_NE(copy, nullptr);
  ASSERT_EQ(page_.ObjectCount(), 2);
  EXPECT_EQ(page_.SelectedObject(), copy);
  EXPECT_FALSE(source->selected);
  EXPECT_EQ(copy->imagePath, "tiles.tif");
  EXPECT_EQ(copy->colorway, 0);
  EXPECT_EQ(copy->rotation, 90);
  EXPECT_EQ(copy->remarks, "first");
  EXPECT_EQ(copy->profileData, source->profileData);
  EXPECT_EQ(copy->profileName, "Scanner");
  EXPECT_EQ(copy->width, 300);
  EXPECT_TRUE(copy->raster.empty());
  EXPECT_TRUE(copy->reloadPending);
  // Not on top of the source.
  EXPECT_TRUE(copy->x >= source->x + 300 || copy->y >= source->y + 200) << copy->x << "," << copy->y;
}

// The first call runs on an empty page with no current object. Each later pass builds an image and
// then overwrites its kind, so only the kind decides the refusal, and the count of 1 shows nothing
// was added.
TEST_F(LayoutCommandsTest, DuplicateIsRefusedWithoutAnObjectOfAKindThatIsCopied) {
  EXPECT_EQ(DuplicateSelectedObject(page_, 0), nullptr);
  for (ObjectKind kind : {ObjectKind::kMissingImage, ObjectKind::kChartPage, ObjectKind::kSaturationPage,
                          ObjectKind::kText}) {
    page_.DeleteAllObjects();
    LayoutObject* object = AddImage("x");
    object->kind = kind;
    page_.SelectObject(object, false);
    EXPECT_EQ(DuplicateSelectedObject(page_, 0), nullptr) << static_cast<int>(kind);
    EXPECT_EQ(page_.ObjectCount(), 1);
  }
}

// 1 by 1 mm images fill the page to kMaxObjects, so the refusal comes from the object limit and
// not from lack of room.
TEST_F(LayoutCommandsTest, DuplicateIsRefusedOnAFullPage) {
  for (int index = 0; index < LayoutView::kMaxObjects; ++index) AddImage("x", 1, 1);
  page_.SelectObject(page_.Object(0), false);
  EXPECT_EQ(DuplicateSelectedObject(page_, 0), nullptr);
  EXPECT_EQ(page_.ObjectCount(), LayoutView::kMaxObjects);
}

// The duplicate of page 72 wraps to page 1 with the same suffix, as the NextAtlasPageCode cases
// show, and both code formats carry over to the copy's atlas page.
TEST_F(LayoutCommandsTest, DuplicateOfAnAtlasPageShowsTheNextPageWithTheSameLabels) {
  auto page = std::make_unique<LayoutObject>();
  ASSERT_TRUE(page->CreateAtlasWindow("A72.3", 16, ObjectKind::kAtlasPage, page_));
  page->atlasPage->codeFormat = 2;
  page->atlasPage->secondCodeFormat = 4;
  LayoutObject* source = page_.AddObject(std::move(page)).value();
  page_.SelectObject(source, false);

  LayoutObject* copy = DuplicateSelectedObject(page_, 0);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->kind, ObjectKind::kAtlasPage);
  EXPECT_EQ(copy->atlasName, "A1.3");
  ASSERT_NE(copy->atlasPage, nullptr);
  EXPECT_EQ(copy->atlasPage->codeFormat, 2);
  EXPECT_EQ(copy->atlasPage->secondCodeFormat, 4);
}

// Traced against the mask comment: the columns span 20..120, 130..230 and 240..340 and the rows
// start at 0 and 100. A copy keeps the source's offset in its cell, so y 30 in row 0 goes to 130
// in the next row. With left Alt the copy lands 10 mm under the source's bottom edge: 40 + 50 + 10
// = 100, and 30 + 50 + 10 = 90.
TEST_F(LayoutCommandsTest, CopyGoesUnderTheSourceOrAlongAndDownThePositioningMask) {
  struct Case {
    const char* what;
    bool mask;
    CopyKeys keys;
    double x, y, width;  // the source, 50 mm high
    double copyX, copyY;
  };
  // Mask: 3 columns of 100 mm from 20 mm, 10 mm apart; 2 rows of 80 mm, 20 mm apart.
  const std::vector<Case> cases = {
      {"left Alt: right under it", false, {.leftAlt = true}, 30, 40, 100, 30, 100},
      {"centre in the last column: first column, next row", true, {}, 240, 30, 60, 20, 130},
      {"centre in the middle column: next column", true, {}, 130, 30, 60, 240, 30},
      {"centre between the cells: where it went before", true, {.leftAlt = true}, 0, 30, 20, 0, 90},
      {"Ctrl: next row", true, {.ctrl = true}, 130, 30, 60, 130, 130},
      {"Ctrl past the page's length: first row, next column", true, {.ctrl = true}, 130, 4950, 60, 240, 4850},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    page_.DeleteAllObjects();
    // The mask is rebuilt for each case, so its switch follows c.mask and the grid is the same in
    // every case.
    page_.MaskSettings = MaskGridSettings{c.mask, 3, 2, 20, 0, 10, 20, 100, 80, 1100, 1500};
    LayoutObject* source = AddImage("tiles.tif", c.width, 50);
    source->x = c.x;
    source->y = c.y;
    page_.SelectObject(source, false);
    // Unlike DuplicateSelectedObject, this takes the held keys, which decide between under the
    // source, the next column and the next row.
    LayoutObject* copy = CopySelectedObject(page_, c.keys, 0);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(page_.SelectedObject(), copy);
    EXPECT_DOUBLE_EQ(copy->x, c.copyX);
    EXPECT_DOUBLE_EQ(copy->y, c.copyY);
  }
}

// This differs from the duplicate: the copy keeps colourway 2 instead of moving on to the next
// one.
TEST_F(LayoutCommandsTest, CopyKeepsTheColourwayAndTheAtlasPage) {
  LayoutObject* source = AddImage("tiles.tif", 300, 200);
  source->colorwayNames = {"Red", "Sand", "Navy"};
  source->colorway = 2;
  source->profileData = {1, 2, 3};
  source->profileName = "Scanner";
  page_.SelectObject(source, false);
  LayoutObject* copy = CopySelectedObject(page_, {}, 0);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->colorway, 2);
  EXPECT_EQ(copy->profileData, source->profileData);
  EXPECT_EQ(copy->profileName, "Scanner");
  EXPECT_TRUE(copy->reloadPending);
  EXPECT_TRUE(copy->x >= source->x + 300 || copy->y >= source->y + 200) << copy->x << "," << copy->y;

  // The last atlas page is copied as itself (not as a page 0 that does not exist).
  auto atlas = std::make_unique<LayoutObject>();
  // Page 72 is the last page, the one the duplicate would wrap to 1; the copy keeps "A72.3".
  ASSERT_TRUE(atlas->CreateAtlasWindow("A72.3", 16, ObjectKind::kAtlasPage, page_));
  atlas->atlasPage->codeFormat = 2;
  page_.SelectObject(page_.AddObject(std::move(atlas)).value(), false);
  copy = CopySelectedObject(page_, {}, 0);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->atlasName, "A72.3");
  EXPECT_EQ(copy->atlasPage->codeFormat, 2);

  // What the duplicate refuses, the copy refuses.
  for (ObjectKind kind : {ObjectKind::kMissingImage, ObjectKind::kChartPage, ObjectKind::kText}) {
    LayoutObject* other = AddImage("x");
    other->kind = kind;
    page_.SelectObject(other, false);
    // The count is taken before each call, since the objects added by earlier passes stay on the
    // page.
    const int count = page_.ObjectCount();
    EXPECT_EQ(CopySelectedObject(page_, {}, 0), nullptr) << static_cast<int>(kind);
    EXPECT_EQ(page_.ObjectCount(), count);
  }
}

// The first call runs on an empty page and reports false. After three images are added, object 1
// is current, yet select all makes object 0 current and sets MultiSelect to 1.
TEST_F(LayoutCommandsTest, SelectAllSelectsEveryObjectWithTheFirstCurrent) {
  EXPECT_FALSE(SelectAllObjects(page_));
  for (const char* name : {"a", "b", "c"}) AddImage(name);
  page_.SelectObject(page_.Object(1), false);
  EXPECT_TRUE(SelectAllObjects(page_));
  EXPECT_EQ(page_.SelectedObject(), page_.Object(0));
  EXPECT_EQ(page_.MultiSelect, 1);
  for (int index = 0; index < page_.ObjectCount(); ++index) EXPECT_TRUE(page_.Object(index)->selected) << index;
  // A delete then takes them all.
  EXPECT_EQ(DeleteSelectedObjects(page_).deleted, 3);
}

// Atlas pages wrap after 72 and square pages after 360, both back to 1, and the part after '.' or
// '/' is kept. A code without a suffix counts on ("C12" to "C13"), and an empty code stays empty.
TEST(NextAtlasPageCode, CountsOnAndWrapsAroundThePages) {
  struct Case {
    const char* code;
    ObjectKind kind;
    const char* next;
  };
  const Case cases[] = {
      {"A72.3", ObjectKind::kAtlasPage, "A1.3"},
      {"A5.3", ObjectKind::kAtlasPage, "A6.3"},
      {"B360/2", ObjectKind::kSquarePage, "B1/2"},
      {"B72/2", ObjectKind::kSquarePage, "B73/2"},
      {"C12", ObjectKind::kAtlasPage, "C13"},
      {"", ObjectKind::kAtlasPage, ""},
  };
  for (const Case& test : cases) EXPECT_EQ(NextAtlasPageCode(test.code, test.kind), test.next) << test.code;
}

// The mask has 2 by 2 cells of 100 by 50 mm starting at (5, 10), 20 mm apart across and 10 mm
// apart down. The new position is the chosen cell's centre minus half the object's extent, or half
// the repeat when one is set. Example: start 0 with a 40 mm repeat gives centre 20 in cell 0, and
// 35 - 20 = 15.
TEST_F(LayoutCommandsTest, CentreInMaskMovesToTheCellHoldingTheCentreOrTheNearestEdge) {
  struct Case {
    bool vertical;
    double start;
    double repeat;
    double expected;
  };
  const Case cases[] = {
      // Cells 10..60 and 70..120 down; the object is 100 high.
      {true, 0, 0, -15},    // centre 50 inside cell 0 (centre 35)
      {true, 20, 0, 45},    // centre 70 on cell 1's top edge (centre 95)
      {true, 400, 0, 45},   // far below: nearest is cell 1's bottom edge
      {true, 0, 40, 15},    // the repeat's 40 counts: centre 20 in cell 0
      // Cells 5..105 and 125..225 across; the object is 60 wide.
      {false, 100, 0, 145},  // centre 130 inside cell 1 (centre 175)
      {false, 0, 0, 25},     // centre 30 inside cell 0 (centre 55)
  };
  for (const Case& test : cases) {
    page_.DeleteAllObjects();
    page_.PageWidth = 2000;
    // The page width is set again before each case because the across cases place the object
    // against it.
    page_.MaskSettings = MaskGridSettings{true, 2, 2, 5, 10, 20, 10, 100, 50, 1100, 1500};
    LayoutObject* object = AddImage("x", 60, 100);
    if (test.vertical) {
      object->y = test.start;
      object->repeatHeight = test.repeat;
    } else {
      object->x = test.start;
      object->repeatWidth = test.repeat;
    }
    page_.SelectObject(object, false);
    ASSERT_TRUE(CenterInMask(page_, test.vertical, 0));
    EXPECT_EQ(test.vertical ? object->y : object->x, test.expected)
        << (test.vertical ? "down from " : "across from ") << test.start;
  }
}

// With nothing current the command reports false and moves nothing.
TEST_F(LayoutCommandsTest, CentreInMaskNeedsACurrentObject) { EXPECT_FALSE(CenterInMask(page_, true, 0)); }

// A change of 90 or 270 degrees swaps the sizes. The repeat width and the X step then move to the
// height and the Y step, which start at 0. A change of 180 or 0 degrees leaves every size as it
// was.
TEST_F(LayoutCommandsTest, RotationSwapsSizesOnAQuarterTurnOnly) {
  struct Case {
    int from, to;
    bool swapped;
  };
  const Case cases[] = {{0, 90, true}, {90, 270, false}, {90, 180, true}, {180, 180, false}};
  for (const Case& test : cases) {
    page_.DeleteAllObjects();
    LayoutObject* object = AddImage("x", 100, 50);
    object->repeatWidth = 300;
    object->stepX = 10;
    object->rotation = static_cast<std::int16_t>(test.from);
    page_.SelectObject(object, false);
    RotateSelected(page_, test.to, 0);
    EXPECT_EQ(object->rotation, test.to);
    EXPECT_EQ(object->width, test.swapped ? 50 : 100) << test.from << " to " << test.to;
    EXPECT_EQ(object->imageHeightMm, test.swapped ? 100 : 50);
    EXPECT_EQ(object->repeatHeight, test.swapped ? 300 : 0);
    EXPECT_EQ(object->stepY, test.swapped ? 10 : 0);
  }
}

// The current image and the second selected image turn, which gives the count of 2. The unselected
// third image keeps 0.
TEST_F(LayoutCommandsTest, RotationTurnsEverySelectedImageWhenTheCurrentOneIsAnImage) {
  LayoutObject* first = AddImage("a");
  LayoutObject* second = AddImage("b");
  LayoutObject* third = AddImage("c");
  page_.SelectObject(first, false);
  second->selected = true;
  EXPECT_EQ(RotateSelected(page_, 90, 0), 2);
  EXPECT_EQ(second->rotation, 90);
  EXPECT_EQ(third->rotation, 0);

  // Once the current object is a text, nothing turns and the count is 0, even though the second
  // image is still selected.
  first->kind = ObjectKind::kText;
  EXPECT_EQ(RotateSelected(page_, 180, 0), 0);
  EXPECT_EQ(second->rotation, 90);
}

// Each case names a command, a context and the expected enabled and checked flags. The contexts
// differ from the default one only in the fields set below, so each case isolates what a command
// depends on.
TEST(CommandStates, FollowThePageThePrinterAndTheEdition) {
  using namespace command_ids;
  CommandContext empty;
  CommandContext full;
  full.objectCount = 2;
  full.objectSelected = full.imageSelected = true;
  full.selectedRotation = 180;
  full.hasCalibration = full.canPrint = full.gridSnap = full.maskEnabled = full.iccSupport = true;
  // This context has no calibration and cannot print, which is what the archive, colour search and
  // proofing cases check against.
  CommandContext uncalibrated = full;
  uncalibrated.hasCalibration = uncalibrated.canPrint = false;
  // Edition 1 turns off the colour atlas. Unit 3 is the value under which the metres item is
  // checked.
  CommandContext edition1 = full;
  edition1.edition = 1;
  edition1.unit = 3;
  CommandContext sequence = full;
  sequence.sequenceEnabled = true;
  // A driver that prints the heads test but has no cleaning.
  CommandContext testDrawOnly;
  testDrawOnly.headsTestDraw = true;
  CommandContext cleaningOnly;
  cleaningOnly.headsCleaning = true;

  struct Case {
    int id;
    const CommandContext* context;
    CommandState expected;
  };
  const Case cases[] = {
      {kNewLayout, &empty, {true, false}},
      {kSaveLayout, &empty, {false, false}},
      {kSaveLayout, &full, {true, false}},
      {kDelete, &empty, {false, false}},
      {kDuplicate, &full, {true, false}},
      {kCopy, &empty, {false, false}},
      {kCopy, &full, {true, false}},
      {kSelectAll, &empty, {false, false}},
      {kSelectAll, &full, {true, false}},
      {kSortObjectsByName, &empty, {false, false}},
      {kSortObjectsByName, &full, {true, false}},
      {kGeneralSettings, &empty, {true, false}},
      {kAbout, &empty, {true, false}},
      {kCrop, &empty, {false, false}},
      {kCrop, &full, {true, false}},
      {kSaveArchive, &full, {true, false}},
      {kSaveArchive, &uncalibrated, {false, false}},
      {kGridSetup, &empty, {true, false}},
      {kGridSetup, &full, {true, true}},
      {kPrint, &empty, {false, false}},
      {kPrintSuspended, &full, {true, false}},
      {kPrintSequence, &empty, {false, false}},
      {kPrintSequence, &full, {true, false}},
      {kPrintSequence, &sequence, {true, true}},
      {kAddToNewJobs, &empty, {false, false}},
      {kAddToNewJobs, &full, {true, false}},
      {kNewJobsList, &empty, {true, false}},
      {kPrintedJobList, &empty, {false, false}},
      {kColorAtlas, &full, {true, false}},
      {kColorAtlas, &edition1, {false, false}},
      {kColourSearch, &full, {true, false}},
      {kColourSearch, &uncalibrated, {false, false}},
      {kProofingProfile, &full, {true, false}},
      {kProofingProfile, &uncalibrated, {false, false}},
      {kProofingProfile, &empty, {false, false}},
      {kMaskCenterDown, &full, {true, false}},
      {kMaskCenterAcross, &empty, {false, false}},
      {kRotate180, &full, {true, true}},
      {kRotate90, &full, {true, false}},
      {kRotate0, &empty, {false, false}},
      {kUnitMm, &empty, {true, true}},
      {kUnitCm, &empty, {true, false}},
      {kUnitMetres, &edition1, {true, true}},
      {kHeadsTestDraw, &full, {false, false}},
      {kHeadsTestDraw, &testDrawOnly, {true, false}},
      {kHeadsTestDraw, &cleaningOnly, {false, false}},
      {kHeadsCleaning, &testDrawOnly, {false, false}},
      {kHeadsCleaning, &cleaningOnly, {true, false}},
      {kReferenceManual, &empty, {true, false}},
      {kIdleKey, &empty, {true, false}},
      {kDataImportKey, &empty, {false, false}},
      {kDataImportKey, &full, {false, false}},
  };
  for (const Case& test : cases) {
    // The message prints the command id and the edition, because several cases share a context.
    EXPECT_EQ(CommandStateOf(test.id, *test.context), test.expected) << test.id << " edition " << test.context->edition;
  }
  // The colour atlas is enabled in editions 0, 2 and 3 and disabled in 1, 4, 5 and 6.
  for (int edition : {0, 2, 3}) {
    CommandContext context = full;
    context.edition = edition;
    EXPECT_TRUE(CommandStateOf(kColorAtlas, context).enabled) << edition;
  }
  for (int edition : {1, 4, 5, 6}) {
    CommandContext context = full;
    context.edition = edition;
    EXPECT_FALSE(CommandStateOf(kColorAtlas, context).enabled) << edition;
  }
}

}  // namespace

namespace {

// Traced: (1001 - 100) / 2 is 450.5 and lands on 450; with a 300 mm repeat, (1001 - 300) / 2 is
// 350.5 and lands on 350. The profile toggle flips between 1 and 0 only while profile data exists.
// With no profile data the command still returns true but the flag stays 0.
TEST_F(LayoutCommandsTest, ObjectCommandsOfTheContextMenuChangeTheCurrentObject) {
  LayoutObject* object = AddImage("x", 100, 50);
  object->x = 10;
  object->profileData = {1, 2};
  page_.PageWidth = 1001;
  page_.SelectObject(object, false);

  EXPECT_TRUE(RunObjectCommand(page_, command_ids::kCenterAcrossPage, 0));
  EXPECT_EQ(object->x, 450) << "(1001 - 100) / 2, whole millimetres";
  object->repeatWidth = 300;
  EXPECT_TRUE(RunObjectCommand(page_, command_ids::kCenterAcrossPage, 0));
  EXPECT_EQ(object->x, 350) << "the repeat is centred";

  EXPECT_TRUE(RunObjectCommand(page_, command_ids::kRotate270, 0));
  EXPECT_EQ(object->rotation, 270);

  EXPECT_TRUE(RunObjectCommand(page_, command_ids::kToggleEmbeddedProfile, 0));
  EXPECT_EQ(object->useEmbeddedProfile, 1);
  EXPECT_TRUE(RunObjectCommand(page_, command_ids::kToggleEmbeddedProfile, 0));
  EXPECT_EQ(object->useEmbeddedProfile, 0);
  object->profileData.clear();
  EXPECT_TRUE(RunObjectCommand(page_, command_ids::kToggleEmbeddedProfile, 0));
  EXPECT_EQ(object->useEmbeddedProfile, 0) << "no profile to use";

  // The mask commands do nothing while the mask is off.
  const double y = object->y;
  // Only the mask's first field, the switch, is off; the cells match the centring test.
  page_.MaskSettings = MaskGridSettings{false, 2, 2, 5, 10, 20, 10, 100, 50, 1100, 1500};
  EXPECT_TRUE(RunObjectCommand(page_, command_ids::kMaskCenterDown, 0));
  EXPECT_EQ(object->y, y);

  // Colour chips belong to a window.
  EXPECT_FALSE(RunObjectCommand(page_, 32831, 0));
}

}  // namespace
