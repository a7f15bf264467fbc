#pragma once
// "Color chart manager" on screen: the spot-colour charts of one calibration with their
// channels, ranges and codes, the preview of a page, the page-size text and the commands
// (new, delete, export, print, OK). A thin shell over ChartManager; the charts are edited
// in the calibration object, and OK saves them.

#include <QDialog>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "caltools/chart_manager/chart_manager.h"
#include "caltools/dialogs/dialog_services.h"

class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace chart_manager {

class ChartPreview;

class ChartManagerDialog : public QDialog {
  Q_OBJECT

 public:
  // The calibration and the printer outlive the dialog. Without `services` the desktop's
  // dialog services are used; tests pass recording ones.
  ChartManagerDialog(KLT_CLASS& calibration, ChartPrinter& printer, QWidget* parent,
                     caltools::DialogServices* services = nullptr);
  ~ChartManagerDialog() override;

  ChartManager& manager() { return manager_; }
  // How the new chart's name is asked: the chart-name window, run modally; tests drive it.
  std::function<std::optional<std::string>()> askChartName;

  void accept() override;

  // The controls, for tests.
  QComboBox* chartList() const { return charts_; }
  QComboBox* channelBox(Axis axis) const { return channels_[static_cast<int>(axis)]; }
  QLineEdit* rangeField(Axis axis, RangeField field) const {
    return ranges_[static_cast<int>(axis)][static_cast<int>(field)];
  }
  QLineEdit* codeStartField() const { return codeStart_; }
  QLineEdit* codeStepField() const { return codeStep_; }
  QButtonGroup* codeModes() const { return codeModes_; }
  QWidget* preview() const;
  QLabel* pageText() const { return pageText_; }
  QLabel* pageSizeText() const { return pageSize_; }
  // The command buttons by their captions ("New chart ...", "Up", "Print current", ...).
  QPushButton* button(const QString& caption) const;

 protected:
  // Enter moves to the next control rather than closing the window.
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void FillChartList();
  void Show();
  void Refused(const std::optional<std::string>& message);
  void RangeEdited(Axis axis, RangeField field);
  void CodeEdited();
  void NewChart();
  void Export();

  std::unique_ptr<caltools::DialogServices> ownServices_;
  caltools::DialogServices& services_;
  ChartPrinter& printer_;
  ChartManager manager_;
  bool showing_ = false;
  QComboBox* charts_ = nullptr;
  std::array<QComboBox*, 3> channels_{};
  std::array<std::array<QLineEdit*, 3>, 3> ranges_{};
  QButtonGroup* codeModes_ = nullptr;
  QLineEdit *codeStart_ = nullptr, *codeStep_ = nullptr;
  ChartPreview* preview_ = nullptr;
  QLabel *pageText_ = nullptr, *pageSize_ = nullptr;
  std::vector<QPushButton*> buttons_;
};

}  // namespace chart_manager
