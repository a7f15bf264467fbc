// The shaped correction curves of the curve dialogs and the curve editor of one ink: the
// S ramp with rounding and bleed point, the editor's sliders (their snapping and what they
// do to the custom curve), what the editor hands back, and its read-only form.

#include "caltools/curves/curve_shapes.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "caltools/curves/curve_editor_logic.h"

namespace {

using EditorSlider = CurveEditorLogic::Slider;

TEST(CurveShapesTest, TheStraightCorrectionCurveRisesIn256ThirtyFirsts) {
  CurveRecord curve;
  curve_shapes::CorrectionCurveFromParameters({}, curve);
  ASSERT_EQ(curve.count, 32);
  for (int k = 0; k < 32; ++k) {
    const float expected = k <= 15 ? 256.0f * k / 31 : 255 - 256.0f * (31 - k) / 31;
    EXPECT_NEAR(curve.y[k], expected, 1e-3) << k;
    EXPECT_NEAR(curve.x[k], k * 255.0f / 31, 1e-4) << k;
  }
  EXPECT_EQ(curve.y[0], 0);
  EXPECT_NEAR(curve.y[31], 255, 1e-4);

  // The bleed point scales the whole curve: 55 % tops out at 0.55 * 255.
  curve_shapes::CorrectionCurveFromParameters({1, 1, 0.55f}, curve);
  EXPECT_NEAR(curve.y[31], 0.55f * 255, 1e-3);

  // From a table in percent, each point reads the table at its own level.
  std::array<float, 256> table{};
  for (int i = 0; i < 256; ++i) table[i] = i * 100.0f / 510;  // half of full ink
  curve_shapes::CorrectionCurveFromTable(table, curve);
  EXPECT_NEAR(curve.y[31], 127.5f, 1e-3);
  EXPECT_NEAR(curve.y[16], (16 * 255 / 31) / 2.0f, 1e-3);

  // And back to a table: every point lands at its level, in percent.
  std::array<float, 256> back{};
  curve_shapes::CorrectionTable(curve, back);
  for (int k = 0; k < 32; ++k) EXPECT_NEAR(back[static_cast<int>(curve.x[k])], curve.y[k] * 100 / 255, 1e-3) << k;
}

struct EditorInputs {
  std::array<float, 256> sampled{};
  std::array<float, 256> custom{};
  std::vector<float> readingsX = {0, 128, 255};
  std::vector<float> readingsY = {0, 100, 255};
  EditorInputs() {
    for (int i = 0; i < 256; ++i) sampled[i] = 255.0f - i, custom[i] = i / 2.0f;
  }
};

std::unique_ptr<CurveEditorLogic> Editor(int type, bool editRight, int readings = 3) {
  static const EditorInputs inputs;
  auto editor = std::make_unique<CurveEditorLogic>();
  editor->Setup("Cyan", type, readings, inputs.readingsY, inputs.readingsX, inputs.sampled, inputs.custom, editRight);
  return editor;
}

TEST(CurveEditorTest, SetupShowsTheInksCurvesWithTheChosenTypeWider) {
  auto editor = Editor(CurveEditorLogic::kCustom, true);
  const CurveModel& curves = editor->curves();
  EXPECT_EQ(curves.displayMask(), curve_flags::kSecondSet);
  const CurveRecord& custom = curves.curve(CurveEditorLogic::kCustomSlot);
  ASSERT_EQ(custom.count, 21);
  EXPECT_EQ(custom.x[1], 12);  // floor(255 / 20)
  EXPECT_EQ(custom.y[1], 6);   // the custom table at level 12
  EXPECT_EQ(curves.curve(CurveEditorLogic::kSampledSlot).y[20], 0);
  EXPECT_EQ(custom.flags, 0xC20Bu);
  EXPECT_EQ(custom.penWidth, 2);
  EXPECT_EQ(curves.curve(CurveEditorLogic::kSampledSlot).penWidth, 1);
  EXPECT_EQ(curves.curve(CurveEditorLogic::kReadingsSlot).count, 3);
  EXPECT_EQ(editor->caption(), "Cyan");
  EXPECT_TRUE(editor->okEnabled());
  EXPECT_TRUE(editor->sampledEnabled());

  editor->ChooseType(CurveEditorLogic::kLinear);
  EXPECT_EQ(curves.curve(CurveEditorLogic::kReferenceSlot).penWidth, 2);
  EXPECT_EQ(custom.penWidth, 1);
}

TEST(CurveEditorTest, WithoutTheEditRightOrReadingsTheChoicesAreClosed) {
  auto readOnly = Editor(CurveEditorLogic::kSampled, false);
  EXPECT_EQ(readOnly->caption(), "Cyan - Read only");
  EXPECT_FALSE(readOnly->okEnabled());
  EXPECT_FALSE(readOnly->linearEnabled());
  EXPECT_FALSE(readOnly->customEnabled());
  EXPECT_FALSE(readOnly->sampledEnabled());
  EXPECT_EQ(
      readOnly->curves().curve(CurveEditorLogic::kCustomSlot).flags & (curve_flags::kEditable | curve_flags::kMarkers),
      0u);
  // No point of the custom curve can be grabbed.
  EXPECT_FALSE(readOnly->curves().Press(100, 100));

  auto noReadings = Editor(CurveEditorLogic::kCustom, true, 0);
  EXPECT_FALSE(noReadings->sampledEnabled());
  EXPECT_TRUE(noReadings->customEnabled());
  EXPECT_FALSE(noReadings->curves().curve(CurveEditorLogic::kReadingsSlot).inUse());
}

TEST(CurveEditorTest, SlidersSnapAndShapeTheCustomCurve) {
  auto editor = Editor(CurveEditorLogic::kCustom, true);
  const CurveRecord& custom = editor->curves().curve(CurveEditorLogic::kCustomSlot);

  // Contrast at its start: the straight S ramp, 12.8 per point.
  editor->MoveSlider(EditorSlider::kContrast, 10);
  for (int k = 0; k < 21; ++k) EXPECT_NEAR(custom.y[k], k <= 10 ? 12.8f * k : 255 - 12.8f * (20 - k), 1e-3) << k;

  struct Move {
    EditorSlider slider;
    int position;
    int snapped;
    const char* text;
  };
  const Move moves[] = {
      {EditorSlider::kBleedPoint, 53, 50, "50%"}, {EditorSlider::kRounding, 7, 6, " 0.60"},   {EditorSlider::kGamma, 123, 120, " 1.20"},
      {EditorSlider::kGamma, 100, 100, " 1.00"},  {EditorSlider::kContrast, 15, 15, " 1.50"}, {EditorSlider::kRounding, 10, 10, " 1.00"},
  };
  for (const Move& move : moves) {
    editor->MoveSlider(move.slider, move.position);
    EXPECT_EQ(editor->slider(move.slider).position, move.snapped) << move.position;
    EXPECT_EQ(editor->slider(move.slider).text, move.text) << move.position;
  }

  // Rounding at 1 snaps to 0: every shaped point is the bleed point's share of full ink.
  editor->MoveSlider(EditorSlider::kRounding, 1);
  EXPECT_EQ(editor->slider(EditorSlider::kRounding).text, " 0.00");
  for (int k = 0; k < 21; ++k) EXPECT_NEAR(custom.y[k], 0.5f * 255, 1e-3) << k;

  // The sampled type shapes the custom curve from the sampled one; linear leaves it.
  editor->ChooseType(CurveEditorLogic::kSampled);
  editor->MoveSlider(EditorSlider::kRounding, 10);
  editor->MoveSlider(EditorSlider::kBleedPoint, 100);
  editor->MoveSlider(EditorSlider::kContrast, 10);
  EXPECT_NEAR(custom.y[0], 255.0f - 127 * 0, 1e-3);  // sampled 255: 255 - 0 * 127
  EXPECT_NEAR(custom.y[20], 0, 1e-3);
  const std::vector<float> before(custom.y.begin(), custom.y.begin() + 21);
  editor->ChooseType(CurveEditorLogic::kLinear);
  editor->MoveSlider(EditorSlider::kContrast, 20);
  EXPECT_EQ(std::vector<float>(custom.y.begin(), custom.y.begin() + 21), before);
}

TEST(CurveEditorTest, TheResultHandsBackTheCustomCurveOnlyForTheCustomType) {
  for (int type : {CurveEditorLogic::kSampled, CurveEditorLogic::kLinear, CurveEditorLogic::kCustom}) {
    auto editor = Editor(type, true);
    editor->ChooseType(type);
    std::array<float, 256> result;
    result.fill(-1);
    std::uint8_t resultType = 99;
    editor->GetResult(resultType, result);
    EXPECT_EQ(resultType, type);
    if (type != CurveEditorLogic::kCustom) {
      EXPECT_EQ(result[0], -1) << type;
      EXPECT_EQ(result[200], -1) << type;
    } else {
      // Straight lines between the points: the custom table i / 2 comes back.
      for (int i = 0; i < 256; ++i) EXPECT_NEAR(result[i], i / 2.0f, 0.5f) << i;
    }
  }
}

}  // namespace
