#pragma once
// The colour search dialog ("Color search"): a thin shell over ColourSearch. Leaving an edit
// (or Enter in it) evaluates what was typed; the instrument's readings arrive through the
// dialog's timer.

#include <QDialog>

#include <array>
#include <functional>
#include <memory>

#include "caltools/colour_search/colour_search.h"
#include "caltools/dialogs/qt_dialog_services.h"

class QAbstractButton;
class QButtonGroup;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;

namespace caltools {

class ColorBox;

class ColourSearchDialog : public QDialog {
  Q_OBJECT

 public:
  // Opens on the calibration, which the caller keeps open while the dialog lives; asks the
  // instrument's calibration questions before it shows. The atlas buttons mark the colour
  // through `showInAtlas`.
  ColourSearchDialog(KLT_CLASS& calibration, std::unique_ptr<SpotInstrument> instrument, AtlasMarker showInAtlas,
                     QWidget* parent);
  ~ColourSearchDialog() override;

  ColourSearch& search() { return *search_; }

 private:
  void TakeFields();
  void ShowState();
  void Evaluated(const std::function<void()>& operation);
  QWidget* SwatchPlace(QStackedWidget*& stack, ColorBox*& colour, const char* name);

  QtDialogServices services_;
  std::unique_ptr<ColourSearch> search_;

  QButtonGroup* modes_ = nullptr;
  QLineEdit *red_ = nullptr, *green_ = nullptr, *blue_ = nullptr, *code_ = nullptr, *hex_ = nullptr;
  std::array<QLineEdit*, 3> lab_{}, lch_{};
  std::array<QLineEdit*, kSearchInks> channels_{};
  std::array<QLabel*, kSearchInks> inkCodes_{}, paintTexts_{}, iccTexts_{};
  QLineEdit* name_ = nullptr;
  QLabel* chartPath_ = nullptr;
  QLabel* chartIcon_ = nullptr;
  QPushButton* chooseChart_ = nullptr;
  QLabel* status_ = nullptr;
  QLabel* result_ = nullptr;
  QLabel* outOfGamut_ = nullptr;
  QStackedWidget* paintPlace_ = nullptr;
  QStackedWidget* iccPlace_ = nullptr;
  ColorBox* paintColour_ = nullptr;
  ColorBox* iccColour_ = nullptr;
  QPushButton* proofInput_ = nullptr;
};

// Runs the dialog modally on the workstation's current calibration. `showInAtlas` marks a
// colour's nearest chip in the colour atlas window.
void RunColourSearch(KLT_CLASS& calibration, QWidget* parent, AtlasMarker showInAtlas);

}  // namespace caltools
