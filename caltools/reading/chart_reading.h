#pragma once
// The calibration-chart reading dialog's logic: the chart as tab pages of 30 rows, the
// patch to read next, the readings the timer takes (one by one or a row per strip), rows
// saved as they finish, and the profile computation OK starts, followed through its
// progress. The widget (chart_reading_dialog.h) shows one ColorBox grid per page.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "calibration/object/klt_class.h"
#include "caltools/dialogs/dialog_services.h"
#include "caltools/reading/density_test_reading.h"
#include "caltools/reading/reading_host.h"
#include "caltools/reading/reading_instrument.h"

namespace caltools {

inline constexpr char kProfilingStatusText[] = "Generating calibration profile:";
inline constexpr char kAbortProfilingQuestion[] = "Profiling in progress.\nDo you really want to abort ?";
inline constexpr char kGamutErrorText[] = "Error creating the gamut";
inline constexpr char kSamplesNotFoundText[] = "Error converting the colors.\nSamples not found.";
inline constexpr char kUnknownCalibrationErrorText[] = "Unknown calibration error";

// Opens the named calibration for reading (the workstation opens it from its folder).
using CalibrationOpener = std::function<std::unique_ptr<KLT_CLASS>(std::string_view name)>;
CalibrationOpener OpenFromFolder();

class ChartReading {
 public:
  static constexpr int kReadingTimerId = 1;
  static constexpr int kProgressTimerId = 2;
  static constexpr int kRowsPerPage = 30;

  ChartReading(DialogServices& services, ReadingInstrument& instrument, ReadingHost& host,
               CalibrationOpener open = OpenFromFolder());
  ~ChartReading();

  // Opens the calibration, builds the pages with the first patch current and starts the
  // reading timer. A calibration that cannot be opened shows its error once and has no grid.
  void Open(std::string_view calibrationName);

  bool hasGrid() const { return !cells_.empty(); }
  int rows() const { return rows_; }
  int columns() const { return columns_; }
  int pages() const { return static_cast<int>(tabTitles_.size()); }
  const std::string& tabTitle(int page) const { return tabTitles_.at(static_cast<std::size_t>(page)); }
  // The page the operator chose last, or the page the frame moved to since.
  int shownPage() const { return shownPage_; }
  const ReadingCell& cell(int index) const { return cells_.at(static_cast<std::size_t>(index)); }
  const PatchRecord* record(int index) const;
  int currentPatch() const { return current_; }
  KLT_CLASS* calibration() const { return calibration_.get(); }
  std::string title() const { return "Read density test: " + name_; }

  // The controls below the grid.
  bool okShown() const { return !profiling_; }
  bool profiling() const { return profiling_; }
  bool statusShown() const { return statusShown_; }
  const std::string& statusText() const { return statusText_; }
  bool progressShown() const { return profiling_; }
  int progressPercent() const { return percent_; }
  std::string percentText() const { return std::to_string(percent_) + " %"; }

  bool stripReading() const { return stripReading_; }
  void SetStripReading(bool on);
  void SelectPage(int page);
  void ClickPatch(int index);

  // A timer of the dialog fired; kClosed when the computation ended and closed it.
  DialogEnd Timer(int id);
  DialogEnd Ok();
  DialogEnd Cancel();

  // The reading flag every chart dialog of the program shares.
  static bool Busy();
  static void ClearBusy();

 private:
  void BuildPages();
  std::string RowLabel(int row) const;
  void Select(int index);
  void AdvanceToNextPatch();
  void Tick();
  DialogEnd ProgressTick();
  // What the computation ended with: kClosed once the profile is made.
  DialogEnd ComputationResult(int state);
  void EndComputation();
  void ReloadWhenPrinted();
  void WhiteCalibrationWhenNeeded();
  // Patches the next strip holds: a row's worth from the current patch, fewer where the
  // chart ends sooner (its last row may be short).
  int StripLength() const;
  // Tells the instrument the length of the next strip when it changed.
  void FollowStripLength();
  // Saves the readings (step 4); a failure is shown with the calibration's error.
  bool SaveReadings();
  void ShowCalibrationError();

  DialogServices& services_;
  ReadingInstrument& instrument_;
  ReadingHost& host_;
  CalibrationOpener open_;
  std::string name_;
  std::unique_ptr<KLT_CLASS> calibration_;
  std::vector<ReadingCell> cells_;
  std::vector<std::string> tabTitles_;
  int rows_ = 0;
  int columns_ = 0;
  int shownPage_ = 0;
  int current_ = -1;
  bool stripReading_ = false;
  int scanMode_ = 0;  // the strip length the instrument was told
  bool profiling_ = false;
  bool statusShown_ = false;
  std::string statusText_;
  int percent_ = 0;
};

}  // namespace caltools
