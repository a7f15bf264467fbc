#pragma once
// "Advanced calibration settings": a thin shell over AdvancedSettings and the calibration's
// colour replacement list (ColourList). The sliders and the colour list act at once; OK
// stores the rest and saves the calibration.

#include <QDialog>

#include <functional>
#include <memory>

#include "caltools/advanced_settings/advanced_settings.h"
#include "caltools/colour_list/colour_list.h"
#include "caltools/dialogs/qt_dialog_services.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QSlider;
class QTableWidget;

namespace advanced_settings {

class AdvancedSettingsDialog : public QDialog {
  Q_OBJECT

 public:
  // The host outlives the dialog. After construction, `opened()` says whether the
  // calibration could be used; the caller runs the dialog only then.
  AdvancedSettingsDialog(SettingsHost& host, const std::string& calibrationName, QWidget* parent);
  ~AdvancedSettingsDialog() override;

  bool opened() const { return opened_; }
  AdvancedSettings& settings() { return *settings_; }
  colour_list::ColourList& colourList() { return *colourList_; }
  // How a colour is edited: the colour properties dialog, run modally; tests drive it.
  std::function<bool(ColorPatchRecord&)> editColour;

  void AddColour();
  void accept() override;

  QTableWidget* listWidget() const { return list_; }
  QComboBox* inkLimitBox() const { return inkLimit_; }

 private:
  void FillList();
  void TakeFields();

  caltools::QtDialogServices services_;
  std::unique_ptr<AdvancedSettings> settings_;
  std::unique_ptr<colour_list::ColourList> colourList_;
  bool opened_ = false;
  QLineEdit *levels_ = nullptr, *saturation_ = nullptr, *search_ = nullptr;
  QComboBox *inkLimit_ = nullptr, *ucr_ = nullptr, *layer_ = nullptr, *rendering_ = nullptr, *overlay_ = nullptr;
  QSlider *gamma_ = nullptr, *contrast_ = nullptr, *brightness_ = nullptr;
  QLabel *gammaText_ = nullptr, *contrastText_ = nullptr, *brightnessText_ = nullptr, *count_ = nullptr;
  QTableWidget* list_ = nullptr;
};

}  // namespace advanced_settings
