/*
 * Holds one Colour per listed ink (or spot colour) and drives the CurveModel window for whichever
 * one is current. SetCalibration builds the colours, and with them the rows, slider states and
 * caption that the dialog reads back after each command. The custom curve lives twice: in the
 * colour's `correction` and in the window's custom slot. SyncCustomCurve copies window edits back
 * before the current colour changes, before ApplyToAll and before Ok. PutCustomCurveInWindow
 * pushes a reshaped curve the other way. Ok turns every correction into one record per colour and
 * writes them through the calibration object.
 */
#include "caltools/curves/calibration_curves_logic.h"

#include <algorithm>
#include <cmath>

#include "calibration/folder/calibration_files.h"
#include "calibration/folder/curve_records.h"
#include "calibration/object/klt_class.h"
#include "calibration/store/calibration_store.h"
#include "foundation/records/driver_devmode.h"
#include "platform/byte_order.h"
#include "platform/text_numbers.h"

namespace {

using namespace curve_flags;
namespace files = calibration_files;

constexpr std::int32_t kFirstCurvesVersion = 600;
constexpr int kReadingsCurvePoints = 32;

// The four curves of a colour: what they look like and which set they belong to.
constexpr std::uint32_t kReadingsFlags = kMarkers | kVisible | kFirstSet | kStraight | kInUse;
// Shown and stored curves belong to the second set ("Curves"), so SetCalibration's initial display
// mask shows them and hides the readings.
constexpr std::uint32_t kShownFlags = kVisible | kSecondSet | kStraight | kInUse;
constexpr std::uint32_t kCustomFlags = kMarkers | kSecondSet | kStraight | kEditable | kInUse;
// Holds a window slot without kVisible, so in spot mode the readings and ink curve slots exist but
// never draw.
constexpr std::uint32_t kNeverDrawn = kInUse;
constexpr std::uint32_t kInkCurveColour = CurveColour(150, 235, 160);
constexpr std::uint32_t kStoredColour = CurveColour(200, 55, 255);
constexpr std::uint32_t kSpotStoredColour = CurveColour(155, 144, 255);
constexpr std::uint32_t kSpotCustomColour = CurveColour(100, 200, 0);

// Every slider label except the bleed point's percentage is formatted through this.
std::string Fixed(float value) { return platform::formatFixed(value, 5, 2); }
std::string Percent(int value) { return std::to_string(value) + "%"; }

// The bleed point moves in steps of 5: a position just past a step goes up to the next,
// any other down to the last.
int SnapBleedPosition(int position) {
  // For example, 36 has remainder 1 and goes to 40; 37 has remainder 2 and goes to 35; 35 stays. A
  // position of 96 gives 100, which MoveSlider then clamps to the slider's maximum.
  const int remainder = position % 5;
  return remainder == 1 ? position + 4 : position - remainder;
}

// The ink count of a calibration's settings record, or -1 when it cannot be read.
int SettingsInkCount(const std::string& name) {
  platform::Result<std::vector<std::uint8_t>> cfg = ReadCalibrationCfg(name);
  // A missing or unreadable settings record gives -1, so the comparison in ImportAll only matches
  // another -1.
  if (!cfg) return -1;
  return ConstDevmodeView(std::span<const std::uint8_t>(*cfg)).channelCount();
}

}  // namespace

CalibrationCurvesLogic::CalibrationCurvesLogic(caltools::DialogServices& services)
    : services_(services), curves_(kWindowWidth, kWindowHeight) {}

const curve_shapes::ShapeParameters& CalibrationCurvesLogic::parameters(int colour) const {
  return colours_.at(static_cast<std::size_t>(colour)).shape;
}

const CurveRecord& CalibrationCurvesLogic::customCurve(int colour) const {
  return colours_.at(static_cast<std::size_t>(colour)).correction;
}

bool CalibrationCurvesLogic::customChecked() const {
  return current_ < static_cast<int>(colours_.size()) && colours_[static_cast<std::size_t>(current_)].custom;
}

bool CalibrationCurvesLogic::customEnabled() const { return ReadingsComplete(current_); }

bool CalibrationCurvesLogic::ReadingsComplete(int colour) const {
  return calibration_ != nullptr && colour >= 0 && colour < calibration_->channelCount &&
         calibration_->channels[static_cast<std::size_t>(colour)].measured != 0;
}

// ---- Set-up -------------------------------------------------------------------------------

void CalibrationCurvesLogic::SetCalibration(KLT_CLASS& calibration) {
  // Everything from a previous calibration is dropped first, so a call below version 600 leaves no
  // colours, rows or curves behind.
  calibration_ = &calibration;
  current_ = 0;
  colours_.clear();
  rows_.clear();
  curves_.ClearAll();
  valid_ = calibration.version >= kFirstCurvesVersion;
  if (!valid_) {
    caption_ = std::string(kCurvesInvalidCaption);
    return;
  }
  platform::Result<std::vector<std::uint8_t>> cfg = ReadCalibrationCfg(calibration.name);
  // Without a readable settings record the calibration is edited in normal mode.
  spotMode_ =
      cfg && ConstDevmodeView(std::span<const std::uint8_t>(*cfg)).calibrationMode() == devmode::kModeSpotColours;
  SetUpColours();

  // Fields are minimum, maximum, position, tick and page. ShowSliders then replaces each position
  // and text with the first colour's parameters, so only the ranges and steps survive from these
  // lines.
  sliders_[static_cast<std::size_t>(Slider::kBleedPoint)] = {0, 100, 100, 10, 25, {}};
  sliders_[static_cast<std::size_t>(Slider::kRounding)] = {1, 100, 20, 5, 10, {}};
  sliders_[static_cast<std::size_t>(Slider::kContrast)] = {0, 21, 10, 1, 1, {}};
  ShowSliders();

  caption_ = spotMode_ ? "SPOTMODE " + calibration.name : calibration.name;
  curves_.SetSmooth(false);
  curves_.SetDisplayMask(kSecondSet);
  // ShowColour must come before UpdateControls, which does nothing until the custom slot holds a
  // curve in use.
  ShowColour(0);
  UpdateControls();
}

void CalibrationCurvesLogic::SetUpColours() {
  KLT_CLASS& calibration = *calibration_;
  // Spot colours are the device inks, as `spot_curves` holds one curve per device ink.
  const int count = std::clamp<int>(
      spotMode_ ? ConstDevmodeView(std::span<const std::uint8_t>(calibration.settingsHead)).channelCount()
                : calibration.channelCount,
      0, kMaxCalibrationChannels);
  colours_.resize(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    Colour& colour = colours_[static_cast<std::size_t>(i)];
    if (spotMode_) {
      // In spot mode every colour starts with the custom correction on and its curve taken from
      // the spot table.
      colour.custom = true;
      CustomCurveFromTable(i);
    } else {
      const InkChannel& ink = calibration.channels[static_cast<std::size_t>(i)];
      colour.custom = ink.curveState != 0;
      // An ink limit of 85, for example, gives a bleed point of 0.85. A zero limit keeps the
      // default from ShapeParameters.
      if (ink.inkLimit != 0) colour.shape.bleedPoint = static_cast<float>(ink.inkLimit) / 100;
      if (colour.custom)
        CustomCurveFromTable(i);
      else
        curve_shapes::CorrectionCurveFromParameters(colour.shape, colour.correction);
    }
    FillShownCurves(i);
    const std::string name =
        spotMode_ ? "Color " + std::to_string(i + 1) : calibration.channels[static_cast<std::size_t>(i)].name;
    // Row names are 1-based ("Color 1" for index 0), and the custom column carries the flag as
    // "*".
    rows_.push_back({name, colour.custom ? "*" : ""});
  }
}

void CalibrationCurvesLogic::CustomCurveFromTable(int i) {
  const auto index = static_cast<std::size_t>(i);
  curve_shapes::CorrectionCurveFromTable(
      spotMode_ ? calibration_->spotInkCurves[index] : calibration_->channels[index].curve, colours_[index].correction);
}

void CalibrationCurvesLogic::FillShownCurves(int i) {
  KLT_CLASS& calibration = *calibration_;
  Colour& colour = colours_[static_cast<std::size_t>(i)];
  CurveRecord& correction = colour.correction;
  if (spotMode_) {
    // The readings and ink curve are blanked but kept in use, so the four slots keep their
    // positions.
    colour.readings = CurveRecord{};
    colour.readings.flags = kNeverDrawn;
    colour.inkCurve = colour.readings;
    correction.colour = kSpotCustomColour;
    correction.flags = kCustomFlags | kVisible;
    correction.label = "Color " + std::to_string(i + 1);
    // Copied after CustomCurveFromTable, so the stored curve starts as the spot table itself,
    // drawn in its own colour and unlabelled.
    colour.stored = correction;
    colour.stored.colour = kSpotStoredColour;
    colour.stored.flags = kShownFlags;
    colour.stored.label.clear();
    return;
  }
  const InkChannel& ink = calibration.channels[static_cast<std::size_t>(i)];
  std::array<float, 25> readingsX{}, readingsY{};
  calibration.GetInkDensityCurve(i, readingsX, readingsY);
  colour.readings = CurveRecord{};
  // The readings arrays hold 25 points, so the step count from the density test is clamped to that
  // size.
  colour.readings.count = std::clamp(calibration.densityTest.header.stepsPerRow, 0, 25);
  std::copy(readingsX.begin(), readingsX.end(), colour.readings.x.begin());
  std::copy(readingsY.begin(), readingsY.end(), colour.readings.y.begin());
  colour.readings.colour = CurveColour(ink.displayColour[0], ink.displayColour[1], ink.displayColour[2]);
  colour.readings.flags = kReadingsFlags;
  colour.readings.label = ink.name + " readings";

  colour.inkCurve = CurveRecord{};
  colour.inkCurve.count = kReadingsCurvePoints;
  calibration.GetInkCurveSamples(i, kReadingsCurvePoints, colour.inkCurve.x, colour.inkCurve.y);
  colour.inkCurve.colour = kInkCurveColour;
  colour.inkCurve.flags = kShownFlags;

  colour.stored = CurveRecord{};
  colour.stored.count = kReadingsCurvePoints;
  calibration.GetLinearCurveSamples(i, kReadingsCurvePoints, colour.stored.x, colour.stored.y);
  colour.stored.colour = kStoredColour;
  colour.stored.flags = kShownFlags;

  correction.colour = kCustomColour;
  // The correction is drawn only while the colour's custom flag is set. The flags are not
  // recomputed when ToggleCustom flips it.
  correction.flags = kCustomFlags | (colour.custom ? kVisible : 0u);
  correction.label = ink.name + " curve";
}

// ---- The window -----------------------------------------------------------------------------

void CalibrationCurvesLogic::ShowColour(int colour) {
  // The window is cleared even for an out-of-range index, leaving it empty.
  curves_.ClearAll();
  if (colour < 0 || colour >= static_cast<int>(colours_.size())) return;
  const Colour& shown = colours_[static_cast<std::size_t>(colour)];
  // The order follows the slot constants 0 to 3 that UpdateControls, SyncCustomCurve and
  // PutCustomCurveInWindow address by number.
  for (const CurveRecord* record : {&shown.readings, &shown.inkCurve, &shown.stored, &shown.correction})
    curves_.AddCurveRecord(*record);
}

void CalibrationCurvesLogic::UpdateControls() {
  // With an invalid or empty calibration no custom curve is in the window, and there is nothing to
  // style.
  if (!curves_.curve(kCustomSlot).inUse()) return;
  const bool custom = customChecked();
  curves_.SelectCurve(kCustomSlot, custom);
  // Spot mode draws the stored and custom curves in swapped widths, and the ink curve is drawn
  // thinner once the custom correction is on.
  curves_.SetPenWidth(kStoredSlot, spotMode_ ? 1 : 2);
  curves_.SetPenWidth(kCustomSlot, spotMode_ ? 2 : 1);
  curves_.SetPenWidth(kInkCurveSlot, custom ? 1 : 2);
}

// The window's custom curve (dragged or typed) becomes the colour's. The x values are kept
// too: a Shift drag moves points sideways.
void CalibrationCurvesLogic::SyncCustomCurve() {
  if (current_ < 0 || current_ >= static_cast<int>(colours_.size())) return;
  const CurveRecord& shown = curves_.curve(kCustomSlot);
  if (shown.count == 0) return;
  CurveRecord& correction = colours_[static_cast<std::size_t>(current_)].correction;
  // `count` is not copied: the window edits values in place and keeps the point count it was
  // given.
  correction.x = shown.x;
  correction.y = shown.y;
}

void CalibrationCurvesLogic::PutCustomCurveInWindow() {
  // Callers make sure `current_` indexes an existing colour.
  const CurveRecord& correction = colours_[static_cast<std::size_t>(current_)].correction;
  const auto count = static_cast<std::size_t>(correction.count);
  // Index 0 sets the x values and index 1 the y values, each limited to the correction's own point
  // count.
  curves_.SetCurveValues(kCustomSlot, 0, std::span<const float>(correction.x).first(count));
  curves_.SetCurveValues(kCustomSlot, 1, std::span<const float>(correction.y).first(count));
}

// ---- Commands -------------------------------------------------------------------------------

void CalibrationCurvesLogic::SelectColour(int colour) {
  if (!valid_ || colour < 0 || colour >= static_cast<int>(colours_.size())) return;
  // The sync must happen while `current_` still names the colour that was shown, or its window
  // edits would be lost or land on the new colour.
  SyncCustomCurve();
  current_ = colour;
  ShowColour(colour);
  UpdateControls();
  ShowSliders();
}

// The sliders show the current colour's parameters, each as its own slider moves.
void CalibrationCurvesLogic::ShowSliders() {
  const curve_shapes::ShapeParameters shape =
      colours_.empty() ? curve_shapes::ShapeParameters{} : colours_[static_cast<std::size_t>(current_)].shape;
  SliderState& rounding = sliders_[static_cast<std::size_t>(Slider::kRounding)];
  // This is the inverse of MoveSlider: a rounding of 1.0 gives position 20, and MoveSlider maps 20
  // back to 20*5/100 = 1.0.
  rounding.position = static_cast<int>(100 * shape.rounding / 5);
  rounding.text = Fixed(shape.rounding);
  SliderState& bleed = sliders_[static_cast<std::size_t>(Slider::kBleedPoint)];
  // Rounded to the nearest whole percent: a bleed point of 0.374 gives position 37.
  bleed.position = static_cast<int>(100 * shape.bleedPoint + 0.5f);
  bleed.text = Percent(bleed.position);
  SliderState& contrast = sliders_[static_cast<std::size_t>(Slider::kContrast)];
  // Position 10 means contrast 1.0 and each step is 0.1, so a contrast of 1.3 gives 13, and the
  // range 0..21 spans 0.0 to 2.1.
  contrast.position = static_cast<int>(std::lround((shape.contrast - 1) / 0.1f)) + 10;
  contrast.text = Fixed(shape.contrast);
}

// Any entry other than 0 selects the second set.
void CalibrationCurvesLogic::ChooseSet(int entry) { curves_.SetDisplayMask(entry == 0 ? kFirstSet : kSecondSet); }

void CalibrationCurvesLogic::MoveSlider(Slider which, int position) {
  if (!valid_ || colours_.empty()) return;
  Colour& colour = colours_[static_cast<std::size_t>(current_)];
  SliderState& state = sliders_[static_cast<std::size_t>(which)];
  // The position is clamped first, so an out-of-range value from the caller still yields a valid
  // parameter.
  position = std::clamp(position, state.minimum, state.maximum);
  switch (which) {
    case Slider::kRounding:
      colour.shape.rounding = static_cast<float>(position) * 5 / 100;
      state.text = Fixed(colour.shape.rounding);
      break;
    case Slider::kBleedPoint:
      // The snapped position is stored in `state.position` so the dialog can move the slider to
      // it.
      position = std::min(SnapBleedPosition(position), state.maximum);
      colour.shape.bleedPoint = static_cast<float>(position) / 100;
      state.text = Percent(position);
      break;
    case Slider::kContrast:
      colour.shape.contrast = static_cast<float>(position - 10) * 0.1f + 1;
      state.text = Fixed(colour.shape.contrast);
      break;
  }
  state.position = position;
  // The correction is rebuilt from the parameters, which replaces any point-by-point edits of this
  // colour.
  curve_shapes::CorrectionCurveFromParameters(colour.shape, colour.correction);
  PutCustomCurveInWindow();
}

void CalibrationCurvesLogic::ToggleCustom() {
  if (!valid_ || colours_.empty()) return;
  Colour& colour = colours_[static_cast<std::size_t>(current_)];
  colour.custom = !colour.custom;
  // Spot mode can list more colours than the calibration has channels, and those flags are kept in
  // the dialog only.
  if (current_ < calibration_->channelCount)
    calibration_->channels[static_cast<std::size_t>(current_)].curveState = colour.custom ? 1 : 0;
  UpdateControls();
  rows_[static_cast<std::size_t>(current_)].custom = colour.custom ? "*" : "";
}

void CalibrationCurvesLogic::ApplyToAll() {
  if (!valid_ || colours_.empty()) return;
  // The source's window edits are synced first, so the copied curve includes them.
  SyncCustomCurve();
  const Colour& source = colours_[static_cast<std::size_t>(current_)];
  for (Colour& colour : colours_) {
    // Each colour keeps its own custom flag, colour and label; only the parameters and curve
    // values are copied.
    if (&colour == &source) continue;
    colour.shape = source.shape;
    colour.correction.count = source.correction.count;
    colour.correction.x = source.correction.x;
    colour.correction.y = source.correction.y;
  }
  PutCustomCurveInWindow();
}

void CalibrationCurvesLogic::FollowReadings() {
  if (!valid_ || colours_.empty()) return;
  const CurveRecord& inkCurve = colours_[static_cast<std::size_t>(current_)].inkCurve;
  // Only the window's y values change, while the x values stay. The colour's correction takes them
  // at the next SyncCustomCurve.
  curves_.SetCurveValues(kCustomSlot, 1,
                         std::span<const float>(inkCurve.y).first(static_cast<std::size_t>(inkCurve.count)));
}

bool CalibrationCurvesLogic::ReloadCalibration() {
  calibration_->Unload();
  // `loaded` is cleared explicitly so that Load reads the files again. A nonzero result from Load
  // counts as success.
  calibration_->loaded = false;
  return calibration_->Load() != 0;
}

bool CalibrationCurvesLogic::ImportAll(const std::string& sourceName) {
  if (!valid_) return false;
  KLT_CLASS& calibration = *calibration_;
  const std::string root = GetCalibrationRoot();
  const std::string target = files::FolderFile(root + "/" + calibration.name, files::kCurves);
  auto fail = [&] {
    services_.ShowMessage(kCurveImportFailedText, "", caltools::MessageIcon::kExclamation,
                          caltools::MessageButtons::kOk);
    return false;
  };
  // Another calibration's curves of the same inks, one whole record per ink.
  if (sourceName == calibration.name || SettingsInkCount(sourceName) != SettingsInkCount(calibration.name))
    return fail();
  platform::Result<std::optional<std::vector<std::uint8_t>>> source =
      files::ReadFolderFile(root + "/" + sourceName, files::kCurves);
  // The source file must exist and hold at least one whole record, and no more than kChannelSlots
  // records.
  if (!source || !*source || (*source)->empty() || (*source)->size() % kCurveRecordLength != 0 ||
      (*source)->size() > kChannelSlots * kCurveRecordLength)
    return fail();
  platform::Result<std::optional<std::vector<std::uint8_t>>> previous =
      files::ReadFolderFile(root + "/" + calibration.name, files::kCurves);
  // The previous file is read before the replace so it can be put back. An absent file is
  // remembered as an empty optional and removed on rollback.
  if (!previous || !files::ReplaceFile(target, **source)) return fail();

  const int inkCount = calibration.channelCount;
  // The ink count is checked after the reload as well, because the imported records must fit the
  // channels the colours were built for.
  if (!ReloadCalibration() || calibration.channelCount != inkCount) {
    // The calibration goes on as it was before the import; the failure is shown either way.
    const platform::Status restored =
        *previous ? files::ReplaceFile(target, **previous) : files::RemoveFileIfPresent(target);
    // The restore's status is not checked: the reload and the failure message follow either way.
    static_cast<void>(restored);
    ReloadCalibration();
    return fail();
  }

  // The custom flags stay as the operator set them; the curves follow the imported file.
  for (int i = 0; i < static_cast<int>(colours_.size()); ++i) {
    Colour& colour = colours_[static_cast<std::size_t>(i)];
    // Parameters go back to defaults, except the bleed point, which is taken again from the
    // reloaded ink limit as in SetUpColours.
    colour.shape = {};
    if (!spotMode_ && i < calibration.channelCount) {
      const std::int32_t bleed = calibration.channels[static_cast<std::size_t>(i)].inkLimit;
      if (bleed != 0) colour.shape.bleedPoint = static_cast<float>(bleed) / 100;
    }
    CustomCurveFromTable(i);
  }
  ShowColour(current_);
  UpdateControls();
  ShowSliders();
  return true;
}

std::vector<std::uint8_t> CalibrationCurvesLogic::CurveRecords() const {
  // Zero-filled, so every byte not written below stays 0.
  std::vector<std::uint8_t> records(colours_.size() * kCurveRecordLength, 0);
  for (std::size_t i = 0; i < colours_.size(); ++i) {
    const std::span<std::uint8_t> record(records.data() + i * kCurveRecordLength, kCurveRecordLength);
    // Byte 0 holds the custom flag (1 or 0). The curve follows as kCurveLevels little-endian
    // floats, 4 bytes apart, starting at kCurveRecordCurveOffset.
    record[0] = colours_[i].custom ? 1 : 0;
    std::array<float, kCurveLevels> percent{};
    curve_shapes::CorrectionTable(colours_[i].correction, percent);
    for (std::size_t level = 0; level < percent.size(); ++level)
      platform::storeLE(record, kCurveRecordCurveOffset + 4 * level, percent[level]);
  }
  return records;
}

bool CalibrationCurvesLogic::Ok() {
  // Returning true here still lets the dialog close.
  if (!valid_) return true;  // nothing was shown, nothing is written
  // Synced first so that the last window edits of the current colour are written.
  SyncCustomCurve();
  const std::vector<std::uint8_t> records = CurveRecords();
  const int written = spotMode_ ? calibration_->WriteSpotCurves(records) : calibration_->WriteCurves(records);
  // A nonzero result from the write counts as success.
  if (written != 0) return true;
  services_.ShowMessage(GetCalibrationError(), "", caltools::MessageIcon::kError, caltools::MessageButtons::kOk);
  return false;
}

ComboItems CalibrationCurvesLogic::SourceChoices(const PrinterListEntry* models) const {
  if (calibration_ == nullptr) return {};
  // The settings ink count limits the offered calibrations to those matching this one.
  return CalibrationComboItems(ListCalibrations(), models, calibration_->name, 0, -1,
                               SettingsInkCount(calibration_->name), false);
}
