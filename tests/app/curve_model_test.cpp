// The curve window's model: adding curves and their limits, which curves the display
// mask and the visible flag draw, the axis fit, the conversions between values and
// window pixels, the hit test, dragging an editable point (plain, Ctrl and Shift), the
// coordinates a double click shows once, and the typed keys with the number box.

#include "caltools/curves/curve_model.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using namespace curve_flags;

// A window whose plot is 255 pixels square at (10, 10): value v is pixel 10 + v across
// and 265 - v up, without range scaling.
std::unique_ptr<CurveModel> SquareModel() {
  auto model = std::make_unique<CurveModel>(275, 275);
  model->SetMargins(10, 10);
  model->SetDisplayMask(kSecondSet);
  return model;
}

int PixelX(float value) { return 10 + static_cast<int>(value); }
int PixelY(float value) { return 265 - static_cast<int>(value); }

const std::vector<float> kX = {0, 85, 170, 255};
const std::vector<float> kY = {0, 100, 200, 255};

TEST(CurveModelTest, AddsUpTo50CurvesOfUpTo256Points) {
  auto model = SquareModel();
  const std::vector<float> many(257, 1.0f);
  EXPECT_FALSE(model->AddCurve(257, many, many, 0, kSecondSet));
  EXPECT_FALSE(model->curve(0).inUse());
  ASSERT_TRUE(model->AddCurve(4, kX, kY, CurveColour(1, 2, 3), kSecondSet | kMarkers));
  const CurveRecord& first = model->curve(0);
  EXPECT_EQ(first.flags, kInUse | kSecondSet | kMarkers);
  EXPECT_EQ(first.colour, 0x030201u);
  EXPECT_EQ(first.penWidth, 1);
  EXPECT_EQ(first.count, 4);
  EXPECT_EQ(first.minX, 0);
  EXPECT_EQ(first.maxY, 255);
  for (int slot = 1; slot < CurveModel::kSlots; ++slot) ASSERT_TRUE(model->AddCurve(256, many, many, 0, kSecondSet));
  EXPECT_FALSE(model->AddCurve(4, kX, kY, 0, kSecondSet));
  EXPECT_FALSE(model->AddCurveRecord(model->curve(0)));
  EXPECT_EQ(model->curve(0).count, 4) << "a refused curve changes no slot";
  EXPECT_EQ(model->curve(CurveModel::kSlots - 1).count, 256);

  // A freed slot is taken again first.
  model->ClearCurve(7);
  ASSERT_TRUE(model->AddCurve(4, kX, kY, CurveColour(9, 9, 9), kSecondSet));
  EXPECT_EQ(model->curve(7).colour, CurveColour(9, 9, 9));
  model->ClearAll();
  EXPECT_FALSE(model->curve(7).inUse());
}

TEST(CurveModelTest, SamplesIntegersAndWholeRecordsAreAdded) {
  auto model = SquareModel();
  const std::vector<float> samples = {10, 20, 30, 40};
  ASSERT_TRUE(model->AddCurveSamples(4, samples, 0, kSecondSet));
  EXPECT_EQ(std::vector<float>(model->curve(0).x.begin(), model->curve(0).x.begin() + 4),
            std::vector<float>({0, 85, 170, 255}));

  // Mirrored x runs from the largest given x down.
  const std::vector<int> xs = {0, 10, 40}, ys = {1, 2, 3};
  ASSERT_TRUE(model->AddCurveInts(3, xs, ys, 0, kSecondSet | kMirrorX));
  EXPECT_EQ(std::vector<float>(model->curve(1).x.begin(), model->curve(1).x.begin() + 3),
            std::vector<float>({40, 30, 0}));
  EXPECT_EQ(model->curve(1).y[2], 3);

  // A record keeps its flags and label, gets a visible pen and refits the axes.
  model->SetDisplayMask(kFirstSet);
  CurveRecord record;
  record.count = 2;
  record.flags = kInUse | kFirstSet | kVisible;
  record.penWidth = 0;
  record.x[0] = 5, record.x[1] = 50, record.y[0] = 7, record.y[1] = 70;
  record.label = "Cyan curve";
  ASSERT_TRUE(model->AddCurveRecord(record));
  EXPECT_EQ(model->curve(2).penWidth, 1);
  EXPECT_EQ(model->curve(2).label, "Cyan curve");
  EXPECT_EQ(model->curve(2).flags, record.flags);
  EXPECT_EQ(std::vector<float>({model->minX(), model->maxX(), model->minY(), model->maxY()}),
            std::vector<float>({5, 50, 7, 70}));
}

TEST(CurveModelTest, TheDisplayMaskAndTheVisibleFlagChooseWhatIsDrawn) {
  struct Case {
    std::uint32_t flags;
    std::uint32_t mask;
    bool drawn;
  };
  const Case cases[] = {
      {kSecondSet | kVisible, kSecondSet, true},
      {kSecondSet, kSecondSet, false},
      {kSecondSet | kAlwaysDrawn, kSecondSet, true},
      {kFirstSet | kVisible, kSecondSet, false},
      {kFirstSet | kVisible, kFirstSet | kSecondSet, true},
  };
  for (const Case& c : cases) {
    auto model = SquareModel();
    model->SetDisplayMask(c.mask);
    ASSERT_TRUE(model->AddCurve(4, kX, kY, 0, c.flags));
    EXPECT_EQ(model->Drawn(0), c.drawn) << std::hex << c.flags << " mask " << c.mask;
  }
  auto model = SquareModel();
  for (int slot = 0; slot < 3; ++slot) ASSERT_TRUE(model->AddCurve(4, kX, kY, 0, kSecondSet | kVisible));
  model->SelectOnly(1);
  EXPECT_EQ(std::vector<bool>({model->Drawn(0), model->Drawn(1), model->Drawn(2)}),
            std::vector<bool>({false, true, false}));
  model->ClearSelection();
  EXPECT_FALSE(model->Drawn(1));
}

TEST(CurveModelTest, TheAxesFitTheVisibleCurvesOfTheDisplayedSet) {
  auto model = SquareModel();
  model->SetDisplayMask(kFirstSet);
  // Not visible: the fit finds nothing.
  ASSERT_TRUE(model->AddCurve(4, kX, kY, 0, kFirstSet));
  EXPECT_EQ(std::vector<float>({model->minX(), model->maxX(), model->minY(), model->maxY()}),
            std::vector<float>({0, 256, 0, 100}));
  const std::vector<float> x = {-5, 40}, y = {10, 300};
  ASSERT_TRUE(model->AddCurve(2, x, y, 0, kFirstSet | kVisible));
  EXPECT_EQ(std::vector<float>({model->minX(), model->maxX(), model->minY(), model->maxY()}),
            std::vector<float>({-5, 40, 10, 300}));
}

TEST(CurveModelTest, ValuesAndWindowPixelsConvertWithTheChosenScaling) {
  auto model = SquareModel();
  EXPECT_EQ(model->ToWindowX(0, false), 10);
  EXPECT_EQ(model->ToWindowX(255, false), 265);
  EXPECT_EQ(model->ToWindowY(0, false), 265);
  EXPECT_EQ(model->ToWindowY(255, false), 10);
  EXPECT_EQ(model->ToValueX(10 + 128, false), 128);
  EXPECT_EQ(model->ToValueY(265 - 77, false), 77);
  // Through the axis ranges (0..100 until a fit): 255 pixels span 100.
  EXPECT_EQ(model->ToWindowX(50, true), 10 + 127);
  EXPECT_EQ(model->ToValueY(10, true), 100);

  // A whole value goes to the window and back unchanged, on a plot larger than the range
  // and with insets of their own.
  auto wide = std::make_unique<CurveModel>(600, 400);
  wide->SetPlotInsets(30, 10, 10, 32);
  EXPECT_EQ(wide->plot(), (PlotRect{30, 10, 560, 358}));
  for (bool scaled : {false, true})
    for (int value : {0, 1, 37, 99, 100, 254, 255}) {
      if (scaled && value > 100) continue;
      EXPECT_EQ(wide->ToValueX(wide->ToWindowX(static_cast<float>(value), scaled), scaled), value) << scaled;
      EXPECT_EQ(wide->ToValueY(wide->ToWindowY(static_cast<float>(value), scaled), scaled), value) << scaled;
    }
}

TEST(CurveModelTest, TheHitTestTakesTheNearestEligiblePointAndTheFirstOfEqualOnes) {
  auto model = SquareModel();
  ASSERT_TRUE(model->AddCurve(4, kX, kY, 0, kSecondSet | kVisible));              // not editable
  ASSERT_TRUE(model->AddCurve(4, kX, kY, 0, kSecondSet | kVisible | kEditable));  // same points
  ASSERT_TRUE(model->AddCurve(4, kX, kY, 0, kSecondSet | kEditable));             // not visible
  EXPECT_EQ(model->FindNearestPoint(90, 90, false, false), CurvePoint(1, 1));
  EXPECT_EQ(model->FindNearestPoint(90, 90, true, false), CurvePoint(0, 1));
  // By x alone the point below the pointer wins over one nearer in distance.
  EXPECT_EQ(model->FindNearestPoint(160, 90, false, true), CurvePoint(1, 2));
  EXPECT_EQ(model->FindNearestPoint(160, 90, false, false), CurvePoint(1, 1));
  model->SelectCurve(1, false);
  EXPECT_EQ(model->FindNearestPoint(90, 90, false, false), CurvePoint());
}

TEST(CurveModelTest, DraggingMovesTheGrabbedPoint) {
  auto model = SquareModel();
  ASSERT_TRUE(model->AddCurve(4, kX, kY, 0, kSecondSet | kVisible | kMarkers));
  ASSERT_TRUE(model->AddCurve(4, kX, kY, 0, kSecondSet | kVisible | kEditable | kMarkers));

  // Plain: the pointer's x picks the point, which takes the pointer's y.
  ASSERT_TRUE(model->Press(PixelX(85), PixelY(100)));
  EXPECT_EQ(model->active(), CurvePoint(1, 1));
  ASSERT_TRUE(model->Drag(PixelX(165), PixelY(50), false, false));
  EXPECT_EQ(model->active(), CurvePoint(1, 2));
  EXPECT_EQ(model->curve(1).y[2], 50);
  EXPECT_EQ(model->curve(1).y[1], 100);
  EXPECT_NE(model->curve(1).flags & kModified, 0u);
  EXPECT_EQ(model->curve(0).y[2], 200) << "the curve that cannot be edited stays";
  model->Release();
  EXPECT_FALSE(model->Drag(PixelX(165), PixelY(60), false, false));

  // Ctrl: a fifth of the pointer's travel from the grabbed value, 100 to 150 giving 110.
  ASSERT_TRUE(model->Press(PixelX(85), PixelY(100)));
  ASSERT_TRUE(model->Drag(PixelX(85), PixelY(150), true, false));
  EXPECT_EQ(model->curve(1).y[1], 110);

  // Shift: x and y go where the pointer is, kept within 0..255.
  ASSERT_TRUE(model->Drag(PixelX(300), PixelY(-40), false, true));
  EXPECT_EQ(model->curve(1).x[1], 255);
  EXPECT_EQ(model->curve(1).y[1], 0);
  ASSERT_TRUE(model->Drag(-50, -50, false, true));
  EXPECT_EQ(model->curve(1).x[1], 0);
  EXPECT_EQ(model->curve(1).y[1], 255);
}

TEST(CurveModelTest, ADoubleClickShowsTheCoordinatesOnce) {
  auto model = SquareModel();
  ASSERT_TRUE(model->AddCurve(4, kX, kY, 0, kSecondSet | kVisible));
  EXPECT_EQ(model->TakeCoordinatesText(), "");
  ASSERT_TRUE(model->DoubleClick(PixelX(170), PixelY(190)));
  EXPECT_EQ(model->marked(), CurvePoint(0, 2));
  EXPECT_EQ(model->TakeCoordinatesText(), "X= 66.7 Y= 78.4");
  EXPECT_EQ(model->TakeCoordinatesText(), "");
  EXPECT_EQ(model->marked(), CurvePoint());
}

TEST(CurveModelTest, TypedKeysSetAndStepTheActivePoint) {
  auto model = SquareModel();
  ASSERT_TRUE(model->AddCurve(4, kX, kY, 0, kSecondSet | kVisible | kEditable | kMarkers));
  const std::vector<float> before(model->curve(0).y.begin(), model->curve(0).y.begin() + 4);

  // Before a point was grabbed '+' and Enter have no point to act on.
  for (char32_t c : std::u32string(U"150")) model->KeyChar(c);
  EXPECT_FALSE(model->KeyChar(U'+'));
  EXPECT_FALSE(model->KeyChar(U'\r'));
  EXPECT_EQ(std::vector<float>(model->curve(0).y.begin(), model->curve(0).y.begin() + 4), before);
  EXPECT_EQ(model->countdown(), 0);
  model->KeyChar(0x08);
  EXPECT_EQ(model->typedText(), "");

  // "150" is above 100 %: the point goes to 255; then the next point is active and marked.
  // A value typed while the last one is still shown is a value of its own.
  ASSERT_TRUE(model->Press(PixelX(85), PixelY(100)));
  model->Release();
  for (char32_t c : std::u32string(U"150")) model->KeyChar(c);
  ASSERT_TRUE(model->KeyChar(U'\r'));
  EXPECT_EQ(model->curve(0).y[1], 255);
  EXPECT_EQ(model->active(), CurvePoint(0, 2));
  EXPECT_EQ(model->marked(), CurvePoint(0, 2));
  for (char32_t c : std::u32string(U"12.5")) model->KeyChar(c);
  ASSERT_TRUE(model->KeyChar(U'\r'));
  EXPECT_FLOAT_EQ(model->curve(0).y[2], 12.5f * 255 / 100);

  // '+' from the last point wraps to the first.
  EXPECT_EQ(model->active(), CurvePoint(0, 3));
  ASSERT_TRUE(model->KeyChar(U'+'));
  EXPECT_EQ(model->active(), CurvePoint(0, 0));
  EXPECT_EQ(model->marked(), CurvePoint(0, 0));

  // The eleventh character starts the text again.
  for (int i = 0; i < 10; ++i) model->KeyChar(U'7');
  EXPECT_EQ(model->typedText(), "7777777777");
  model->KeyChar(U'7');
  EXPECT_EQ(model->typedText(), "");

  // 'i' shows and hides the help text.
  EXPECT_TRUE(model->KeyChar(U'i'));
  EXPECT_TRUE(model->helpShown());
  model->KeyChar(U'i');
  EXPECT_FALSE(model->helpShown());
}

TEST(CurveModelTest, TheNumberBoxShrinksForTenTicksAndThenForgetsTheText) {
  auto model = SquareModel();
  ASSERT_TRUE(model->AddCurve(4, kX, kY, 0, kSecondSet | kVisible | kEditable));
  ASSERT_TRUE(model->Press(PixelX(0), PixelY(0)));
  for (char32_t c : std::u32string(U"40\r")) model->KeyChar(c);
  EXPECT_EQ(model->numberBox(), (PlotRect{67, 87, 140, 100}));
  EXPECT_EQ(model->shrunkNumberBox().height, 100);
  EXPECT_EQ(model->shownValue(), "40");
  EXPECT_EQ(model->typedText(), "") << "the next value starts afresh";
  for (int tick = 1; tick < CurveModel::kNumberBoxTicks; ++tick) {
    ASSERT_TRUE(model->Tick()) << tick;
    EXPECT_EQ(model->shrunkNumberBox().height, 10 * (10 - tick));
  }
  EXPECT_FALSE(model->Tick());
  EXPECT_EQ(model->shownValue(), "");
  EXPECT_EQ(model->countdown(), 0);
}

}  // namespace
