#pragma once
// The density-test reading dialog's logic: the calibration's density test as a grid of
// cells, the patch to read next, the readings the timer takes from the instrument, the
// rows' names and limit values, and what OK and Close save. The widget
// (density_test_dialog.h) shows the cells as colour boxes and forwards clicks, typing and
// timer ticks.
//
// Row 0 is the fabric and the step labels; row r belongs to ink r - 1: its head (name,
// limit value, spot colour) and 24 patches from 100 % down to 1 %.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "calibration/object/klt_class.h"
#include "caltools/dialogs/dialog_services.h"
#include "caltools/reading/reading_host.h"
#include "caltools/reading/reading_instrument.h"

namespace caltools {

inline constexpr char kFabricRereadText[] = "Uncorrect reading. Please read fabric again.";
inline constexpr char kStepThreeQuestion[] =
    "If you save the modifications you must print again the calibration page (Step 3).\n"
    "Do you want to continue anyway?";
inline constexpr char kSpotColourMissingText[] = "You must select the RGB value for all the SPOT colors!";
inline constexpr char kSamplesMissingText[] = "Calibration incomplete\nNot all the samples have been read";

// One cell of a reading grid as its box shows it.
struct ReadingCell {
  bool hasBox = false;  // row heads have fields instead of a box
  std::string text;
  bool selected = false;
  bool enabled = true;
};

enum class DialogEnd { kStayOpen, kClosed };

class DensityTestReading {
 public:
  static constexpr int kTimerId = 1;
  static constexpr int kTimerIntervalMs = 300;
  static constexpr int kSpotRowType = 5;

  DensityTestReading(DialogServices& services, ReadingInstrument& instrument, ReadingHost& host);
  ~DensityTestReading();

  // Opens the calibration, builds the grid with the fabric current and starts the timer.
  // A calibration that cannot be opened shows its error once; one with engraving channels
  // has no grid. Either way nothing is read.
  void Open(std::string_view calibrationName);

  bool hasGrid() const { return !cells_.empty(); }
  int rows() const { return rows_; }
  int columns() const { return kColumns; }
  const ReadingCell& cell(int index) const { return cells_.at(static_cast<std::size_t>(index)); }
  int currentPatch() const { return current_; }
  // The calibration's record of a cell, which the boxes paint (null without a grid).
  const PatchRecord* record(int index) const;
  KLT_CLASS* calibration() const { return calibration_.get(); }
  std::string title() const { return "Read density test: " + name_; }

  // Row heads (rows 1 .. rows - 1).
  bool isSpotRow(int row) const;
  const std::string& rowName(int row) const { return rowNames_.at(static_cast<std::size_t>(row)); }
  const std::string& rowValue(int row) const { return rowValues_.at(static_cast<std::size_t>(row)); }
  // The operator typed into a spot row's name field or into a row-value field.
  void TypeRowName(int row, std::string text);
  void TypeRowValue(int row, std::string text);
  // The spot row's display colour, when it has one.
  std::optional<RgbColour> spotColour(int row) const;

  bool stripReading() const { return stripReading_; }
  void SetStripReading(bool on);

  void Tick();
  void ClickPatch(int index);
  void ClickSpotColour(int row);
  void Enter();
  // The curves dialog ended with OK: its changes show in the row names.
  void CurvesChanged() { RefreshRowNames(0); }
  DialogEnd Ok();
  DialogEnd Close();

  // The reading flag every density-test dialog of the program shares; five failed white
  // calibrations leave it set.
  static bool Busy();
  static void ClearBusy();

 private:
  static constexpr int kColumns = 25;

  void BuildGrid();
  void ShowRowCurve(int row);
  void RefreshRowNames(int row);
  void Select(int index);
  void AdvanceToNextPatch();
  // The tick's readings: one, or a strip, from the current patch on.
  void TakeReadings();
  // Takes the patch's reading in; false ends the tick.
  bool AcceptReading();
  void SaveCompletedRow(int row, bool lastOfGrid);
  PatchRecord& head(int row);
  void ShowError(const std::string& text);

  DialogServices& services_;
  ReadingInstrument& instrument_;
  ReadingHost& host_;
  std::string name_;
  std::unique_ptr<KLT_CLASS> calibration_;
  std::vector<ReadingCell> cells_;
  int rows_ = 0;
  int current_ = -1;
  bool stripReading_ = false;
  std::vector<std::string> rowNames_;
  std::vector<std::string> rowValues_;
  std::vector<bool> modified_;  // per row: the ink's readings changed since its row was last complete
};

// "%d%%" of a relative density, rounded.
std::string PercentText(float value);

}  // namespace caltools
