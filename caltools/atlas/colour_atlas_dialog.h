#pragma once
// "Built-in Color Atlas": the modeless atlas dialog's widgets over ColorAtlas. It deletes
// itself when closed; the application keeps a guarded pointer to the one open atlas.

#include <QDialog>

#include <functional>
#include <memory>

#include "caltools/atlas/colour_atlas.h"

class AtlasPageWidget;
class QComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;

namespace caltools {
class QtDialogServices;
}

class ColorAtlasDialog : public QDialog {
  Q_OBJECT

 public:
  // The view outlives the dialog. `iccAvailable`: the current calibration has its colour
  // profile loaded.
  ColorAtlasDialog(LayoutView& view, bool iccAvailable, QWidget* parent = nullptr);
  ~ColorAtlasDialog() override;

  ColorAtlas& atlas() { return *atlas_; }
  AtlasPageWidget* pageWidget() const { return pageWidget_; }
  // Told after pages were placed on the layout.
  std::function<void()> layoutChanged = [] {};
  // Asks for the colour search's chip: the nearest chip of the Standard (1) or Extended (2)
  // atlas is shown and blinks.
  void ShowNearest(int red, int green, int blue, int atlasKind);

 private:
  void build();
  void showValues();
  void onTick(int id);
  void insertPages();

  std::unique_ptr<caltools::QtDialogServices> services_;
  std::unique_ptr<ColorAtlas> atlas_;
  AtlasPageWidget* pageWidget_ = nullptr;
  QComboBox* type_ = nullptr;
  QLineEdit* pageCode_ = nullptr;
  QComboBox* gamma_ = nullptr;
  QComboBox* rendering_ = nullptr;
  QLabel* info_ = nullptr;
  QComboBox* codeFormat_ = nullptr;
  QComboBox* secondCode_ = nullptr;
  QComboBox* font_ = nullptr;
  QSpinBox* chipWidth_ = nullptr;
  QSpinBox* chipHeight_ = nullptr;
  QSpinBox* pageWidth_ = nullptr;
  QSpinBox* pageHeight_ = nullptr;
  QLineEdit* prefix_ = nullptr;
};
