#pragma once
// The "Color replacement" group of the advanced calibration settings: the calibration's
// colour replacement list as rows with their colour swatches, the count, "Search code",
// and the buttons that import, add, delete and print colours. A thin shell over
// ColourList; every change acts on the calibration at once and reaches its files when the
// settings are saved.

#include <QGroupBox>

#include <functional>
#include <string>

#include "caltools/colour_list/colour_list.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace colour_list {

// Shown when the padded print copy would exceed what a chart file holds.
inline constexpr const char* kTooManyToPrint = "Too many colors to print on pages of this size.";
// The name the printed chart's pages carry on the layout.
inline constexpr const char* kPrintChartPath = "/chart.xcd";

// What the group asks of its window.
struct ColourListRunners {
  // The colour properties dialog on a record: true on OK with the record edited.
  EditColour editColour;
  // The chart placement on the layout, run on the padded copy: true when pages were
  // placed. Without it "Print..." stays disabled.
  std::function<bool(ColorChartFile& chart, const std::string& path)> placeChart;
};

class ColourListGroup : public QGroupBox {
  Q_OBJECT

 public:
  // The calibration and the services outlive the group.
  ColourListGroup(KLT_CLASS& calibration, caltools::DialogServices& services, ColourListRunners runners,
                  QWidget* parent = nullptr);

  ColourList& list() { return list_; }
  QTableWidget* table() const { return table_; }
  QLabel* countLabel() const { return count_; }
  QLineEdit* searchField() const { return search_; }
  QPushButton* importButton() const { return import_; }
  QPushButton* addButton() const { return add_; }
  QPushButton* deleteButton() const { return delete_; }
  QPushButton* printButton() const { return print_; }

  // The buttons' commands.
  void ImportCorrection();
  void AddColour();
  void DeleteSelected();
  void PrintList();

 private:
  // Rebuilds the rows from the list and updates the count and the buttons.
  void Refill();
  void ShowRows();
  void UpdateButtons();
  void Search();

  KLT_CLASS& calibration_;
  caltools::DialogServices& services_;
  ColourListRunners runners_;
  ColourList list_;
  QTableWidget* table_ = nullptr;
  QLabel* count_ = nullptr;
  QLineEdit* search_ = nullptr;
  QPushButton *import_ = nullptr, *add_ = nullptr, *delete_ = nullptr, *print_ = nullptr;
};

}  // namespace colour_list
