#pragma once
// "Import color correction": which calibration's colour replacement list is merged into
// this one, and which kinds of colours come with it (all ticked when it opens).

#include <QDialog>

#include <string>
#include <vector>

#include "caltools/colour_list/colour_list.h"

class QCheckBox;
class QComboBox;

namespace colour_list {

class ColourImportDialog : public QDialog {
  Q_OBJECT

 public:
  // `calibrations`: the names that carry a list (ColourList::ImportCandidates), already
  // sorted without regard to case; the first is selected.
  ColourImportDialog(const std::vector<std::string>& calibrations, QWidget* parent);

  std::string chosenName() const;
  ImportChoice choice() const;

  QComboBox* calibrationBox() const { return calibration_; }
  QCheckBox* rgbBox() const { return rgb_; }
  QCheckBox* labBox() const { return lab_; }
  QCheckBox* densityBox() const { return density_; }
  QCheckBox* convertBox() const { return convert_; }

 private:
  QComboBox* calibration_ = nullptr;
  QCheckBox *rgb_ = nullptr, *lab_ = nullptr, *density_ = nullptr, *convert_ = nullptr;
};

}  // namespace colour_list
