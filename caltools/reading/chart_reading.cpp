/*
 * Holds the chart reading dialog's state apart from its widgets: the opened calibration, one
 * ReadingCell per patch record, the tab titles, the current patch and the profiling status. Open
 * builds the cells and starts the reading timer. Each reading tick measures into the current patch
 * and moves the frame forward, saving readings once per row and at the chart's end. Ok saves and
 * starts the profile step; progress ticks then poll the calibration until it ends. A file-level
 * busy flag keeps reading ticks from overlapping, and the dialog reads the getters after every
 * call to redraw.
 */
#include "caltools/reading/chart_reading.h"

#include <algorithm>
#include <array>

#include "calibration/factory/calibration_factory.h"
#include "calibration/steps/step_results.h"
#include "calibration/store/calibration_store.h"
#include "caltools/reading/reading_signals.h"
#include "caltools/reading/white_calibration.h"
#include "caltools/swatch/swatch_appearance.h"

namespace caltools {
namespace {

// Shared by all ChartReading objects, not kept per instance: while any tick holds it, every other
// reading tick returns at once.
bool busy = false;

// The progress states beside the step results of step_results.h.
constexpr int kProgressRunning = 0;
constexpr int kProgressDone = 1;
constexpr int kProgressAborted = -1;
constexpr int kGamutErrorState = -2;
constexpr int kProgressIntervalMs = 250;

}  // namespace

CalibrationOpener OpenFromFolder() {
  return [](std::string_view name) { return OpenCalibration(name, 4); };
}

ChartReading::ChartReading(DialogServices& services, ReadingInstrument& instrument, ReadingHost& host,
                           CalibrationOpener open)
    : services_(services), instrument_(instrument), host_(host), open_(std::move(open)) {}

// The calibration is handed back through CloseCalibration rather than only destroyed with the
// unique_ptr.
ChartReading::~ChartReading() {
  if (calibration_) CloseCalibration(std::move(calibration_));
}

bool ChartReading::Busy() { return busy; }
void ChartReading::ClearBusy() { busy = false; }

void ChartReading::Open(std::string_view calibrationName) {
  name_ = std::string(calibrationName);
  // BuildPages makes the first colour patch it meets current only while no patch is current, so
  // this reset must come before it.
  current_ = -1;
  calibration_ = open_(name_);
  if (!calibration_) {
    services_.ShowMessage(GetCalibrationError(), "", MessageIcon::kError, MessageButtons::kOk);
    return;
  }
  BuildPages();
  // A header that does not match its records builds no cells, so no reading timer is started.
  if (!hasGrid()) return;
  services_.StartTimer(kReadingTimerId, 300);
}

const PatchRecord* ChartReading::record(int index) const {
  // After BuildPages, cells_ has one entry per record, so this bound also bounds the records.
  if (!calibration_ || index < 0 || index >= static_cast<int>(cells_.size())) return nullptr;
  return &calibration_->calibrationPage.records[static_cast<std::size_t>(index)];
}

std::string ChartReading::RowLabel(int row) const {
  // A row's label is that of its first record. For example, row 2 of a 10-column chart reads
  // record 20.
  return calibration_->calibrationPage.records[static_cast<std::size_t>(row * columns_)].label();
}

void ChartReading::BuildPages() {
  const CalibrationPage& page = calibration_->calibrationPage;
  // Rejects a header with no rows or columns, or one claiming more cells than there are records.
  // cells_ is then left empty, so hasGrid is false.
  if (page.header.rows < 1 || page.header.columns < 1 ||
      page.records.size() < static_cast<std::size_t>(page.header.rows) * page.header.columns)
    return;
  rows_ = page.header.rows;
  columns_ = page.header.columns;
  // As many pages as the chart needs: a tab page for every 30 rows.
  const int pageCount = (rows_ + kRowsPerPage - 1) / kRowsPerPage;
  for (int i = 0; i < pageCount; ++i) {
    // With a single page the title starts at row 1, skipping row 0. With several pages, page i
    // covers rows 30i to 30i+29, clipped to the last row; for example, 70 rows give pages 0–29,
    // 30–59 and 60–69.
    int first = pageCount == 1 ? 1 : kRowsPerPage * i;
    int last = pageCount == 1 ? rows_ - 1 : std::min(kRowsPerPage * i + kRowsPerPage - 1, rows_ - 1);
    first = std::min(first, rows_ - 1);
    std::string firstLabel = RowLabel(first);
    std::string lastLabel = RowLabel(last);
    // A label starting with "-" is replaced by its inward neighbour, so a title neither starts nor
    // ends on such a row.
    if (firstLabel.starts_with("-") && first + 1 < rows_) firstLabel = RowLabel(first + 1);
    if (lastLabel.starts_with("-") && last >= 1) lastLabel = RowLabel(last - 1);
    tabTitles_.push_back(firstLabel + " " + lastLabel);
  }
  // One cell per record, even past rows×columns, so cell and record indices are the same.
  cells_.assign(page.records.size(), {});
  for (std::size_t i = 0; i < cells_.size(); ++i) {
    const PatchRecord& patch = page.records[i];
    ReadingCell& cell = cells_[i];
    if (patch.kind() == kPatchLabel) {
      cell.hasBox = true;
      cell.text = patch.label();
    } else if (patch.kind() == kPatchColour) {
      cell.hasBox = true;
      cell.enabled = patch.bytes()[PatchRecord::kPatchMarkOffset] != 0;
      if (current_ < 0) Select(static_cast<int>(i));
    }
  }
}

void ChartReading::SetStripReading(bool on) {
  stripReading_ = on;
  scanMode_ = on ? StripLength() : 0;
  instrument_.SetScanMode(scanMode_);
}

int ChartReading::StripLength() const {
  // The result is at most columns_ − 1 colour patches, counted from the current patch onward
  // across row ends. With 12 columns and the current patch two before the chart's last colour
  // patch, it returns 3.
  if (current_ < 0) return std::max(columns_ - 1, 0);
  int length = 0;
  for (int i = current_; i < static_cast<int>(cells_.size()) && length < columns_ - 1; ++i)
    if (calibration_->calibrationPage.records[static_cast<std::size_t>(i)].kind() == kPatchColour) ++length;
  return length;
}

void ChartReading::FollowStripLength() {
  // The instrument is told only when strip reading is on and the length changed, so single-patch
  // reading keeps scan mode 0.
  if (!stripReading_ || StripLength() == scanMode_) return;
  scanMode_ = StripLength();
  instrument_.SetScanMode(scanMode_);
}

void ChartReading::ShowCalibrationError() {
  const std::string error = GetCalibrationError();
  services_.ShowMessage(error.empty() ? kUnknownCalibrationErrorText : error, "", MessageIcon::kError,
                        MessageButtons::kOk);
}

bool ChartReading::SaveReadings() {
  // A negative step result is a failure; zero or more counts as saved.
  if (calibration_->RunStep(4, 0) >= 0) return true;
  ShowCalibrationError();
  return false;
}

void ChartReading::SelectPage(int page) {
  if (page >= 0 && page < pages()) shownPage_ = page;
}

void ChartReading::Select(int index) {
  // The old frame is cleared first. Index -1 leaves no patch current, which stops the reading
  // ticks.
  if (current_ >= 0) cells_[static_cast<std::size_t>(current_)].selected = false;
  current_ = index;
  if (current_ < 0) return;
  cells_[static_cast<std::size_t>(current_)].selected = true;
  // The page with the frame is shown, so the operator sees which patch to read next.
  shownPage_ = current_ / columns_ / kRowsPerPage;
}

void ChartReading::AdvanceToNextPatch() {
  int next = current_ + 1;
  // Skips label records. Past the last record nothing is current, which Tick takes as the chart
  // being fully read.
  while (next < static_cast<int>(cells_.size()) &&
         calibration_->calibrationPage.records[static_cast<std::size_t>(next)].kind() != kPatchColour)
    ++next;
  Select(next < static_cast<int>(cells_.size()) ? next : -1);
}

void ChartReading::ClickPatch(int index) {
  if (profiling_ || !hasGrid() || index < 0 || index >= static_cast<int>(cells_.size())) return;
  if (calibration_->calibrationPage.records[static_cast<std::size_t>(index)].kind() != kPatchColour) return;
  Select(index);
  FollowStripLength();
}

DialogEnd ChartReading::Timer(int id) {
  if (id == kProgressTimerId) return ProgressTick();
  if (id == kReadingTimerId) Tick();
  return DialogEnd::kStayOpen;
}

void ChartReading::WhiteCalibrationWhenNeeded() {
  if (instrument_.NeedsCalibration()) CalibrateUntilDoneOrCancelled(services_, instrument_);
}

void ChartReading::Tick() {
  // Nothing is read without a current patch, while profiling, or while another tick in any chart
  // dialog holds the busy flag.
  if (busy || current_ < 0 || profiling_ || !hasGrid()) return;
  if (instrument_.NeedsCalibration()) {
    // The flag is also held around the white calibration, so a tick entered while it runs returns
    // at once.
    busy = true;
    CalibrateWithinFiveAttempts(services_, instrument_);
    busy = false;
  }
  busy = true;
  std::array<float, 16> spectrum{};
  // Measures one sample into the given patch. The spectrum is written only when the instrument
  // returned samples, and the count is returned either way.
  auto takeInto = [&](int index) {
    PatchRecord& patch = calibration_->calibrationPage.records[static_cast<std::size_t>(index)];
    const int samples = instrument_.Measure(spectrum.data());
    if (samples > 0) patch.setSpectrum(spectrum);
    return samples;
  };
  auto accept = [&] {
    calibration_->calibrationPage.records[static_cast<std::size_t>(current_)].setMeasured(true);
    AdvanceToNextPatch();
  };
  const int expected = StripLength();
  const int samples = takeInto(current_);
  if (samples > 0) {
    // In strip mode, a strip of the wrong length is rejected whole and the frame stays. The
    // remaining samples are drawn off and dropped: expecting 11 and getting 9 makes 8 extra
    // Measure(nullptr) calls.
    if (stripReading_ && samples != expected) {
      for (int i = 1; i < samples; ++i) instrument_.Measure(nullptr);
      PlayReadingSignal(services_, ReadingSignal::kWrongReading);
      statusText_ = "WRONG reading (" + std::to_string(samples) + " samples)";
      statusShown_ = true;
      busy = false;
      return;
    }
    statusShown_ = false;
    PlayReadingSignal(services_, ReadingSignal::kAccepted);
    accept();
    // The first sample is already stored. The rest go to the following colour patches in chart
    // order while a patch is current.
    int taken = 1;
    for (; taken < samples && current_ >= 0; ++taken)
      if (takeInto(current_) > 0) accept();
    // Samples beyond the chart's end belong to no patch: left in the instrument, they
    // would land in the next patch the operator picks.
    for (; taken < samples; ++taken) instrument_.Measure(nullptr);
    // Every colour patch has been read: readings are saved, and since no patch is current, later
    // ticks do nothing.
    if (current_ < 0) {
      SaveReadings();
      PlayReadingSignal(services_, ReadingSignal::kAllRead);
      busy = false;
      return;
    }
    FollowStripLength();
    // True when the new current patch is a row's second record (1, columns+1, 2·columns+1, …).
    // With 12 columns, current 13 gives 12 % 12 = 0, so the finished rows are saved and white
    // calibration is checked once per row.
    if ((current_ - 1) % columns_ == 0) {
      SaveReadings();
      WhiteCalibrationWhenNeeded();
    }
  } else {
    // With no sample, a negative instrument error is signalled as a wrong reading. Either way,
    // white calibration is checked.
    if (instrument_.TakeError() < 0) PlayReadingSignal(services_, ReadingSignal::kWrongReading);
    WhiteCalibrationWhenNeeded();
  }
  busy = false;
}

void ChartReading::ReloadWhenPrinted() {
  // Only when the printer's current calibration is the one just profiled, so the host loads the
  // new profile.
  if (host_.CurrentPrinterCalibration() == name_) host_.ReloadPrinterCalibration();
}

DialogEnd ChartReading::ComputationResult(int state) {
  switch (state) {
    // Only a finished profile closes the dialog. Every other state keeps it open, with a message
    // except for an abort.
    case kProgressDone: ReloadWhenPrinted(); return DialogEnd::kClosed;
    case kProgressAborted: break;
    case kGamutErrorState:
      services_.ShowMessage(kGamutErrorText, "", MessageIcon::kError, MessageButtons::kOk);
      break;
    case kStepCalibrationPageUnmeasured:
      services_.ShowMessage(kSamplesMissingText, "", MessageIcon::kInformation, MessageButtons::kOk);
      break;
    case kGamutColourWithoutPatch:
      services_.ShowMessage(kSamplesNotFoundText, "", MessageIcon::kError, MessageButtons::kOk);
      break;
    default:
      services_.ShowMessage(kUnknownCalibrationErrorText, "", MessageIcon::kError, MessageButtons::kOk);
      break;
  }
  return DialogEnd::kStayOpen;
}

void ChartReading::EndComputation() {
  services_.StopTimer(kProgressTimerId);
  profiling_ = false;
  statusText_ = kProfilingStatusText;
  statusShown_ = false;
}

DialogEnd ChartReading::ProgressTick() {
  if (!profiling_) return DialogEnd::kStayOpen;
  int percent = 0;
  // GetProgress fills percent and returns a state. kProgressRunning keeps polling, and any other
  // state ends the computation.
  const int state = calibration_->GetProgress(percent);
  percent_ = percent;
  if (state == kProgressRunning) return DialogEnd::kStayOpen;
  EndComputation();
  return ComputationResult(state);
}

DialogEnd ChartReading::Ok() {
  if (services_.IsShiftDown()) {
    // Shift with OK toggles the swatches' grey view instead of going on to the profile.
    SetSwatchGreyView(!SwatchGreyView());
    return DialogEnd::kStayOpen;
  }
  if (!hasGrid()) return DialogEnd::kClosed;
  // A profile is made only from readings the calibration's folder holds.
  if (!SaveReadings()) return DialogEnd::kStayOpen;
  const int result = calibration_->RunStep(5, 0);
  // Only kStepStarted leaves the computation running, followed by the progress timer. Any other
  // result has already ended, and the dialog closes after showing it.
  if (result == kStepStarted) {
    statusText_ = kProfilingStatusText;
    statusShown_ = true;
    percent_ = 0;
    profiling_ = true;
    services_.StartTimer(kProgressTimerId, kProgressIntervalMs);
    return DialogEnd::kStayOpen;
  }
  // A step that failed at once says why (the progress table's -1 is an abort, which only a
  // running computation has).
  if (result == kStepFailed)
    ShowCalibrationError();
  else
    ComputationResult(result);
  return DialogEnd::kClosed;
}

DialogEnd ChartReading::Cancel() {
  // Outside profiling, Cancel closes. While profiling it only asks, and the dialog stays open so
  // the progress timer can report how the computation ends.
  if (!profiling_) return DialogEnd::kClosed;
  if (services_.ShowMessage(kAbortProfilingQuestion, "", MessageIcon::kQuestion, MessageButtons::kYesNo) ==
      MessageAnswer::kYes)
    calibration_->RunStep(0, 0);
  return DialogEnd::kStayOpen;
}

}  // namespace caltools
