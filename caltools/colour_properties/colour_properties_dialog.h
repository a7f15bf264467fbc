#pragma once
// The colour properties dialog ("Color properties"): a thin shell over ColourProperties.
// Leaving an edit (or Enter in it) recomputes; OK writes the entry it was given.

#include <QDialog>

#include <array>
#include <memory>

#include "caltools/colour_properties/colour_properties.h"
#include "caltools/dialogs/qt_dialog_services.h"

class QButtonGroup;
class QLabel;
class QLineEdit;
class QPushButton;

namespace caltools {

class ColorBox;

class ColourPropertiesDialog : public QDialog {
  Q_OBJECT

 public:
  // `entry` (a copy the caller puts back into its list after OK) and the calibration
  // outlive the dialog.
  ColourPropertiesDialog(KLT_CLASS& calibration, ColorPatchRecord* entry, QWidget* parent);
  ~ColourPropertiesDialog() override;

  ColourProperties& properties() { return *properties_; }
  void accept() override;

 private:
  void TakeFields();
  void ShowState();
  void Recomputed(const std::function<void()>& operation);

  QtDialogServices services_;
  std::unique_ptr<ColourProperties> properties_;
  QButtonGroup* modes_ = nullptr;
  QLineEdit* name_ = nullptr;
  QLineEdit *red_ = nullptr, *green_ = nullptr, *blue_ = nullptr, *code_ = nullptr, *hex_ = nullptr;
  std::array<QLineEdit*, 3> lab_{}, lch_{};
  std::array<QLineEdit*, kPropertiesInks> inks_{};
  std::array<QLabel*, kPropertiesInks> chartInks_{};
  QLabel* chartPath_ = nullptr;
  QLabel* outOfGamut_ = nullptr;
  ColorBox* swatch_ = nullptr;
  QPushButton* ok_ = nullptr;
};

}  // namespace caltools
