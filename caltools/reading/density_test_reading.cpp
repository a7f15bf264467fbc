/*
 * Keeps the density test of one opened calibration as a grid of 25-column cells and drives its
 * reading. Open builds the grid from the test's records and starts the timer; each Tick puts one
 * reading or a whole strip from the instrument into the current patch and moves on to the next
 * step patch; a finished row has its ink curve computed and the calibration saved. The cells, row
 * names and row values are the widget's view, while the patch records and ink channels inside the
 * calibration are what gets saved. Ok and Close write typed limits and run the calibration's
 * steps.
 */
#include "caltools/reading/density_test_reading.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>

#include "calibration/colorimetry/reflectance_helpers.h"
#include "calibration/factory/calibration_factory.h"
#include "calibration/steps/step_results.h"
#include "calibration/store/calibration_store.h"
#include "caltools/reading/reading_signals.h"
#include "caltools/reading/white_calibration.h"
#include "caltools/swatch/swatch_appearance.h"

namespace caltools {
namespace {

// File-wide, so one failed reading stops the ticks of every DensityTestReading until ClearBusy.
bool busy = false;

// This is the byte after the spot colour's three RGB bytes; nonzero marks the colour as chosen
// (ClickSpotColour sets it to 1, and spotColour checks it).
constexpr std::size_t kDisplayColourSetOffset = PatchRecord::kSpotColourOffset + 3;

// The leading integer of a typed text, as the fields read it; 0 when there is none.
int TypedNumber(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  // from_chars takes no leading '+', so it is dropped here, while a leading '-' is still read: "
  // +42%" gives 42, and "abc" gives 0 because from_chars leaves value untouched when nothing
  // parses.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  int value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

}  // namespace

// Adds 0.5 before truncating: 49.5 gives "50%" and 49.4 gives "49%".
std::string PercentText(float value) { return std::to_string(static_cast<int>(value + 0.5F)) + "%"; }

DensityTestReading::DensityTestReading(DialogServices& services, ReadingInstrument& instrument, ReadingHost& host)
    : services_(services), instrument_(instrument), host_(host) {}

DensityTestReading::~DensityTestReading() {
  // The opened calibration is handed back to CloseCalibration when the logic ends.
  if (calibration_) CloseCalibration(std::move(calibration_));
}

bool DensityTestReading::Busy() { return busy; }
void DensityTestReading::ClearBusy() { busy = false; }

void DensityTestReading::ShowError(const std::string& text) {
  services_.ShowMessage(text, "", MessageIcon::kError, MessageButtons::kOk);
}

void DensityTestReading::Open(std::string_view calibrationName) {
  name_ = std::string(calibrationName);
  // A failed open leaves calibration_ null and cells_ empty, so no timer starts and every method
  // that checks hasGrid does nothing.
  calibration_ = OpenCalibration(name_, 4);
  if (!calibration_) {
    ShowError(GetCalibrationError());
    return;
  }
  if (calibration_->engravingInkCount > 0) return;
  BuildGrid();
  if (!hasGrid()) return;
  services_.StartTimer(kTimerId, kTimerIntervalMs);
}

PatchRecord& DensityTestReading::head(int row) { return *calibration_->densityTest.record(row, 0); }

const PatchRecord* DensityTestReading::record(int index) const {
  // The check is bounded by the cell count, so without a grid every index gives null.
  if (!calibration_ || index < 0 || index >= static_cast<int>(cells_.size())) return nullptr;
  return &calibration_->densityTest.records[static_cast<std::size_t>(index)];
}

void DensityTestReading::BuildGrid() {
  DensityTest& test = calibration_->densityTest;
  // The grid follows the calibration's inks; a table that does not hold its rows whole is
  // left unshown rather than read past its end.
  const int rows = std::min(test.header.rows, calibration_->channelCount + 1);
  if (rows < 1 || test.header.stepsPerRow != kColumns ||
      test.records.size() < static_cast<std::size_t>(rows * kColumns))
    return;
  rows_ = rows;
  cells_.assign(static_cast<std::size_t>(rows_ * kColumns), {});
  rowNames_.assign(static_cast<std::size_t>(rows_), {});
  rowValues_.assign(static_cast<std::size_t>(rows_), {});
  modified_.assign(static_cast<std::size_t>(rows_), false);
  for (int row = 0; row < rows_; ++row) {
    for (int column = 0; column < kColumns; ++column) {
      const int index = row * kColumns + column;
      const PatchRecord& patch = test.records[static_cast<std::size_t>(index)];
      ReadingCell& cell = cells_[static_cast<std::size_t>(index)];
      switch (patch.kind()) {
        case kPatchLabel:
          cell.hasBox = true;
          cell.text = patch.label();
          break;
        // An ink header starts marked modified when its channel's measured flag is 0; row 0 has no
        // channel.
        case kPatchInkHeader:
          modified_[static_cast<std::size_t>(row)] =
              row >= 1 && calibration_->channels[static_cast<std::size_t>(row - 1)].measured == 0;
          rowNames_[static_cast<std::size_t>(row)] = patch.inkName();
          rowValues_[static_cast<std::size_t>(row)] = std::to_string(patch.inkLimit());
          break;
        case kPatchColour:
          cell.hasBox = true;
          // A step patch's box is enabled only when its mark byte is nonzero.
          cell.enabled = patch.bytes()[PatchRecord::kPatchMarkOffset] != 0;
          break;
        case kPatchPaper: {
          cell.hasBox = true;
          if (patch.measured()) {
            float L = 0, a = 0, b = 0;
            PatchSpectrumToLab(patch.spectrum(), L, a, b);
            char text[32];
            std::snprintf(text, sizeof text, "L = %.1f", L);
            cell.text = text;
          } else {
            cell.text = "Fabric";
          }
          // The fabric patch starts selected and current, so the first reading goes to it.
          cell.selected = true;
          current_ = index;
          break;
        }
        default: break;
      }
    }
    if (row >= 1) ShowRowCurve(row);
  }
  RefreshRowNames(0);
}

void DensityTestReading::ShowRowCurve(int row) {
  std::array<float, kColumns> values{};
  // A zero from GetInkCurve leaves the row's step cells without text; otherwise column c shows
  // values[c - 1].
  if (calibration_->GetInkCurve(row, values, nullptr) == 0) return;
  for (int column = 1; column < kColumns; ++column)
    cells_[static_cast<std::size_t>(row * kColumns + column)].text = PercentText(values[column - 1]);
}

bool DensityTestReading::isSpotRow(int row) const {
  if (!calibration_ || row < 1 || row >= rows_) return false;
  const PatchRecord* patch = calibration_->densityTest.record(row, 0);
  return patch->kind() == kPatchInkHeader && patch->inkKind() == kSpotRowType;
}

void DensityTestReading::RefreshRowNames(int row) {
  // Row 0 means rows 1 to rows_ - 1, and any other row means just that row. Spot rows keep the
  // name the operator typed; other rows show the record's ink name, prefixed with "* " while
  // modified.
  const int first = row == 0 ? 1 : row;
  const int last = row == 0 ? rows_ - 1 : row;
  for (int r = first; r <= last && r < rows_; ++r) {
    if (isSpotRow(r)) continue;
    rowNames_[static_cast<std::size_t>(r)] = (modified_[static_cast<std::size_t>(r)] ? "* " : "") + head(r).inkName();
  }
}

void DensityTestReading::TypeRowName(int row, std::string text) {
  if (isSpotRow(row)) rowNames_.at(static_cast<std::size_t>(row)) = std::move(text);
}

void DensityTestReading::TypeRowValue(int row, std::string text) {
  if (row >= 1 && row < rows_) rowValues_[static_cast<std::size_t>(row)] = std::move(text);
}

std::optional<RgbColour> DensityTestReading::spotColour(int row) const {
  if (!isSpotRow(row)) return std::nullopt;
  const PatchRecord* patch = calibration_->densityTest.record(row, 0);
  // Without the chosen-colour byte the spot row has no colour, which Ok refuses.
  if (patch->bytes()[kDisplayColourSetOffset] == 0) return std::nullopt;
  const auto rgb = patch->spotDisplayColour();
  return RgbColour{rgb[0], rgb[1], rgb[2]};
}

void DensityTestReading::SetStripReading(bool on) {
  stripReading_ = on;
  // When on, the instrument scans kColumns - 1 = 24 samples, which is one row's steps; when off,
  // it scans 0.
  instrument_.SetScanMode(on ? kColumns - 1 : 0);
}

void DensityTestReading::Select(int index) {
  if (current_ >= 0) cells_[static_cast<std::size_t>(current_)].selected = false;
  current_ = index;
  if (current_ >= 0) cells_[static_cast<std::size_t>(current_)].selected = true;
}

void DensityTestReading::AdvanceToNextPatch() {
  // Skips labels, heads and the fabric; when no step patch is left, current_ becomes -1, which
  // makes Tick return at once.
  int next = current_ + 1;
  while (next < static_cast<int>(cells_.size()) &&
         calibration_->densityTest.records[static_cast<std::size_t>(next)].kind() != kPatchColour)
    ++next;
  Select(next < static_cast<int>(cells_.size()) ? next : -1);
}

void DensityTestReading::ClickPatch(int index) {
  if (!hasGrid() || index < 0 || index >= static_cast<int>(cells_.size()) || !cells_[index].hasBox) return;
  const std::uint8_t kind = calibration_->densityTest.records[static_cast<std::size_t>(index)].kind();
  if (kind != kPatchColour && kind != kPatchPaper) return;
  // Until record 0 is measured, only cell 0 can be picked, and any other click just plays a tone.
  if (index != 0 && !calibration_->densityTest.records[0].measured()) {
    services_.PlayTones({{400, 60}});
    return;
  }
  Select(index);
}

void DensityTestReading::ClickSpotColour(int row) {
  if (!isSpotRow(row)) return;
  // The chooser opens on the current colour, or on a default RgbColour when there is none; a
  // cancelled chooser changes nothing.
  const std::optional<RgbColour> chosen = services_.ChooseColour(spotColour(row).value_or(RgbColour{}));
  if (!chosen) return;
  auto bytes = head(row).mutableBytes();
  bytes[PatchRecord::kSpotColourOffset] = chosen->red;
  bytes[PatchRecord::kSpotColourOffset + 1] = chosen->green;
  bytes[PatchRecord::kSpotColourOffset + 2] = chosen->blue;
  bytes[kDisplayColourSetOffset] = 1;
}

void DensityTestReading::Enter() {
  for (int row = 1; row < rows_; ++row) {
    // Values are clamped to 0..100: "150" becomes "100", "-5" becomes "0" and "abc" becomes "0".
    rowValues_[static_cast<std::size_t>(row)] =
        std::to_string(std::clamp(TypedNumber(rowValues_[static_cast<std::size_t>(row)]), 0, 100));
    if (isSpotRow(row)) {
      PatchRecord& patch = head(row);
      // The record keeps what its name field holds.
      patch.makeInkHeader(patch.inkLimit(), patch.inkKind(), rowNames_[static_cast<std::size_t>(row)]);
    }
  }
}

void DensityTestReading::Tick() {
  if (busy || current_ < 0 || !hasGrid()) return;
  // Busy for the whole tick: a tick that comes while one of its message boxes shows takes
  // nothing.
  busy = true;
  // White calibration runs only when the instrument asks for it, and the readings are taken
  // whatever its outcome.
  const bool whiteCalibrationFailed =
      instrument_.NeedsCalibration() &&
      CalibrateWithinFiveAttempts(services_, instrument_) == WhiteCalibrationOutcome::kFailed;
  TakeReadings();
  // Five failed white calibrations stop this dialog's reading.
  busy = whiteCalibrationFailed;
}

void DensityTestReading::TakeReadings() {
  std::array<float, 16> spectrum{};
  // Measure returns how many samples it holds, and the first goes straight into the current patch.
  const int samples = instrument_.Measure(spectrum.data());
  if (samples == 0) return;
  calibration_->densityTest.records[static_cast<std::size_t>(current_)].setSpectrum(spectrum);
  // A count of 1 is a single reading and 24 is a strip of one row's steps; any other count is
  // drained with Measure(nullptr) and answered with the wrong-reading signal.
  if (samples > 1 && samples != kColumns - 1) {
    for (int i = 1; i < samples; ++i) instrument_.Measure(nullptr);
    PlayReadingSignal(services_, ReadingSignal::kWrongReading);
    return;
  }
  PlayReadingSignal(services_, ReadingSignal::kAccepted);
  int left = samples - 1;  // of this strip, still in the instrument
  // Each pass accepts the current patch, which advances current_, then stores the next sample in
  // the new current patch; left follows each Measure's count minus the sample just taken. A
  // refused fabric or the end of the grid breaks out with samples still pending.
  for (;;) {
    if (!AcceptReading() || current_ < 0) break;
    const int more = instrument_.Measure(spectrum.data());
    if (more <= 0) return;
    left = more - 1;
    calibration_->densityTest.records[static_cast<std::size_t>(current_)].setSpectrum(spectrum);
  }
  // Samples past the end of the test or after a refused fabric belong to no patch: left in
  // the instrument, they would land in the next patch the operator picks.
  for (; left > 0; --left) instrument_.Measure(nullptr);
}

bool DensityTestReading::AcceptReading() {
  // In strip reading, only TakeReadings' signal plays, not one per patch.
  if (!stripReading_) PlayReadingSignal(services_, ReadingSignal::kAccepted);
  const int index = current_;
  PatchRecord& patch = calibration_->densityTest.records[static_cast<std::size_t>(index)];
  patch.setMeasured(true);
  float L = 0, a = 0, b = 0;
  PatchSpectrumToLab(patch.spectrum(), L, a, b);
  if (patch.kind() == kPatchPaper) {
    // An L outside 40..100 refuses the fabric: the patch goes back to unmeasured, current_ stays
    // on it, and the tick ends.
    if (L < 40 || L > 100) {
      services_.ShowMessage(kFabricRereadText, "", MessageIcon::kExclamation, MessageButtons::kOk);
      patch.setMeasured(false);
      return false;
    }
    char text[32];
    std::snprintf(text, sizeof text, "L = %.1f", L);
    cells_[static_cast<std::size_t>(index)].text = text;
  } else if (patch.kind() == kPatchColour && index >= kColumns) {
    // Row 0 holds the fabric: a step patch there (a damaged table) belongs to no ink.
    const int row = index / kColumns;
    std::array<float, kColumns> values{};
    std::int32_t limit = 0;
    InkChannel& ink = calibration_->channels[static_cast<std::size_t>(row - 1)];
    // A curve from GetInkCurve rewrites all 24 step texts, marks the ink measured only when every
    // step record is measured, and stores the curve's limit in the row head and its value field.
    if (calibration_->GetInkCurve(row, values, &limit) != 0) {
      bool complete = true;
      for (int column = 1; column < kColumns; ++column) {
        cells_[static_cast<std::size_t>(row * kColumns + column)].text = PercentText(values[column - 1]);
        complete = complete && calibration_->densityTest.record(row, column)->measured();
      }
      ink.measured = complete ? 1 : 0;
      PatchRecord& rowHead = head(row);
      rowHead.makeInkHeader(limit, rowHead.inkKind(), rowHead.inkName());
      rowValues_[static_cast<std::size_t>(row)] = std::to_string(limit);
    }
    // Reading the last column (index + 1 a multiple of 25) of a complete row saves that row; with
    // 5 rows, index 124 is the last cell of the grid.
    if ((index + 1) % kColumns == 0 && ink.measured != 0)
      SaveCompletedRow(row, index + 1 == static_cast<int>(cells_.size()));
  }
  AdvanceToNextPatch();
  return true;
}

void DensityTestReading::SaveCompletedRow(int row, bool lastOfGrid) {
  // Clearing modified_ before RefreshRowNames drops the row's "* " prefix.
  modified_[static_cast<std::size_t>(row)] = false;
  InkChannel& ink = calibration_->channels[static_cast<std::size_t>(row - 1)];
  calibration_->GetInkLabCurve(row - 1, ink.curve);
  RefreshRowNames(row);
  // A row that could not be saved is said at once, not found missing later.
  if (calibration_->RunStep(1, 0) < 0 || calibration_->WriteCurves({}) == 0) ShowError(GetCalibrationError());
  // Between rows of a patch-by-patch reading the instrument may be recalibrated, but not after the
  // last row or in strip reading.
  if (!stripReading_ && !lastOfGrid && instrument_.NeedsCalibration())
    CalibrateUntilDoneOrCancelled(services_, instrument_);
}

DialogEnd DensityTestReading::Ok() {
  // Shift with OK only toggles the swatches' grey view and keeps the window open.
  if (services_.IsShiftDown()) {
    SetSwatchGreyView(!SwatchGreyView());
    return DialogEnd::kStayOpen;
  }
  if (!hasGrid()) return DialogEnd::kClosed;
  // When the calibration's state is past 2, a No to the question keeps the window open with
  // nothing saved.
  if (calibration_->parms.state > 2 &&
      services_.ShowMessage(kStepThreeQuestion, "", MessageIcon::kQuestion, MessageButtons::kYesNo) ==
          MessageAnswer::kNo)
    return DialogEnd::kStayOpen;
  for (int row = 1; row < rows_; ++row) {
    if (isSpotRow(row) && !spotColour(row)) {
      ShowError(kSpotColourMissingText);
      return DialogEnd::kStayOpen;
    }
  }
  // Each row head takes its typed value as the ink limit, read by TypedNumber, so only the leading
  // integer counts.
  for (int row = 1; row < rows_; ++row) {
    PatchRecord& rowHead = head(row);
    rowHead.makeInkHeader(TypedNumber(rowValues_[static_cast<std::size_t>(row)]), rowHead.inkKind(),
                          rowHead.inkName());
  }
  const int saved = calibration_->RunStep(1, 0);
  if (saved < 0) ShowError(GetCalibrationError());
  const int result = calibration_->RunStep(2, 1);
  if (result == kStepDensityTestUnmeasured)
    services_.ShowMessage(kSamplesMissingText, "", MessageIcon::kInformation, MessageButtons::kOk);
  else if (result < 0)
    ShowError(GetCalibrationError());
  else if (result == kStepDone)
    host_.RefillCalibrationList();
  return DialogEnd::kClosed;
}

DialogEnd DensityTestReading::Close() {
  if (hasGrid() && calibration_->RunStep(1, 0) < 0) ShowError(GetCalibrationError());
  return DialogEnd::kClosed;
}

}  // namespace caltools
