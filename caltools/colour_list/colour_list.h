#pragma once
// The colour replacement list of a calibration: named colours (RGB, Lab or ink recipes)
// the calibration substitutes for layout colours of that name. This is the plain logic of
// the list group of the advanced calibration settings: the rows and their texts, search,
// add, edit, delete, the import from another calibration and the padded copy that is
// printed as a chart. Every change acts on the calibration object at once; the calibration
// stores the list when its settings are saved.

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "caltools/dialogs/dialog_services.h"
#include "foundation/colour/colour_chart_file.h"

class KLT_CLASS;

namespace colour_list {

inline constexpr const char* kNoColourChart = "No color chart available";
inline constexpr const char* kColourNotFound = "Color not found!";
inline constexpr const char* kNoColourSelected = "No color selected";
inline constexpr const char* kConfirmDelete = "Do you want to delete the selected color(s)?";
inline constexpr const char* kNoCalibrations = "No calibrations available!";
inline constexpr const char* kNoReplacementLists = "No color replacement information available!";

// Kinds of a colour record (the low three bits of its flags byte).
inline constexpr std::uint8_t kKindDisplayRgb = 0;
inline constexpr std::uint8_t kKindRgb = 1;
inline constexpr std::uint8_t kKindLab = 2;
inline constexpr std::uint8_t kKindInks = 5;

// A new, empty list: one column of ten rows, 20 x 200 mm, 1 mm spacing.
ColorChartFile NewColourList();

// What the row of one record shows; empty texts leave their column blank.
struct RowTexts {
  std::string name;
  std::array<std::string, 3> rgb;  // "%d" of the display colour, kinds 1 and 5
  std::array<std::string, 3> lab;  // "%3.2f" of L, a, b, kind 2
  std::string code;                // the five-character colour code, kinds 1 and 5
  std::string hex;                 // "%02X%02X%02X", kinds 1 and 5
  bool spot = false;               // "SPOT" over the swatch, kind 5
  caltools::RgbColour swatch;
};
RowTexts RowTextsOf(const ColorPatchRecord& record);

// "No color chart available", "1 color" or "<n> colors", counting every record.
std::string CountText(const std::optional<ColorChartFile>& list);

// The ticks of the import dialog.
struct ImportChoice {
  bool rgb = true, lab = true, density = true;
  bool convertToInks = true;  // "Convert in density values"
};

// Merges the source list into the target calibration's list (made when it has none): a
// record replaces the target's record of the same name, else it is appended; kinds 0 and
// 1 come only with RGB, 2 only with Lab, 5 only with density, others always. With
// conversion, RGB and Lab records become ink recipes of the target calibration.
void ImportColourList(KLT_CLASS& target, const ColorChartFile& source, const ImportChoice& choice);

// The list padded with absent records to whole pages of columns x rows (one page more
// when it fills its pages exactly), the chart record sized 20 mm a chip. Columns and rows
// must be 1..255: the chart record holds each in a byte and the pages divide by them.
struct PrintCopy {
  ColorChartFile chart;
  std::size_t listCount = 0;  // the records of the list itself
};
std::optional<PrintCopy> MakePrintCopy(const ColorChartFile& list, int columns, int rows);
inline constexpr int kMaxPrintGrid = 255;

// Runs the colour properties dialog on a record: true on OK with the record edited.
using EditColour = std::function<bool(ColorPatchRecord&)>;

class ColourList {
 public:
  // The calibration and the services outlive the list.
  ColourList(KLT_CLASS& calibration, caltools::DialogServices& services);

  // Refills the rows: every defined, named record, in order; Lab and ink records first get
  // their display colour from the calibration.
  void Fill();

  // Row i refers to record rows()[i] of the calibration's list by index, so the rows stay
  // valid when the list grows.
  const std::vector<std::size_t>& rows() const { return rows_; }
  RowTexts rowTexts(int row) const;
  std::string countText() const;
  bool deleteEnabled() const;  // also "Print..."
  int currentRow() const { return current_; }
  void SetCurrentRow(int row);

  // "Search code": the first row whose name equals the text ignoring case becomes current;
  // its index, or nothing ("Color not found!" shown). An empty text does nothing.
  std::optional<int> Search(const std::string& text);
  // Double click: edits a copy of the row's record; OK replaces the record.
  bool Edit(int row, const EditColour& edit);
  // "Add color...": a zeroed record through the dialog, appended on OK. Cancel on a list
  // made for it leaves the calibration without a list again.
  bool Add(const EditColour& edit);
  // "Delete color" on the selected rows, after the question; the records lose their
  // defined bit and the list is rebuilt of the others (none left: no list).
  bool Delete(const std::vector<int>& selectedRows);

  // The calibration names the import may choose from: those with a colour list. Empty,
  // after the message, when there are none.
  std::vector<std::string> ImportCandidates();
  void Import(const ColorChartFile& source, const ImportChoice& choice);
  // Opens the named calibration, imports its list and closes it; false, silently, when it
  // cannot be opened.
  bool ImportFrom(const std::string& calibrationName, const ImportChoice& choice);

 private:
  KLT_CLASS& calibration_;
  caltools::DialogServices& services_;
  std::vector<std::size_t> rows_;
  int current_ = -1;
};

}  // namespace colour_list
