/*
 * Holds the rules of the calibration page dialog. Open lists the calibrations and curve files and
 * chooses one. Each Choose, Leave and Set call updates the patch grid, chip sizes and covered
 * area. Accept writes the grid size and curve into the opened calibration and runs its steps 3 and
 * 4. A new calibration is opened on each choice; when it fails to open or reports no grid, the
 * grid falls back to 28 by 30 and OK is disabled. The chip width limit depends on the columns, so
 * the grid is asked first, then the widest chip, then the areas.
 */
#include "app/test_pages/colour_calibration_logic.h"

#include <algorithm>
#include <bit>
#include <filesystem>
#include <iterator>

#include "calibration/store/calibration_store.h"
#include "foundation/inks/ink_set_helpers.h"
#include "foundation/log/debug_log.h"
#include "foundation/records/driver_devmode.h"
#include "platform/byte_order.h"
#include "platform/regular_file.h"

namespace test_pages {

namespace {

// The calibrations offered: made from version 600 on, their density test done, and no
// engraving calibration.
constexpr int kMinimumVersion = 600;
constexpr int kMinimumState = 2;

// Every file of the folder, sorted by name, at most kMaxUcrCurves of them.
std::vector<std::string> CurveFiles(const std::string& folder) {
  std::vector<std::string> names;
  // Any filesystem error ends the listing quietly; an unreadable folder gives no files, leaving
  // only the "Disable" entry.
  std::error_code error;
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
    if (it->is_regular_file(error)) names.push_back(it->path().filename().string());
  std::sort(names.begin(), names.end());
  // The curve's index must fit in a byte of the selection word, so at most 255 files are kept.
  if (names.size() > static_cast<std::size_t>(kMaxUcrCurves)) {
    LogPrintf("%zu curve files in %s: the first %d are offered\r\n", names.size(), folder.c_str(), kMaxUcrCurves);
    names.resize(kMaxUcrCurves);
  }
  return names;
}

}  // namespace

ColourCalibrationPageLogic::ColourCalibrationPageLogic(ColourCalibrationHost& host, Options options)
    : host_(host), options_(std::move(options)) {}

std::string ColourCalibrationPageLogic::CurveFolder() const {
  return (std::filesystem::path(options_.programFolder) / "Curves" / "UCR").string();
}

std::unique_ptr<KLT_CLASS> ColourCalibrationPageLogic::OpenByName(std::string_view name) {
  // Uses the injected opener when one is set, otherwise OpenCalibration.
  return options_.openCalibration ? options_.openCalibration(name, devmode::kModeNormal)
                                  : OpenCalibration(name, devmode::kModeNormal);
}

bool ColourCalibrationPageLogic::Open() {
  const std::vector<CalibrationListEntry> list = ListCalibrations();
  if (list.empty()) {
    host_.showError(kNoCalibrationAvailableText);
    return false;
  }
  // An index outside the names leaves no calibration chosen (see ChooseCalibration).
  const ComboItems items = CalibrationComboItems(list, options_.models, options_.currentCalibration, kMinimumVersion,
                                                 kMinimumState, options_.inkCount, true);
  calibrationNames_ = items.names;
  // The sizes are reset before ChooseCalibration so its recomputes start from the defaults.
  samplesIndex_ = 0;
  chipWidth_ = kDefaultChipWidth;
  chipHeight_ = kDefaultChipHeight;
  columns_ = kDefaultColumns;
  rows_ = kDefaultRows;
  ChooseCalibration(items.selected);
  // Entry 0 is always "Disable"; the files follow in name order.
  curveNames_ = {std::string(kNoUcrCurve)};
  for (std::string& name : CurveFiles(CurveFolder())) curveNames_.push_back(std::move(name));
  curveIndex_ = 0;
  return true;
}

void ColourCalibrationPageLogic::AskPatchRange() {
  if (!calibration_) return;
  // The patches per row are set before asking, because the grid depends on the format.
  calibration_->SetPatchesPerRow(scanFormat_ ? kScanPatchesPerRow : kPatchesPerRow);
  int columns = 0;
  int rows = 0;
  calibration_->GetPatchRange(samplesPerSide(), columns, rows);
  if (columns > 0 && rows > 0) {
    columns_ = columns;
    rows_ = rows;
    return;
  }
  // No patch would fit a column or a row: nothing of this calibration can be printed.
  calibration_.reset();
  host_.showError("The calibration " + calibrationName_ + " gives no patch layout for " +
                  std::to_string(samplesPerSide()) + " samples per side.");
  columns_ = kDefaultColumns;
  rows_ = kDefaultRows;
  chipEditsEnabled_ = false;
}

void ColourCalibrationPageLogic::ChooseCalibration(int index) {
  // Out-of-range indices, including -1, count as no choice.
  const bool chosen = index >= 0 && static_cast<std::size_t>(index) < calibrationNames_.size();
  calibrationIndex_ = chosen ? index : -1;
  if (!chosen) {
    // The edits stay as they were for a calibration still open.
    chipEditsEnabled_ = calibration_ != nullptr && !scanFormat_;
    return;
  }
  calibrationName_ = calibrationNames_[static_cast<std::size_t>(index)];
  // The previous calibration is closed before the next one opens.
  calibration_.reset();
  calibration_ = Adopt(OpenByName(calibrationName_));
  if (calibration_) {
    AskPatchRange();
  } else {
    host_.showError(GetCalibrationError());
    columns_ = kDefaultColumns;
    rows_ = kDefaultRows;
  }
  chipEditsEnabled_ = calibration_ != nullptr && !scanFormat_;
  RecomputeWidestChip();
  // Paper 330 mm and 28 columns give a widest chip of 325 / 28 = 11, so a 13 mm chip becomes 10.
  // RecomputeAreaWidth then gives 10 * 28 + 15 = 295.
  if (widestChip_ < chipWidth_) chipWidth_ = widestChip_ - 1;
  RecomputeAreaWidth();
  RecomputeAreaHeight();
}

void ColourCalibrationPageLogic::ChooseSamples(int index) {
  samplesIndex_ = std::clamp(index, 0, static_cast<int>(kSamplesItems.size()) - 1);
  // Other samples change the grid, so the calibration is asked again before recomputing.
  AskPatchRange();
  RecomputeWidestChip();
  RecomputeAreaWidth();
  RecomputeAreaHeight();
}

void ColourCalibrationPageLogic::LeaveChipWidth(int width) {
  chipWidth_ = width;
  RecomputeAreaWidth();
}

void ColourCalibrationPageLogic::LeaveChipHeight(int height) {
  chipHeight_ = height;
  RecomputeAreaHeight();
}

void ColourCalibrationPageLogic::SetScanFormat(bool on) {
  scanFormat_ = on;
  chipWidth_ = on ? kScanChip : kDefaultChipWidth;
  chipHeight_ = on ? kScanChip : kDefaultChipHeight;
  // Re-asks the grid for the other patches per row and recomputes the sizes from the new chip.
  ChooseSamples(samplesIndex_);
  chipEditsEnabled_ = calibration_ != nullptr && !scanFormat_;
}

void ColourCalibrationPageLogic::ChooseCurve(int index) {
  // An out-of-range index keeps the previous curve.
  if (index >= 0 && static_cast<std::size_t>(index) < curveNames_.size()) curveIndex_ = index;
}

void ColourCalibrationPageLogic::RecomputeWidestChip() {
  // The paper width minus 5 mm, divided by the columns and truncated. The columns are never 0,
  // since AskPatchRange accepts only positive counts.
  widestChip_ = static_cast<int>((options_.paperWidth - 5) / columns_);
}

void ColourCalibrationPageLogic::RecomputeAreaWidth() {
  if (scanFormat_) {
    // The scan format leaves the chip unclamped and is always 30 columns: a 16 mm chip gives 480.
    areaWidth_ = chipWidth_ * kScanColumns;
    return;
  }
  // The chip stays below the widest chip and at least 6 mm; when widest - 1 is under 6, the 6
  // wins. Then 15 mm is added to the area.
  chipWidth_ = std::max(std::min(chipWidth_, widestChip_ - 1), kMinChip);
  areaWidth_ = chipWidth_ * columns_ + 15;
}

void ColourCalibrationPageLogic::RecomputeAreaHeight() {
  // Outside the scan format the height is kept within 6 to 40 mm; 16 mm over 30 rows gives 480.
  if (!scanFormat_) chipHeight_ = std::clamp(chipHeight_, kMinChip, kMaxChipHeight);
  areaHeight_ = chipHeight_ * rows_;
}

bool ColourCalibrationPageLogic::Accept() {
  // okEnabled ensures an open calibration for everything below.
  if (!okEnabled()) return false;
  // Past step 2, printing again needs the operator's Yes.
  if (calibration_->parms.state > 2 && !host_.askYesNo(kStepThreeDoneQuestion)) return false;

  // The curve is read before anything of the calibration changes: a file too short to be
  // a curve is refused and the dialog stays open.
  const std::string curveName = curveNames_[static_cast<std::size_t>(curveIndex_)];
  std::optional<std::array<float, kUcrCurveLength>> curve;
  if (curveIndex_ != 0) {
    const std::string path = (std::filesystem::path(CurveFolder()) / curveName).string();
    // When the file does not open, no curve is read: only its name is stored, with zero values and
    // choice 0.
    if (platform::Result<platform::RegularFileStream> opened = platform::RegularFileStream::open(path)) {
      std::istream& file = opened->stream();
      std::vector<std::uint8_t> bytes(kUcrCurveBytes);
      file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
      if (static_cast<std::size_t>(file.gcount()) < kUcrCurveBytes) {
        host_.showError("The curve file " + path + " holds fewer than 256 values.");
        return false;
      }
      curve.emplace();
      for (std::size_t i = 0; i < curve->size(); ++i)
        (*curve)[i] = std::bit_cast<float>(platform::loadLE<std::uint32_t>(bytes, 4 * i));
    }
  }

  CalibrationParms& parms = calibration_->parms;
  // Cleared first, so a choice without curve values leaves zeros behind.
  parms.ucrChoice = 0;
  parms.ucrCurveName.fill(0);
  parms.UcrCurve.fill(0);
  parms.SetUcrCurveName(curveName);
  if (curve) {
    parms.UcrCurve = *curve;
    // The selection of the parameters and the one the page was prepared with.
    parms.ucrChoice = curveIndex_ * 256 + curveIndex_;
  }
  calibration_->SetGridSize(samplesPerSide(), 0);
  for (int step : {3, 4}) {
    // A negative result stops at once: when step 3 fails, step 4 does not run and the dialog stays
    // open.
    if (calibration_->RunStep(step, 0) < 0) {
      host_.showError(GetCalibrationError());
      return false;
    }
  }
  return true;
}

ColourPageChoice ColourCalibrationPageLogic::choice() const {
  return ColourPageChoice{calibrationName_, chipWidth_, chipHeight_};
}

}  // namespace test_pages
