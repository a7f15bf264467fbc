#pragma once
// "Advanced calibration settings": a thin shell over AdvancedSettings with the
// calibration's colour replacement list (ColourListGroup). The sliders, the ICC choice and
// the colour list act at once; OK stores the rest and saves the calibration, and stays
// open with the reason when the save fails.

#include <QDialog>

#include <array>
#include <functional>
#include <memory>

#include "caltools/advanced_settings/advanced_settings.h"
#include "caltools/colour_list/colour_list_group.h"
#include "caltools/dialogs/qt_dialog_services.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QTableWidget;

namespace advanced_settings {

// What the window runs from windows it cannot reach itself; a command without its runner
// stays disabled.
struct SettingsWindowRunners {
  // The chart placement on the page layout for the printed colour list: true when pages
  // were placed.
  std::function<bool(ColorChartFile& chart, const std::string& path)> placeChart;
  // The transparent ink settings of the calibration, run modally.
  std::function<void(KLT_CLASS& calibration)> editTransparentInks;
  // The colour chart manager on the calibration's spot-colour charts, run modally.
  std::function<void(KLT_CLASS& calibration)> manageSpotCharts;
};

class AdvancedSettingsDialog : public QDialog {
  Q_OBJECT

 public:
  // The host outlives the dialog. After construction, `opened()` says whether the
  // calibration could be used; the caller runs the dialog only then.
  AdvancedSettingsDialog(SettingsHost& host, const std::string& calibrationName, QWidget* parent,
                         SettingsWindowRunners runners = {});
  ~AdvancedSettingsDialog() override;

  bool opened() const { return opened_; }
  AdvancedSettings& settings() { return *settings_; }
  colour_list::ColourList& colourList() { return colours_->list(); }
  // How a colour is edited: the colour properties dialog, run modally; tests drive it.
  std::function<bool(ColorPatchRecord&)> editColour;

  void AddColour() { colours_->AddColour(); }
  void accept() override;

  colour_list::ColourListGroup* colourGroup() const { return colours_; }
  QTableWidget* listWidget() const { return colours_->table(); }
  QComboBox* inkLimitBox() const { return inkLimit_; }
  QLineEdit* levelsField() const { return levels_; }
  // The "Ink densities" field of ink 1 .. (null for an ink without one).
  QLineEdit* densityField(int ink) const;
  QPushButton* printResultButton() const { return printResult_; }
  QPushButton* transparencyButton() const { return transparency_; }

 private:
  QLayout* BuildExtraBlack();
  QLayout* BuildConversion();
  QLayout* BuildTone();
  QLayout* BuildProfileButtons();
  // The rendering and overlay mode lists and the rendering intent as the calibration has
  // them now (again after an ICC profile was imported).
  void ShowModes();
  void ImportIccProfile();
  void ExportMeasures();
  void TakeFields();

  caltools::QtDialogServices services_;
  std::unique_ptr<AdvancedSettings> settings_;
  SettingsWindowRunners runners_;
  bool opened_ = false;
  QLineEdit *levels_ = nullptr, *saturation_ = nullptr;
  std::array<QLineEdit*, kMaxInks> densities_{};
  QComboBox *inkLimit_ = nullptr, *ucr_ = nullptr, *layer_ = nullptr, *rendering_ = nullptr, *overlay_ = nullptr;
  QComboBox *intent_ = nullptr, *searchMode_ = nullptr, *dither_ = nullptr;
  QPushButton *printResult_ = nullptr, *transparency_ = nullptr;
  colour_list::ColourListGroup* colours_ = nullptr;
};

}  // namespace advanced_settings
