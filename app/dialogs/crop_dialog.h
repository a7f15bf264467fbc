#pragma once
// The image crop dialog: a reduced copy of the whole image with the crop box on it, where
// the operator draws a new box with the left button, moves it by the handle at its centre,
// or types its origin and size in millimetres; a held right button reads the colour under
// the cursor and, with a calibration current, the inks it prints with. The arithmetic
// lives in CropBox and the reading of the image in CropPreviewLoader; these widgets only
// show them. User-interface thread only.

#include <QDialog>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/dialogs/crop_box.h"
#include "app/dialogs/crop_preview.h"

class KLT_CLASS;
class LayoutObject;
class QLineEdit;
class QRubberBand;

// The calibration the colour readout converts through: the current one, or null.
using CurrentCalibration = std::function<KLT_CLASS*()>;

// The preview area: the reduced image, the box framed with a hatched line and its centre
// handle, the rubber band, and the readout while the right button is held.
class CropImageWindow : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kWidth = 480;
  static constexpr int kHeight = 360;

  // `box` outlives the window. The preview is read from `path` at once.
  CropImageWindow(CropBox& box, const std::string& path, int colorway, CurrentCalibration calibration,
                  QWidget* parent = nullptr);
  ~CropImageWindow() override;

  bool previewLoaded() const { return loader_ != nullptr && loader_->loaded(); }
  // The readout's lines while the right button is held; empty otherwise.
  const std::array<std::string, 2>& readout() const { return readout_; }

 signals:
  // The box changed under the mouse.
  void cropChanged();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void PreviewFinished();

  CropBox& box_;
  CurrentCalibration calibration_;
  std::unique_ptr<CropPreviewLoader> loader_;
  QRubberBand* band_ = nullptr;
  QPoint bandStart_;
  std::array<std::string, 2> readout_;
};

class CropDialog : public QDialog {
  Q_OBJECT

 public:
  // The image at `path` with the object's crop (a width or height of 0: the image's).
  CropDialog(const std::string& path, PixelBox objectCrop, int colorway, CurrentCalibration calibration,
             QWidget* parent = nullptr);
  ~CropDialog() override;

  const CropBox& box() const { return *box_; }
  CropImageWindow* imageWindow() const { return window_; }
  // What OK answered; valid once the dialog was accepted.
  ImageCrop crop() const { return box_->Result(); }

  void accept() override;

 private:
  void ShowCrop();
  void FieldLeft(CropField field);
  void ApplyModifiedFields();

  std::unique_ptr<CropBox> box_;
  CropImageWindow* window_ = nullptr;
  std::array<QLineEdit*, 4> fields_{};
};

// The dialog for an image object, as a double click or the crop command opens it: the
// crop chosen with OK, or nothing on Cancel.
std::optional<ImageCrop> RunImageCropDialog(const LayoutObject& object, CurrentCalibration calibration,
                                            QWidget* parent);
