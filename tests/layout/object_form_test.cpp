/*
 * Drives ObjectForm the way a form would. EditText followed by Apply writes typed lengths into the
 * selected objects or the page, Choose and SetTone act on lists and sliders, and state() returns
 * what each field shows and whether it is enabled. The fixture's LayoutView is a 1000 x 2000 mm
 * page shown at 1 mm a pixel. FakeFormHost supplies the calibration, unit and media, and records
 * questions, stored modes and loader wakes. makeForm builds a form and runs InitialUpdate; formFor
 * then selects an object and calls UpdateForm, which tests call again after changing the object or
 * host.
 */
#include "layout/object_form.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "layout/layout_object.h"
#include "layout/layout_view.h"
#include "layout/object_form_lengths.h"
#include "tests/layout/object_form_fakes.h"

namespace {

using object_form_fakes::FakeFormHost;

// A page 1000 mm wide at 1 mm a pixel, and a form over it.
class ObjectFormTest : public testing::Test {
 protected:
  // Two renderings and two overlays are offered; the rendering cases below rely on the positions
  // of Paint and ICC in that list.
  ObjectFormTest() {
    page.PageWidth = 1000;
    page.PageLength = 2000;
    page.SetClientSize(1000, 500);
    host.calibrationValues.renderingNames = {"Paint", "ICC"};
    host.calibrationValues.overlayNames = {"RGB", "Spectrum"};
    host.calibrationValues.renderingChoice = true;
  }

  // An image of 100 x 50 mm at (10, 10), one spot channel, on the page.
  LayoutObject& addImage(double x = 10, double y = 10) {
    auto object = std::make_unique<LayoutObject>();
    object->x = x;
    object->y = y;
    object->width = object->imageWidthMm = 100;
    object->height = object->imageHeightMm = 50;
    object->imagePath = "/pictures/tile.tif";
    object->channelNames = {"Red"};
    // The window is made against the page before AddObject takes the object; the returned handle
    // is dereferenced twice to reach it.
    object->CreateImageWindow(page);
    object->loaded = true;
    return **page.AddObject(std::move(object));
  }

  // Replaces any earlier form, so each call starts from a fresh form that has already run
  // InitialUpdate.
  ObjectForm& makeForm(int edition = 0, FormFileLists files = {}) {
    form = std::make_unique<ObjectForm>(page, host, edition, std::move(files));
    form->InitialUpdate();
    return *form;
  }

  // Selecting the object before UpdateForm makes the form show and edit it.
  ObjectForm& formFor(LayoutObject& object) {
    makeForm();
    page.SelectObject(&object, false);
    form->UpdateForm(&object);
    return *form;
  }

  LayoutView page;
  FakeFormHost host;
  std::unique_ptr<ObjectForm> form;
};

TEST_F(ObjectFormTest, AppliesTypedGeometry) {
  struct Typed {
    FormText field;
    const char* text;
  };
  struct Expected {
    double x, y, width, height, repeatWidth, repeatHeight, stepX, stepY;
  };
  struct Case {
    const char* what;
    std::vector<Typed> typed;
    int unit;
    std::function<void(LayoutObject&, LayoutView&, FakeFormHost&)> before;
    Expected expected;
  };
  const auto none = [](LayoutObject&, LayoutView&, FakeFormHost&) {};
  // Worked cases. 50% of the 100 mm image gives width 50 and, keeping 100 : 50, height 25. 2
  // inches is 50.8 mm. 2/3 of the 50 mm height is 33.3. 50% of the width makes a brick offset of
  // 50 and zeroes a drop of 20. A repeat of 995 from x 10 would end at 1005, so x moves to 5. *15
  // asks for 1500 mm, which is cut to the page's 1000 starting at x 0.
  const Case cases[] = {
      {"x alone leaves y", {{FormText::kX, "20"}}, 0, none, {20, 10, 100, 50, 0, 0, 0, 0}},
      {"a negative x is held at 0", {{FormText::kX, "-5"}}, 0, none, {0, 10, 100, 50, 0, 0, 0, 0}},
      {"width as a share of the image keeps the aspect", {{FormText::kWidth, "50%"}}, 0, none,
       {10, 10, 50, 25, 0, 0, 0, 0}},
      {"width in inches", {{FormText::kWidth, "2"}}, 1, none, {10, 10, 50.8, 25.4, 0, 0, 0, 0}},
      {"millimetres typed in inches", {{FormText::kY, "20mm"}}, 1, none, {10, 20, 100, 50, 0, 0, 0, 0}},
      {"width and height together give up the aspect", {{FormText::kWidth, "80"}, {FormText::kHeight, "80"}}, 0, none,
       {10, 10, 80, 80, 0, 0, 0, 0}},
      {"a drop offset of two thirds of the height", {{FormText::kStepY, "2/3"}}, 0, none,
       {10, 10, 100, 50, 0, 0, 0, 100.0 / 3}},
      {"a brick offset clears the drop offset", {{FormText::kStepX, "50%"}}, 0,
       [](LayoutObject& o, LayoutView&, FakeFormHost&) { o.stepY = 20; }, {10, 10, 100, 50, 0, 0, 50, 0}},
      {"a repeat area past the right edge moves the object left", {{FormText::kRepeatWidth, "995"}}, 0, none,
       {5, 10, 100, 50, 995, 0, 0, 0}},
      {"a repeat area wider than the page starts at 0, cut to the page", {{FormText::kRepeatWidth, "*15"}}, 0, none,
       {0, 10, 100, 50, 1000, 0, 0, 0}},
      {"a tile wider than the room repeats over the room", {{FormText::kWidth, "100"}}, 0,
       [](LayoutObject& o, LayoutView& p, FakeFormHost&) {
         // At x 950 only 1000 - 950 = 50 mm is left, so the 100 mm tile repeats over 50;
         // SetPlacement places it there first.
         o.x = 950;
         o.SetPlacement(nullptr, p, 0);
       },
       {950, 10, 100, 50, 50, 0, 0, 0}},
      {"a wider tile drops a smaller repeat area", {{FormText::kWidth, "200"}}, 0,
       [](LayoutObject& o, LayoutView&, FakeFormHost&) {
         // A repeat width of 150 is narrower than the new 200 mm tile, and both repeat sizes come
         // out 0.
         o.repeatWidth = 150;
         o.repeatHeight = 300;
       },
       {10, 10, 200, 100, 0, 0, 0, 0}},
      {"repeat height rounded to whole tiles on Yes", {{FormText::kRepeatHeight, "120"}}, 0,
       [](LayoutObject&, LayoutView& p, FakeFormHost& h) {
         // RepeatPadding 1 makes Apply ask. Yes turns 120 into 100, two whole 50 mm tiles, while
         // No keeps 120.
         p.RepeatPadding = 1;
         h.answer = true;
       },
       {10, 10, 100, 50, 0, 100, 0, 0}},
      {"repeat height kept on No", {{FormText::kRepeatHeight, "120"}}, 0,
       [](LayoutObject&, LayoutView& p, FakeFormHost&) { p.RepeatPadding = 1; }, {10, 10, 100, 50, 0, 120, 0, 0}},
  };
  for (const Case& c : cases) {
    // Page, padding, answer and unit are reset because cases change them, and only one image is on
    // the page at a time.
    page.DeleteAllObjects();
    page.RepeatPadding = 0;
    host.answer = false;
    host.unitValue = c.unit;
    LayoutObject& object = addImage();
    c.before(object, page, host);
    ObjectForm& f = formFor(object);
    // All texts are typed before a single Apply, so the width-and-height case takes both at once.
    for (const Typed& typed : c.typed) f.EditText(typed.field, typed.text);
    f.Apply();
    const Expected& e = c.expected;
    EXPECT_NEAR(object.x, e.x, 1e-9) << c.what;
    EXPECT_NEAR(object.y, e.y, 1e-9) << c.what;
    EXPECT_NEAR(object.width, e.width, 1e-9) << c.what;
    EXPECT_NEAR(object.height, e.height, 1e-9) << c.what;
    EXPECT_NEAR(object.repeatWidth, e.repeatWidth, 1e-9) << c.what;
    EXPECT_NEAR(object.repeatHeight, e.repeatHeight, 1e-9) << c.what;
    EXPECT_NEAR(object.stepX, e.stepX, 1e-9) << c.what;
    EXPECT_NEAR(object.stepY, e.stepY, 1e-9) << c.what;
    // Apply leaves no change flags set.
    EXPECT_EQ(f.changeFlags(), 0u) << c.what;
    // The form shows what the object took.
    EXPECT_EQ(f.state().text(FormText::kWidth).text, form_lengths::WriteLength(object.width, c.unit)) << c.what;
  }
}

TEST_F(ObjectFormTest, AsksTheRoundingQuestionOnlyWhenTheSettingAsks) {
  LayoutObject& object = addImage();
  ObjectForm& f = formFor(object);
  // With RepeatPadding 0, this Apply asks nothing.
  f.EditText(FormText::kRepeatHeight, "120");
  f.Apply();
  EXPECT_TRUE(host.questions.empty());
  page.RepeatPadding = 1;
  f.EditText(FormText::kRepeatHeight, "130");
  f.Apply();
  // Only the second Apply, made after RepeatPadding 1, records the question.
  EXPECT_EQ(host.questions, std::vector<std::string>{std::string(kRoundRepeatQuestion)});
}

TEST_F(ObjectFormTest, AppliesTheTypedTextToEveryObjectOfAMultipleSelection) {
  LayoutObject& first = addImage(10, 10);
  LayoutObject& second = addImage(10, 200);
  second.imageWidthMm = 60;
  second.imageHeightMm = 30;
  ObjectForm& f = formFor(first);
  // The second object joins the first in the selection; once MultiSelect is set, the position
  // field is disabled.
  page.SelectObject(&second, false, true);
  page.MultiSelect = 1;
  f.UpdateForm(&second);
  EXPECT_FALSE(f.state().text(FormText::kX).enabled);
  f.EditText(FormText::kWidth, "50%");
  f.Apply();
  // Each takes half of its own image, not the text the form shows after the first.
  EXPECT_DOUBLE_EQ(first.width, 50);
  // 60 and 30 halve to 30 and 15, while the first image goes from 100 to 50.
  EXPECT_DOUBLE_EQ(second.width, 30);
  EXPECT_DOUBLE_EQ(second.height, 15);
}

TEST_F(ObjectFormTest, AppliesThePageValues) {
  struct Case {
    FormText field;
    const char* text;
    int unit;
    std::function<double(const LayoutView&)> value;
    double expected;
    const char* shown;
  };
  const auto width = [](const LayoutView& p) { return p.PageWidth; };
  const auto bottom = [](const LayoutView& p) { return p.BottomSpace; };
  const auto stretchX = [](const LayoutView& p) { return p.StretchX; };
  // *3 of the 1000 mm page asks for 3000. 40 inches is 1016 mm, shown in inches with three
  // decimals, and 2 inches of bottom space is 50.8 mm.
  const Case cases[] = {
      {FormText::kPageWidth, "1100", 0, width, 1100, "1100.00"},
      {FormText::kPageWidth, "*3", 0, width, 1200, "1200.00"},  // held at the media width
      {FormText::kPageWidth, "50", 0, width, 100, "100.00"},     // at least 100 mm
      {FormText::kPageWidth, "40", 1, width, 1016, "40.000"},
      {FormText::kBottomSpace, "2", 1, bottom, 50.8, "2.000"},
      {FormText::kStretchX, "1.5", 1, stretchX, 1.5, "1.50"},  // a percentage in every unit
  };
  for (const Case& c : cases) {
    // The width is reset for each case because *3 is taken of it.
    page.PageWidth = 1000;
    host.unitValue = c.unit;
    ObjectForm& f = makeForm();
    f.EditText(c.field, c.text);
    f.Apply();
    EXPECT_NEAR(c.value(page), c.expected, 1e-9) << c.text;
    EXPECT_EQ(f.state().text(c.field).text, c.shown) << c.text;
  }
}

TEST_F(ObjectFormTest, NamesTheObjectByWhatItIs) {
  struct Case {
    const char* what;
    std::function<void(LayoutObject&)> make;
    const char* name;
  };
  // The chart shows page 2 as 3 before its file name. Fourteen characters show whole, and fifteen
  // get " ..." appended. A longer text keeps its first 16 characters, "A rather longer " including
  // the space.
  const Case cases[] = {
      {"an image by its file name", [](LayoutObject& o) { o.imagePath = "C:\\designs\\tile.tif"; }, "tile.tif"},
      {"a chart with its page",
       [](LayoutObject& o) {
         o.imagePath = "/charts/chart.cxf";
         o.chartPatches.resize(4);
         o.chartPage = 2;
       },
       "3 - chart.cxf"},
      {"a short text whole", [](LayoutObject& o) { o.textData->text = "Fourteen chars"; }, "Fourteen chars"},
      {"a text of 15 characters cut", [](LayoutObject& o) { o.textData->text = "Fifteen charss!"; },
       "Fifteen charss! ..."},
      {"a long text after 16 characters", [](LayoutObject& o) { o.textData->text = "A rather longer remark text"; },
       "A rather longer  ..."},
      {"characters, not bytes", [](LayoutObject& o) { o.textData->text = "Größenänderung"; }, "Größenänderung"},
      {"an atlas page by its code", [](LayoutObject& o) { o.atlasName = "S12.5"; }, "Atlas S12.5"},
  };
  for (const Case& c : cases) {
    page.DeleteAllObjects();
    auto object = std::make_unique<LayoutObject>();
    object->width = object->height = 10;
    // Text data is made for every case because the text cases write to it.
    object->CreateTextData();
    object->kind = ObjectKind::kText;
    c.make(*object);
    // A path or an atlas name makes the object an image; otherwise it stays text.
    if (!object->imagePath.empty() || !object->atlasName.empty()) object->kind = ObjectKind::kImage;
    LayoutObject& added = **page.AddObject(std::move(object));
    EXPECT_EQ(formFor(added).state().text(FormText::kName).text, c.name) << c.what;
  }
}

TEST_F(ObjectFormTest, OffersWhatTheObjectAndTheCalibrationAllow) {
  struct Case {
    const char* what;
    std::function<void(LayoutObject&, FakeFormHost&)> make;
    bool repeat, rendering, overlay, raster, sliders;
    std::uint8_t renderingAfter;
    int renderingShown;  // in the list "Paint", "ICC"
  };
  // As the expectations show, the list holds Paint for rendering 0 and ICC for 2; rendering 1 has
  // no entry, so it is reset to 0 and shown at 0. Without spot channels the raster list is off.
  // Colourways enable the overlay and turn off rendering and the sliders. A screening file, a
  // calibration without a rendering choice, a chart page and a labelled atlas page each turn the
  // rendering list off.
  const Case cases[] = {
      {"an image without spot channels",
       [](LayoutObject& o, FakeFormHost&) {
         o.channelNames.clear();
         o.rendering = 2;
       },
       true, true, false, false, true, 2, 1},
      {"a rendering the calibration lacks", [](LayoutObject& o, FakeFormHost&) { o.rendering = 1; }, true, true, false,
       false, true, 0, 0},
      {"a one-channel image painted", [](LayoutObject&, FakeFormHost&) {}, true, true, false, true, true, 0, 0},
      {"an image with colourways", [](LayoutObject& o, FakeFormHost&) {
         o.colorwayNames = {"Blue", "Red"};
         o.rendering = 1;
       },
       true, false, true, true, false, 0, 0},
      {"an image with a screening file", [](LayoutObject& o, FakeFormHost&) { o.raster = "/r/fine.efx"; }, true, false,
       false, true, true, 0, 0},
      {"a calibration without a rendering choice",
       [](LayoutObject&, FakeFormHost& h) { h.calibrationValues.renderingChoice = false; }, true, false, false, true,
       true, 0, 0},
      {"a chart page", [](LayoutObject& o, FakeFormHost&) {
         o.kind = ObjectKind::kChartPage;
         o.rendering = 1;
       },
       false, false, false, false, true, 0, 0},
      {"an atlas page", [](LayoutObject& o, FakeFormHost&) { o.kind = ObjectKind::kAtlasPage; }, false, true, false,
       true, true, 0, 0},
      {"an atlas page labelled with proofed colours",
       [](LayoutObject& o, FakeFormHost&) {
         o.kind = ObjectKind::kAtlasPage;
         o.atlasPage = std::make_unique<ColorAtlasPage>();
         o.atlasPage->codeFormat = 5;
       },
       false, false, false, true, true, 0, 0},
  };
  for (const Case& c : cases) {
    page.DeleteAllObjects();
    // renderingChoice is restored because one case clears it.
    host.calibrationValues.renderingChoice = true;
    LayoutObject& object = addImage();
    c.make(object, host);
    const ObjectFormState& s = formFor(object).state();
    EXPECT_EQ(s.text(FormText::kRepeatWidth).enabled, c.repeat) << c.what;
    EXPECT_EQ(s.text(FormText::kStepX).enabled, c.repeat) << c.what;
    // A repeat that is turned off also shows no text.
    EXPECT_EQ(s.text(FormText::kRepeatWidth).text.empty(), !c.repeat) << c.what;
    EXPECT_TRUE(s.text(FormText::kWidth).enabled) << c.what;
    EXPECT_EQ(s.choice(FormChoice::kRendering).enabled, c.rendering) << c.what;
    EXPECT_EQ(s.choice(FormChoice::kOverlay).enabled, c.overlay) << c.what;
    EXPECT_EQ(s.choice(FormChoice::kRaster).enabled, c.raster) << c.what;
    EXPECT_EQ(s.tone(FormTone::kGamma).enabled, c.sliders) << c.what;
    EXPECT_EQ(object.rendering, c.renderingAfter) << c.what;
    EXPECT_EQ(s.choice(FormChoice::kRendering).selection, c.renderingShown) << c.what;
  }
}

TEST_F(ObjectFormTest, WithoutAnObjectOnlyThePageIsEdited) {
  LayoutObject& object = addImage();
  ObjectForm& f = formFor(object);
  // With no object only the page fields stay in use, and the page width still shows 1000 mm.
  f.UpdateForm(nullptr);
  const ObjectFormState& s = f.state();
  for (FormText field : {FormText::kX, FormText::kWidth, FormText::kRepeatWidth, FormText::kStepY}) {
    EXPECT_FALSE(s.text(field).enabled);
    EXPECT_TRUE(s.text(field).text.empty());
  }
  EXPECT_FALSE(s.choice(FormChoice::kRendering).enabled);
  EXPECT_FALSE(s.choice(FormChoice::kColorway).enabled);
  EXPECT_EQ(s.text(FormText::kPageWidth).text, "1000.00");
  EXPECT_TRUE(s.text(FormText::kPageWidth).enabled);
}

TEST_F(ObjectFormTest, CapsTheRepeatHeightWhereThePrinterCannotRepeatFurther) {
  LayoutObject& object = addImage();
  object.repeatHeight = 400;
  object.repeatLimitMm = 300;
  // Without the host's kCapsRepeatLimit the 400 mm repeat stays.
  formFor(object);
  EXPECT_DOUBLE_EQ(object.repeatHeight, 400);
  host.caps = kCapsRepeatLimit;
  object.driverCapsBit64 = 64;
  // With the cap and the object's driverCapsBit64 both set, UpdateForm cuts the repeat to
  // repeatLimitMm, 300, and the field is disabled.
  form->UpdateForm(&object);
  EXPECT_DOUBLE_EQ(object.repeatHeight, 300);
  EXPECT_EQ(form->state().text(FormText::kRepeatHeight).text, "300.00");
  // A layout made for a printer that repeats down the page, on one that does not.
  EXPECT_FALSE(form->state().text(FormText::kRepeatHeight).enabled);
}

TEST_F(ObjectFormTest, ShowsTheUsedPrintArea) {
  struct Case {
    int unit;
    double right, bottom;  // the object's right and bottom edge, in millimetres
    const char* width;
    const char* length;
  };
  // Units 0, 2 and 3 all show metres here, with fewer decimals as the length grows: 5.00, 50.0,
  // 150. Unit 1 shows inches, 254 mm as 10.00 and 2540 mm as 100.0.
  const Case cases[] = {
      {0, 900, 5000, " 0.90 m", " 5.00 m"},
      {2, 900, 50000, " 0.90 m", " 50.0 m"},
      {3, 900, 150000, " 0.90 m", "  150 m"},
      {1, 254, 2540, "10.00 \"", "100.0 \""},
  };
  for (const Case& c : cases) {
    page.DeleteAllObjects();
    host.unitValue = c.unit;
    // The 100 x 50 mm object is placed so that its right and bottom edges land at the given
    // values.
    LayoutObject& object = addImage(c.right - 100, c.bottom - 50);
    makeForm();
    EXPECT_EQ(form->state().text(FormText::kUsedWidth).text, c.width) << c.unit << " " << c.bottom;
    EXPECT_EQ(form->state().text(FormText::kUsedLength).text, c.length) << c.unit << " " << c.bottom;
    // The layout length follows the lowest edge, and the page length is the larger of that and the
    // media length of 2000.
    EXPECT_DOUBLE_EQ(page.LayoutLength, c.bottom);
    EXPECT_DOUBLE_EQ(page.PageLength, std::max(c.bottom, host.mediaLength()));
    (void)object;
  }
  page.DeleteAllObjects();
  host.unitValue = 0;
  // With no objects left, the used length is 0 and the page returns to the media's 2000 mm.
  form->UpdatePageExtents();
  EXPECT_EQ(form->state().text(FormText::kUsedLength).text, " 0.00 m");
  EXPECT_DOUBLE_EQ(page.PageLength, 2000);
}

TEST_F(ObjectFormTest, FollowsTheCalibrationsWhiteAndEngravingInks) {
  struct Case {
    const char* what;
    int white, engraving, modeBefore;
    bool engravingMode;
    int modeAfter;
    PaperRgb paper;
    bool whiteEnabled;
  };
  // With no white ink, mode 3 turns into 0. A white mode in use shows black paper. Engraving
  // channels switch engraving on and keep the mode.
  const Case cases[] = {
      {"no white ink", 0, 0, 3, false, 0, {255, 255, 255}, false},
      {"white ink, unused", 1, 0, 0, false, 0, {255, 255, 255}, true},
      {"white ink in use shows a black page", 1, 0, 2, false, 2, {0, 0, 0}, true},
      {"engraving", 1, 2, 0, true, 0, {80, 80, 120}, true},
  };
  for (const Case& c : cases) {
    host.calibrationValues.whiteChannels = c.white;
    host.calibrationValues.engravingChannels = c.engraving;
    host.storedWhiteModes.clear();
    page.WhiteManagement = c.modeBefore;
    makeForm();
    EXPECT_EQ(page.EngravingMode, c.engravingMode) << c.what;
    EXPECT_EQ(page.WhiteManagement, c.modeAfter) << c.what;
    EXPECT_EQ(page.PaperColour(), c.paper) << c.what;
    EXPECT_EQ(form->state().choice(FormChoice::kWhiteInk).enabled, c.whiteEnabled) << c.what;
    EXPECT_EQ(form->state().choice(FormChoice::kWhiteInk).selection, c.modeAfter) << c.what;
    // Outside engraving the mode shown goes into the calibration.
    EXPECT_EQ(host.storedWhiteModes, c.engravingMode ? std::vector<int>{} : std::vector<int>{c.modeAfter}) << c.what;
  }
}

TEST_F(ObjectFormTest, AChosenWhiteInkModeReloadsEveryPreview) {
  host.calibrationValues.whiteChannels = 1;
  LayoutObject& first = addImage();
  LayoutObject& second = addImage(10, 300);
  ObjectForm& f = formFor(first);
  host.wakes = 0;
  host.storedWhiteModes.clear();
  // Choosing mode 3 stores it in the calibration, blackens the paper and reloads both previews,
  // waking the loader once per object.
  f.Choose(FormChoice::kWhiteInk, 3);
  EXPECT_EQ(page.WhiteManagement, 3);
  EXPECT_EQ(page.PaperColour(), (PaperRgb{0, 0, 0}));
  EXPECT_EQ(host.storedWhiteModes, std::vector<int>{3});
  EXPECT_TRUE(first.reloadPending);
  EXPECT_TRUE(second.reloadPending);
  EXPECT_EQ(host.wakes, 2);

  // A calibration without white ink takes the mode away again.
  host.calibrationValues.whiteChannels = 0;
  // UpdateWhiteManagement rereads the calibration; with no white channels it resets the mode to 0,
  // shows white paper and stores 0.
  f.UpdateWhiteManagement();
  EXPECT_EQ(page.WhiteManagement, 0);
  EXPECT_EQ(page.PaperColour(), (PaperRgb{255, 255, 255}));
  EXPECT_EQ(host.storedWhiteModes.back(), 0);
}

TEST_F(ObjectFormTest, EditionsListTheirWhiteInkModes) {
  host.calibrationValues.whiteChannels = 1;
  page.WhiteManagement = 5;
  makeForm(0);
  // Edition 0 lists six modes and selects 5; edition 2 lists four, so mode 5 has no entry and the
  // selection is -1.
  EXPECT_EQ(form->state().choice(FormChoice::kWhiteInk).items.size(), 6u);
  EXPECT_EQ(form->state().choice(FormChoice::kWhiteInk).selection, 5);
  makeForm(2);
  EXPECT_EQ(form->state().choice(FormChoice::kWhiteInk).items.size(), 4u);
  EXPECT_EQ(form->state().choice(FormChoice::kWhiteInk).selection, -1);
}

TEST_F(ObjectFormTest, SlidersRebuildThePreviewOnlyWhenReleased) {
  LayoutObject& object = addImage();
  ObjectForm& f = formFor(object);
  host.wakes = 0;
  object.reloadPending = false;
  f.SetTone(FormTone::kGamma, 25, true);  // the slider's end: gamma stops at 19
  EXPECT_EQ(object.gamma, 19);
  EXPECT_EQ(f.state().tone(FormTone::kGamma).text, "4.80");
  // While the slider is dragged, signalled by the third argument true, the value is held and shown
  // but nothing reloads.
  EXPECT_FALSE(object.reloadPending);
  // Released with false, the preview reloads and the loader wakes once.
  f.SetTone(FormTone::kGamma, -19, false);
  EXPECT_EQ(f.state().tone(FormTone::kGamma).text, "0.05");
  EXPECT_TRUE(object.reloadPending);
  EXPECT_EQ(host.wakes, 1);
  // Contrast shows its sign, and brightness -30 is held at -10.
  f.SetTone(FormTone::kContrast, 5, false);
  EXPECT_EQ(f.state().tone(FormTone::kContrast).text, "+5");
  f.SetTone(FormTone::kBrightness, -30, false);
  EXPECT_EQ(object.brightness, -10);
  EXPECT_EQ(f.state().tone(FormTone::kBrightness).text, "-10");
}

TEST_F(ObjectFormTest, ListsChooseTheObjectsSettings) {
  FormFileLists files;
  files.rasters = {{"/docs/(Corvane)/Rasters", "coarse.efx"}, {"/docs/(Corvane)/Rasters", "fine.efx"}};
  LayoutObject& object = addImage();
  object.raster = "C:\\old\\FINE.efx";
  makeForm(0, files);
  page.SelectObject(&object, false);
  form->UpdateForm(&object);
  // The stored path matches fine.efx by name regardless of case. Index 0 is the empty choice, so
  // fine.efx, the second file, sits at 2.
  EXPECT_EQ(form->state().choice(FormChoice::kRaster).selection, 2);
  // A raster in use turns the rendering list off.
  EXPECT_FALSE(form->state().choice(FormChoice::kRendering).enabled);

  // Choice 0 clears the raster and enables rendering; choice 1 gives coarse.efx with its folder
  // and name joined.
  form->Choose(FormChoice::kRaster, 0);
  EXPECT_EQ(object.raster, "");
  EXPECT_TRUE(form->state().choice(FormChoice::kRendering).enabled);
  form->Choose(FormChoice::kRaster, 1);
  EXPECT_EQ(object.raster, "/docs/(Corvane)/Rasters/coarse.efx");

  form->Choose(FormChoice::kRaster, 0);
  // Choosing ICC sets rendering 2 and stores it in the host as the last rendering.
  form->Choose(FormChoice::kRendering, 1);  // "ICC"
  EXPECT_EQ(object.rendering, 2);
  EXPECT_EQ(host.lastRendering, 2);

  object.reloadPending = false;
  // A clip mask choice also marks the preview for reload.
  form->Choose(FormChoice::kClipMask, 2);
  EXPECT_EQ(object.clipMask, 2);
  EXPECT_TRUE(object.reloadPending);
}

TEST_F(ObjectFormTest, AColourwayChoiceReloadsThePreview) {
  LayoutObject& object = addImage();
  object.colorwayNames = {"Blue", "Red", "", "Hidden"};
  ObjectForm& f = formFor(object);
  // The list stops at the first empty name, so Hidden is not offered.
  EXPECT_EQ(f.state().choice(FormChoice::kColorway).items, (std::vector<std::string>{"Blue", "Red"}));
  EXPECT_TRUE(f.state().choice(FormChoice::kColorway).enabled);
  f.Choose(FormChoice::kColorway, 1);
  EXPECT_EQ(object.colorway, 1);
  // Choosing a colourway unloads the preview and asks for a reload.
  EXPECT_FALSE(object.loaded);
  EXPECT_TRUE(object.reloadPending);
  f.SelectColorway(0);
  EXPECT_EQ(f.state().choice(FormChoice::kColorway).selection, 0);
  f.SelectColorway(7);
  // A colourway past the end of the list shows no selection.
  EXPECT_EQ(f.state().choice(FormChoice::kColorway).selection, -1);

  // In engraving mode a multichannel image chooses its layer from its channels.
  host.calibrationValues.engravingChannels = 1;
  object.imageType = 7;
  object.channelNames = {"Base", "Deep", "Fine"};
  // UpdateWhiteManagement picks up the engraving channel before UpdateForm rebuilds the list.
  f.UpdateWhiteManagement();
  f.UpdateForm(&object);
  EXPECT_EQ(f.state().colorwayLabel, "Layer:");
  // For imageType 7 the layer list skips the first channel, Base.
  EXPECT_EQ(f.state().choice(FormChoice::kColorway).items, (std::vector<std::string>{"Deep", "Fine"}));
  f.Choose(FormChoice::kColorway, 1);
  // Choice 1 sets both the layer and the colorway.
  EXPECT_EQ(object.layer, 1);
  EXPECT_EQ(object.colorway, 1);
}

TEST_F(ObjectFormTest, CentresTheObjectOnThePage) {
  LayoutObject& object = addImage(10, 10);
  ObjectForm& f = formFor(object);
  // Across the page, (1000 - 100) / 2 = 450; down it, (2000 - 50) / 2 = 975 on the 2000 mm page.
  f.CentreAcross();
  EXPECT_DOUBLE_EQ(object.x, 450);
  f.CentreDown();
  EXPECT_DOUBLE_EQ(object.y, 975);
  EXPECT_EQ(f.state().text(FormText::kX).text, "450.00");
}

}  // namespace
