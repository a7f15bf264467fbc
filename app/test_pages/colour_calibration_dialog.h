#pragma once
// The colour calibration page dialog: the thin window over ColourCalibrationPageLogic,
// which holds the rules and the calibration it opened. Enter moves on to the next
// control instead of closing the dialog. User-interface thread only.

#include <QDialog>

#include <optional>

#include "app/test_pages/colour_calibration_logic.h"

class QCheckBox;
class QComboBox;
class QLineEdit;

class ColourCalibrationDialog : public QDialog, private test_pages::ColourCalibrationHost {
  Q_OBJECT

 public:
  explicit ColourCalibrationDialog(test_pages::ColourCalibrationPageLogic::Options options, QWidget* parent = nullptr);

  // Lists the calibrations and curves; false, after telling the operator, when there is
  // no calibration at all.
  bool Prepare();
  const test_pages::ColourCalibrationPageLogic& logic() const { return logic_; }

  void accept() override;

 protected:
  // Enter moves on to the next control instead of pressing a button.
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void showError(std::string_view text) override;
  bool askYesNo(std::string_view question) override;
  // Shows the logic's values and enabled states.
  void Show();

  test_pages::ColourCalibrationPageLogic logic_;
  QComboBox* calibration_ = nullptr;
  QComboBox* samples_ = nullptr;
  QLineEdit* chipWidth_ = nullptr;
  QLineEdit* chipHeight_ = nullptr;
  QLineEdit* areaWidth_ = nullptr;
  QLineEdit* areaHeight_ = nullptr;
  QCheckBox* scanFormat_ = nullptr;
  QComboBox* curve_ = nullptr;
  QPushButton* ok_ = nullptr;
};

// Runs the dialog modally: the choice after OK, nothing on Cancel or when there is no
// calibration. The calibration it prepared is closed when it returns.
std::optional<test_pages::ColourPageChoice> RunColourCalibrationDialog(
    test_pages::ColourCalibrationPageLogic::Options options, QWidget* parent);
