// The colour chip and remark options of image objects and the page's defaults: the menu
// items' states, the switches on several selected objects, what the chip and remark
// dialogs show and store, the remark height prefix and the "$S" code; the head band's
// page width, the auto-place spacing and the grid of copies.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/options/chip_options.h"
#include "app/options/copy_grid.h"
#include "app/options/head_band.h"
#include "app/options/option_bits.h"
#include "app/options/remark_options.h"
#include "app/startup/editions.h"
#include "layout/layout_object.h"
#include "layout/layout_view.h"

namespace {

using namespace object_options;
using namespace option_command;

// This mask lets a test image offer all chip and remark items, and the remarks-only mask below
// disables the chip items while the remark items stay enabled.
constexpr int kAllOptionsAllowed = 97;  // bands, codes and remarks
constexpr int kRemarksOnlyAllowed = 64;

// The page is 1000 mm wide and 5000 mm long, which the head band and copy grid cases compute
// against.
class LayoutOptionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    page_.PageWidth = 1000;
    page_.PageLength = 5000;
    page_.SetClientSize(800, 600);
  }

  // SetPlacement derives the total size from the options, so chip bands count in totalWidth only
  // through it.
  LayoutObject* AddImage(const std::string& path, int options = 0, int allowed = kAllOptionsAllowed) {
    auto object = std::make_unique<LayoutObject>();
    object->kind = ObjectKind::kImage;
    object->imagePath = path;
    object->width = object->imageWidthMm = 100;
    object->height = object->imageHeightMm = 50;
    object->options = options;
    object->allowedOptions = allowed;
    LayoutObject* added = page_.AddObject(std::move(object)).value();
    added->SetPlacement(nullptr, page_, kEditionStandard);
    return added;
  }

  // Selects the objects, the first one current.
  void Select(const std::vector<LayoutObject*>& objects) {
    // SelectObject makes the first object current, then each object's selected flag is set, so
    // every listed object is selected.
    page_.SelectObject(objects.front(), false);
    for (LayoutObject* object : objects) object->selected = true;
  }

  LayoutView page_;
};

// With no selection, checked follows the page's default bits, set to kBands before each case. With
// an image current, checked follows its options and enabled follows its allowed mask. The remarks
// text and print remarks items stay enabled under any mask, even 0.
TEST_F(LayoutOptionsTest, ItemStatesFollowTheCurrentImageOrTheDefaults) {
  struct Case {
    const char* what;
    int commandId;
    bool select;  // an image with `options` and `allowed` is current
    int options, allowed;
    OptionItemState state;
  };
  const std::vector<Case> cases = {
      {"no selection: the default bit", kColorChips, false, 0, 0, {true, true}},
      {"no selection: a default bit off", kChipCodes, false, 0, 0, {true, false}},
      {"chips on", kColorChips, true, kBands, kAllOptionsAllowed, {true, true}},
      {"position radio", kChipsRight, true, kBands | kBandRight, kAllOptionsAllowed, {true, true}},
      {"other position", kChipsLeft, true, kBands | kBandRight, kAllOptionsAllowed, {true, false}},
      {"remarks only: chips disabled", kColorChips, true, 0, kRemarksOnlyAllowed, {false, false}},
      {"remarks only: position disabled", kChipsTop, true, 0, kRemarksOnlyAllowed, {false, false}},
      {"remarks only: properties disabled", kChipProperties, true, 0, kRemarksOnlyAllowed, {false, false}},
      {"remarks only: remarks enabled", kRemarksLine, true, kRemarks, kRemarksOnlyAllowed, {true, true}},
      {"remarks text always", kRemarksText, true, 0, 0, {true, false}},
      {"print remarks", kPrintRemarks, true, 0, kRemarksOnlyAllowed, {true, false}},
  };
  for (const Case& test : cases) {
    page_.DeleteAllObjects();
    page_.Options = kBands;
    if (test.select) Select({AddImage("a.tif", test.options, test.allowed)});
    const OptionItemState state = OptionCommandState(page_, test.commandId);
    EXPECT_EQ(state.enabled, test.state.enabled) << test.what;
    EXPECT_EQ(state.checked, test.state.checked) << test.what;
  }

  // A text object is no image: its items are disabled.
  page_.DeleteAllObjects();
  // The text object is created with its data and window, so it is a real current object of another
  // kind, not an image with its kind changed.
  auto text = std::make_unique<LayoutObject>();
  text->CreateTextData();
  text->CreateTextWindow(page_);
  Select({page_.AddObject(std::move(text)).value()});
  EXPECT_FALSE(OptionCommandState(page_, kRemarksLine).enabled);
}

// A switch with nothing selected returns true but leaves the page's defaults alone.
TEST_F(LayoutOptionsTest, SwitchesActOnEverySelectedObjectAndNeverOnTheDefaults) {
  // Nothing selected: the defaults stay as they are.
  page_.Options = kBands | kMirror;
  EXPECT_TRUE(RunOptionSwitch(page_, kColorChips, kEditionStandard));
  EXPECT_EQ(page_.Options, kBands | kMirror);

  // The current object has chips on, the other off: both take the opposite of the current.
  LayoutObject* current = AddImage("a.tif", kBands | kBandLeft);
  LayoutObject* other = AddImage("b.tif", kBandLeft);
  LayoutObject* unselected = AddImage("c.tif", kBands | kBandLeft);
  Select({current, other});
  EXPECT_TRUE(RunOptionSwitch(page_, kColorChips, kEditionStandard));
  EXPECT_EQ(current->options, kBandLeft);
  EXPECT_EQ(other->options, kBandLeft);
  EXPECT_EQ(unselected->options, kBands | kBandLeft);

  // A position on an object with chips off at the right: chips on, at the left; the
  // objects are placed again, so the chips count in their total width.
  current->options = other->options = kBandRight | kRemarks;
  current->bandWidth = other->bandWidth = 30;
  EXPECT_TRUE(RunOptionSwitch(page_, kChipsLeft, kEditionStandard));
  EXPECT_EQ(current->options, kBands | kBandLeft | kRemarks);
  EXPECT_EQ(other->options, kBands | kBandLeft | kRemarks);
  EXPECT_DOUBLE_EQ(current->totalWidth, 130);

  // The mirror switch is the page's.
  EXPECT_TRUE(RunOptionSwitch(page_, kMirrorX, kEditionStandard));
  EXPECT_EQ(page_.Options, kBands);
  // The dialog commands are the caller's.
  EXPECT_FALSE(RunOptionSwitch(page_, kPrintColorChips, kEditionStandard));
}

// Positions read as indices 0 to 3 for left, right, top and bottom. Options with neither a
// position nor a code type read as index 0 for both and are stored back as the first case's bits.
TEST_F(LayoutOptionsTest, ChipDialogShowsAndStoresTheBitsAsListIndices) {
  // Code types 7 and 8 lie apart from types 0 to 6.
  struct Case {
    int options;
    int position, codeType;
  };
  const std::vector<Case> cases = {
      {kBandLeft | 0x100, 0, 0},  {kBandRight | 0x4000, 1, 6}, {kBandTop | 0x80000, 2, 7},
      {kBandBottom | 0x100000, 3, 8}, {0, 0, 0},
  };
  for (const Case& test : cases) {
    page_.DeleteAllObjects();
    LayoutObject* object = AddImage("/images/silk.tif", test.options | kRemarks | kRemarksBelow);
    object->labelSize = 6;
    Select({object});
    ChipSettings settings = ReadChipSettings(page_);
    EXPECT_EQ(settings.position, test.position) << test.options;
    EXPECT_EQ(settings.codeFormat, test.codeType) << test.options;
    EXPECT_EQ(settings.codeHeight, 3);

    // Stored back unchanged, then the other way round: the remark bits stay.
    StoreChipSettings(page_, settings, kEditionStandard);
    // A store with nothing changed keeps the options, except that an empty set of chip bits comes
    // back as the first case's bits.
    const int expected = test.options == 0 ? kBandLeft | 0x100 : test.options;
    EXPECT_EQ(object->options, expected | kRemarks | kRemarksBelow);
    // Reversing both indices moves every position and code type to another value, and the remark
    // bits and label size must come through unchanged.
    settings.chipsOn = settings.codesOn = true;
    settings.position = 3 - test.position;
    settings.codeFormat = 8 - test.codeType;
    StoreChipSettings(page_, settings, kEditionStandard);
    EXPECT_EQ(ChipPositionIndex(object->options), 3 - test.position);
    EXPECT_EQ(CodeTypeIndex(object->options), 8 - test.codeType);
    EXPECT_EQ(object->options & (kBands | kBandCodes | kRemarks | kRemarksBelow),
              kBands | kBandCodes | kRemarks | kRemarksBelow);
    EXPECT_EQ(object->labelSize, 6);
  }
}

// With nothing selected the dialog reads and writes the page's defaults, and its title says so.
TEST_F(LayoutOptionsTest, ChipDialogWithoutSelectionEditsTheDefaults) {
  page_.Options = kMirror | kBands | kBandTop | 0x400;
  page_.BlockWidth = 25;
  page_.BlockHeight = 12;
  page_.RemarkFontSize = 9;  // not offered: the first height
  page_.OogNoSigned = 1;
  ChipSettings settings = ReadChipSettings(page_);
  EXPECT_EQ(settings.title, "Default color chip options");
  EXPECT_TRUE(settings.chipsOn);
  EXPECT_EQ(settings.position, 2);
  EXPECT_EQ(settings.codeFormat, 2);
  EXPECT_EQ(settings.codeHeight, 0);
  EXPECT_DOUBLE_EQ(settings.chipWidth, 25);
  EXPECT_TRUE(settings.outOfGamutNotSigned);

  // Turning chips off clears only kBands; the mirror, position and code bits of the defaults stay.
  settings.chipsOn = false;
  settings.codeHeight = 4;
  settings.chipWidth = 40;
  settings.layerNumbers = true;
  StoreChipSettings(page_, settings, kEditionStandard);
  EXPECT_EQ(page_.Options, kMirror | kBandTop | 0x400);
  EXPECT_EQ(page_.RemarkFontSize, 7);
  EXPECT_DOUBLE_EQ(page_.BlockWidth, 40);
  EXPECT_EQ(page_.LayerNumbers, 1);

  // The chip height must lie in 0..100000 inclusive; a value outside gets the message, 100000
  // itself passes.
  settings.chipHeight = 100001;
  EXPECT_EQ(CheckChipSettings(settings), "Please enter a number between 0 and 100000.");
  settings.chipHeight = -1;
  EXPECT_TRUE(CheckChipSettings(settings).has_value());
  settings.chipHeight = 100000;
  EXPECT_FALSE(CheckChipSettings(settings).has_value());
}

// The title is the file name after the last '/' or '\\' plus " color chip options", cut to 49
// bytes. Traced: 40 x's plus ".tif" is 44 bytes, so " colo" fills it to 49. 30 x's, four two-byte
// é's and ".tif" is 42 bytes plus " color ". 39 x's and six é's is 51 bytes, cut after five é's at
// 49.
TEST_F(LayoutOptionsTest, ChipDialogTitleNamesTheImageFile) {
  struct Case {
    std::string path, title;
  };
  const std::vector<Case> cases = {
      {"/designs/2024/rose.tif", "rose.tif color chip options"},
      {"C:\\Designs\\tulip.tif", "tulip.tif color chip options"},
      {"plain.tif", "plain.tif color chip options"},
      // 49 bytes at most, never half a character.
      {"/d/" + std::string(40, 'x') + ".tif", std::string(40, 'x') + ".tif colo"},
      {"/d/" + std::string(30, 'x') + "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9.tif",
       std::string(30, 'x') + "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9.tif color "},
      {"/d/" + std::string(39, 'x') + "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9",
       std::string(39, 'x') + "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9"},
  };
  for (const Case& test : cases) {
    LayoutObject object;
    object.imagePath = test.path;
    const std::string title = ChipDialogTitle(&object);
    EXPECT_EQ(title, test.title) << test.path;
    EXPECT_LE(title.size(), 49u);
  }
}

// The prefix holds the height 2 * choice + 4, two digits, so choices 0 to 2 give "#04#", "#06#"
// and "#08#" and choice 8 gives "#20#".
TEST_F(LayoutOptionsTest, RemarkHeightPrefixRoundTrips) {
  for (int choice = 0; choice <= 8; ++choice) {
    const std::string stored = RemarkWithPrefix(choice, "Silk\r\nBatch 7");
    EXPECT_EQ(stored.substr(0, 4), (choice < 3 ? "#0" : "#") + std::to_string(2 * choice + 4) + "#");
    const RemarkSettings back = SplitRemark(stored);
    EXPECT_EQ(back.heightChoice, choice);
    EXPECT_EQ(back.text, "Silk\r\nBatch 7");
  }
  // Without a prefix: the first height and the whole text.
  const RemarkSettings plain = SplitRemark("#1 no prefix");
  EXPECT_EQ(plain.heightChoice, 0);
  EXPECT_EQ(plain.text, "#1 no prefix");
  // A height the list does not offer takes the nearest choice.
  EXPECT_EQ(SplitRemark("#40#big").heightChoice, 8);
  EXPECT_EQ(SplitRemark("#07#odd").heightChoice, 1);
}

// Height choice 2 gives the "#08#" prefix. Commas become dots only when remarks are ticked, and
// ReplaceCommas then reports that it changed them. An empty text clears kRemarks even when ticked.
// Position 0 is above and 1 below.
TEST_F(LayoutOptionsTest, RemarkDialogStoresPrefixBitsAndPosition) {
  struct Case {
    const char* what;
    std::string typed;
    bool remarksOn;
    int position;
    bool commaMessage;
    std::string stored;
    int bits;
  };
  const std::vector<Case> cases = {
      {"ticked comma", "a,b", true, 0, true, "#08#a.b", kRemarks | kRemarksAbove},
      {"not ticked comma", "a,b", false, 1, false, "#08#a,b", kRemarksBelow},
      {"empty ticked", "", true, 1, false, "#08#", kRemarksBelow},
      {"plain", "Lot 7", true, 1, false, "#08#Lot 7", kRemarks | kRemarksBelow},
  };
  for (const Case& test : cases) {
    page_.DeleteAllObjects();
    LayoutObject* current = AddImage("a.tif", kBands | kRemarks | kRemarksAbove);
    LayoutObject* other = AddImage("b.tif", kBandLeft);
    Select({current, other});
    RemarkSettings settings = ReadRemarkSettings(page_);
    settings.text = test.typed;
    settings.remarksOn = test.remarksOn;
    settings.position = test.position;
    settings.heightChoice = 2;
    // ReplaceCommas edits the settings in place, so the store receives the text as changed.
    EXPECT_EQ(ReplaceCommas(settings), test.commaMessage) << test.what;
    StoreRemarkSettings(page_, settings, kEditionStandard);
    EXPECT_EQ(current->remarks, test.stored) << test.what;
    EXPECT_EQ(other->remarks, test.stored) << test.what;
    // Both selected images get the same remark and remark bits, while each keeps its own chip
    // bits.
    EXPECT_EQ(current->options, kBands | test.bits) << test.what;
    EXPECT_EQ(other->options, kBandLeft | test.bits) << test.what;
  }
}

TEST_F(LayoutOptionsTest, RemarkDialogWithoutSelectionEditsTheDefaults) {
  page_.DefaultRemarks = "Plain text";
  page_.Options = kMirror | kRemarks;
  RemarkSettings settings = ReadRemarkSettings(page_);
  EXPECT_EQ(settings.text, "Plain text");
  EXPECT_EQ(settings.heightChoice, 0);
  EXPECT_TRUE(settings.remarksOn);
  EXPECT_EQ(settings.position, 1);  // the dialog's own

  // An empty remark is stored as the bare prefix of the first height and clears the default
  // kRemarks bit. Position 1 sets kRemarksBelow and kMirror stays.
  settings.text.clear();
  StoreRemarkSettings(page_, settings, kEditionStandard);
  EXPECT_EQ(page_.DefaultRemarks, "#04#");
  EXPECT_EQ(page_.Options, kMirror | kRemarksBelow);
}

// The settings text is 32 characters and the transparency line adds 4, so the expansion is allowed
// only while the result stays within 255. Traced: 223 + 32 = 255 expands and 224 does not; with
// transparency 219 + 36 = 255 expands and 220 does not. Only the first "$S" expands, and a
// lower-case "$s" is left alone.
TEST_F(LayoutOptionsTest, AllSettingsCodeExpandsOnceAndWithinTheRemarkLength) {
  const std::string settings = "$d.$m.$y - $t - $n\r\n$C - $M - $o";
  struct Case {
    std::string typed;
    bool transparency;
    std::string shown;
  };
  const std::vector<Case> cases = {
      {"Silk $S batch", false, "Silk " + settings + " batch"},
      {"Silk $S batch", true, "Silk " + settings + "\r\n$T batch"},
      {"$S$S", false, settings + "$S"},
      {"no code $s", false, "no code $s"},
      // Past 255 characters the text stays as typed.
      {std::string(223, 'a') + "$S", false, std::string(223, 'a') + settings},
      {std::string(224, 'a') + "$S", false, std::string(224, 'a') + "$S"},
      {std::string(219, 'a') + "$S", true, std::string(219, 'a') + settings + "\r\n$T"},
      {std::string(220, 'a') + "$S", true, std::string(220, 'a') + "$S"},
  };
  for (const Case& test : cases) EXPECT_EQ(ExpandAllSettingsCode(test.typed, test.transparency), test.shown);
}

// Enabling the bands takes both sides' size and space off the page width: 1000 - 20 - 5 - 20 - 5 =
// 950. Disabling them gives the width back.
TEST_F(LayoutOptionsTest, HeadBandEnableChangesThePageWidthAndCancelPutsItBack) {
  page_.BandSizeLeft = page_.BandSizeRight = 20;
  page_.BandSpaceLeft = page_.BandSpaceRight = 5;
  page_.BandLevel = 80;
  {
    // Each block builds its own logic from the page as it stands, so the second block starts again
    // from 1000 mm with the bands off.
    HeadBandLogic band(page_);
    HeadBandSettings typed = band.settings();
    EXPECT_FALSE(typed.bandsOn);
    EXPECT_EQ(typed.density, 80);
    typed.bandsOn = true;
    band.SetBandsOn(typed);
    EXPECT_DOUBLE_EQ(page_.PageWidth, 950);
    typed.bandsOn = false;
    band.SetBandsOn(typed);
    EXPECT_DOUBLE_EQ(page_.PageWidth, 1000);
  }
  {
    HeadBandLogic band(page_);
    HeadBandSettings typed = band.settings();
    typed.bandsOn = true;
    band.SetBandsOn(typed);
    // Cancel after an enable puts back the width and clears the page's band bit.
    band.Cancel();
    EXPECT_DOUBLE_EQ(page_.PageWidth, 1000);
    EXPECT_EQ(page_.Options & kPageBands, 0);
  }
  HeadBandSettings typed = HeadBandLogic(page_).settings();
  // Density must lie in 10..100; 9 and 101 are refused, 10 passes.
  for (int density : {9, 101}) {
    typed.density = density;
    EXPECT_EQ(HeadBandLogic::Check(typed), "Please enter an integer between 10 and 100.");
  }
  typed.density = 10;
  EXPECT_FALSE(HeadBandLogic::Check(typed).has_value());
}

// Only a repeat that runs past the band limits is cut. 800 + 300 passes 1000 - 25, while 100 + 300
// does not, and an object without a repeat keeps its 0.
TEST_F(LayoutOptionsTest, HeadBandOkCutsRepeatsThatReachIntoTheSideBands) {
  LayoutObject* reaching = AddImage("a.tif");
  reaching->x = 800;
  reaching->repeatWidth = 300;
  LayoutObject* inside = AddImage("b.tif");
  inside->x = 100;
  inside->repeatWidth = 300;
  LayoutObject* noRepeat = AddImage("c.tif");
  noRepeat->x = 980;

  HeadBandLogic band(page_);
  HeadBandSettings typed = band.settings();
  typed.sizeLeft = typed.sizeRight = 20;
  typed.marginLeft = typed.marginRight = 5.5f;
  typed.ruler = true;
  typed.density = 60;
  band.Ok(typed, kEditionStandard);
  // OK stores the sizes, margins, ruler and density without turning the bands on.
  EXPECT_EQ(page_.Options & kPageBands, 0);  // "Enable" was not clicked
  EXPECT_EQ(page_.Ruler, 1);
  EXPECT_EQ(page_.BandLevel, 60);
  EXPECT_FLOAT_EQ(page_.BandSpaceRight, 5.5f);
  // 1000 - 800 - 25 - 25 (whole millimetres of each side).
  EXPECT_DOUBLE_EQ(reaching->repeatWidth, 150);
  EXPECT_DOUBLE_EQ(reaching->totalWidth, 150);
  EXPECT_DOUBLE_EQ(inside->repeatWidth, 300);
  EXPECT_DOUBLE_EQ(noRepeat->repeatWidth, 0);
}

// Whole millimetres are used throughout: the source's x 0.4 counts as 0 and the spacing 10.7 as
// 10. A column step is the 300 mm repeat plus 10 and a row step is the 50 mm height plus 10.
// Copies fill each column top to bottom, skipping the source's cell, and a column that would run
// past 1000 mm is dropped.
TEST_F(LayoutOptionsTest, CopyGridFillsColumnsUntilThePageEnds) {
  struct Case {
    int columns, rows;
    std::vector<std::pair<double, double>> copies;
  };
  const std::vector<Case> cases = {
      {3, 2, {{0, 80}, {310, 20}, {310, 80}, {620, 20}, {620, 80}}},
      // The fourth column at 930 would pass the page's 1000 mm.
      {4, 1, {{310, 20}, {620, 20}}},
      {1, 1, {}},
  };
  for (const Case& test : cases) {
    page_.DeleteAllObjects();
    page_.AutoPlaceSpacingX = 10.7;  // whole millimetres step the grid
    page_.AutoPlaceSpacingY = 10;
    LayoutObject* source = AddImage("a.tif");
    source->repeatWidth = 300;
    source->x = 0.4;
    source->y = 20;
    source->SetPlacement(nullptr, page_, kEditionStandard);
    Select({source});
    EXPECT_EQ(CopyIntoGrid(page_, test.columns, test.rows, kEditionStandard), static_cast<int>(test.copies.size()));
    ASSERT_EQ(page_.ObjectCount(), 1 + static_cast<int>(test.copies.size()));
    for (std::size_t index = 0; index < test.copies.size(); ++index) {
      const LayoutObject& copy = *page_.Object(static_cast<int>(index) + 1);
      EXPECT_EQ(std::make_pair(copy.x, copy.y), test.copies[index]) << test.columns << " x " << test.rows;
      EXPECT_EQ(copy.imagePath, "a.tif");
    }
    // The last copy made becomes the current object; with no copies the source stays current.
    if (!test.copies.empty()) {
      EXPECT_EQ(page_.SelectedObject(), page_.Object(page_.ObjectCount() - 1));
    }
  }
}

TEST_F(LayoutOptionsTest, CopyGridStopsAtAFullPageAndChecksItsCounts) {
  // The fillers are placed at y 10000, away from the grid, so only the object limit stops the
  // copies: one place is left, so one copy of the eight asked for is made.
  for (int index = 0; index < LayoutView::kMaxObjects - 2; ++index) AddImage("filler.tif")->y = 10000;
  LayoutObject* source = AddImage("a.tif");
  Select({source});
  EXPECT_TRUE(CanCopyCurrentObject(page_));
  EXPECT_EQ(CopyIntoGrid(page_, 3, 3, kEditionStandard), 1);
  EXPECT_EQ(page_.ObjectCount(), LayoutView::kMaxObjects);
  EXPECT_FALSE(CanCopyCurrentObject(page_));

  // ReadCopyGrid shows the page's spacings as whole millimetres, 12.9 as 12 and 7.5 as 7, with one
  // column.
  page_.AutoPlaceSpacingX = 12.9;
  page_.AutoPlaceSpacingY = 7.5;
  CopyGrid grid = ReadCopyGrid(page_);
  EXPECT_EQ(grid.columns, 1);
  EXPECT_EQ(grid.spacingAcross, 12);
  EXPECT_EQ(grid.spacingDown, 7);
  EXPECT_FALSE(CheckCopyGrid(grid).has_value());
  struct Case {
    int columns, rows, spacingDown;
    const char* message;
  };
  // Columns and rows must lie in 1..200 and the down spacing in 0..2500.
  const std::vector<Case> refused = {
      {0, 1, 0, "Please enter an integer between 1 and 200."},
      {1, 201, 0, "Please enter an integer between 1 and 200."},
      {1, 1, 2501, "Please enter an integer between 0 and 2500."},
      {1, 1, -1, "Please enter an integer between 0 and 2500."},
  };
  for (const Case& test : refused) {
    grid.columns = test.columns;
    grid.rows = test.rows;
    grid.spacingDown = test.spacingDown;
    EXPECT_EQ(CheckCopyGrid(grid), test.message);
  }
  // Negative across spacing passes the check, as do the upper limits of the other three.
  grid = {200, 200, -30, 2500};
  EXPECT_FALSE(CheckCopyGrid(grid).has_value());
  // StoreCopySpacing writes only the two spacings back to the page's auto-place settings.
  StoreCopySpacing(page_, grid);
  EXPECT_DOUBLE_EQ(page_.AutoPlaceSpacingX, -30);
  EXPECT_DOUBLE_EQ(page_.AutoPlaceSpacingY, 2500);
}

}  // namespace
