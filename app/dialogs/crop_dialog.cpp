/*
 * Opens the image to learn its pixel size and horizontal resolution, builds a CropBox from that
 * and the object's crop, and gives the box by reference to a preview window that both draws it and
 * edits it with the mouse. The window starts a CropPreviewLoader when the image can be placed in
 * its fixed area, and the loader's end is posted back so the window repaints. Mouse edits emit
 * cropChanged, which makes the dialog rewrite its four millimetre fields from the box; a typed
 * field goes the other way through EditField when it is left. RunImageCropDialog copies the
 * object's image data under its lock, runs the dialog modally and returns the box's result on OK.
 */
#include "app/dialogs/crop_dialog.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRubberBand>
#include <QVBoxLayout>

#include <algorithm>
#include <mutex>

#include "app/dialogs/crop_readout.h"
#include "layout/layout_object.h"
#include "platform/pxf/pxf.h"

namespace {

// The same grey the loader fills its margins with, so the window looks alike before and after the
// bitmap arrives.
const QColor kBackground(CropPreviewLoader::kBackground, CropPreviewLoader::kBackground,
                         CropPreviewLoader::kBackground);
constexpr int kHandleSize = 12;
constexpr int kHandleRounding = 3;  // corners rounded by a 6 x 6 ellipse

// All zero when the image cannot be opened; the box is still built from those zeros.
struct ImageSize {
  int width = 0, height = 0;
  double pixelsPerMm = 0;
};

// The image's size and resolution; an image that cannot be opened has no size (and no
// preview).
ImageSize ReadImageSize(const std::string& path) {
  PxfHandle image = PXF_Open(path, "i");
  if (image == nullptr) return {};
  const PxfImageInfo& info = PXF_GetInfo(image);
  // Only the horizontal resolution is kept as pixels per millimetre.
  const ImageSize size{info.width, info.height, info.xResolution};
  PXF_Close(image);
  return size;
}

// WindowBox right and bottom lie outside the box, while QRect(QPoint, QPoint) includes both
// corners, hence the minus one: left 10, right 20 gives a rect covering columns 10 to 19.
QRect ToRect(const WindowBox& box) { return QRect(QPoint(box.left, box.top), QPoint(box.right - 1, box.bottom - 1)); }

}  // namespace

// ---- The preview window -----------------------------------------------------------------

CropImageWindow::CropImageWindow(CropBox& box, const std::string& path, int colorway, CurrentCalibration calibration,
                                 QWidget* parent)
    : QWidget(parent), box_(box), calibration_(std::move(calibration)) {
  setObjectName(QStringLiteral("cropImage"));
  setFixedSize(kWidth, kHeight);
  setMouseTracking(true);
  // With no placement, loader_ stays null: paintEvent then reports the image as unreadable, and
  // the mouse handlers do nothing because previewLoaded() is false.
  if (const auto placement = PlacePreview(box.imageWidth(), box.imageHeight(), kWidth, kHeight)) {
    // The box learns its window mapping before any paint or mouse event asks it for windowBox or
    // NearCentre.
    box_.Place(*placement);
    // The worker only posts: the window may be gone by then, and Qt drops the call.
    loader_ = std::make_unique<CropPreviewLoader>(path, colorway, *placement, [this] {
      QMetaObject::invokeMethod(this, [this] { PreviewFinished(); }, Qt::QueuedConnection);
    });
  }
}

// The loader joins its worker before the window's members go.
CropImageWindow::~CropImageWindow() { loader_.reset(); }

void CropImageWindow::PreviewFinished() { update(); }

void CropImageWindow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), kBackground);
  if (!previewLoaded()) {
    // An image that cannot be read says so instead of loading for ever.
    const bool failed = loader_ == nullptr || loader_->finished();
    painter.drawText(QRect(2, 2, width() - 4, height() - 4), Qt::AlignLeft | Qt::AlignTop,
                     failed ? tr("The image cannot be shown.") : tr("Loading image ..."));
    return;
  }
  // Wraps the loader's buffer with a row stride of width times 4 bytes; reading it is only allowed
  // because loaded() promises the worker writes no more. Format_RGB32 ignores the fourth byte.
  const QImage bitmap(loader_->pixels().data(), loader_->width(), loader_->height(),
                      loader_->width() * CropPreviewLoader::kBytesPerPixel, QImage::Format_RGB32);
  painter.drawImage(0, 0, bitmap);

  const QRect frame = ToRect(box_.windowBox());
  // The frame uses a one-pixel pen with a hatched brush, so it stays visible over both light and
  // dark pixels.
  painter.setPen(QPen(QBrush(Qt::black, Qt::DiagCrossPattern), 1));
  painter.setBrush(Qt::NoBrush);
  painter.drawRect(frame);
  painter.setPen(Qt::black);
  painter.setBrush(Qt::white);
  painter.drawRoundedRect(QRect(box_.centreX() - kHandleSize / 2, box_.centreY() - kHandleSize / 2, kHandleSize,
                                kHandleSize),
                          kHandleRounding, kHandleRounding);

  // The readout is drawn over the top of the image, and the second line only when a calibration
  // produced one.
  if (!readout_[0].empty()) {
    painter.setPen(Qt::black);
    painter.drawText(QRect(2, 1, width() - 4, 17), Qt::AlignLeft | Qt::AlignTop, QString::fromStdString(readout_[0]));
    if (!readout_[1].empty())
      painter.drawText(QRect(2, 18, width() - 4, 17), Qt::AlignLeft | Qt::AlignTop,
                       QString::fromStdString(readout_[1]));
  }
}

void CropImageWindow::mousePressEvent(QMouseEvent* event) {
  // Before loading, the box has no meaningful picture under it and pixels() must not be read.
  if (!previewLoaded()) return;
  const QPoint at = event->position().toPoint();
  if (event->button() == Qt::RightButton) {
    // The pixel of the preview under the cursor (the background outside the image).
    const int x = std::clamp(at.x(), 0, loader_->width() - 1), y = std::clamp(at.y(), 0, loader_->height() - 1);
    // Row-major offset: at x 3, y 2 in a 480-wide window it is (2 x 480 + 3) x 4 = 3852.
    const std::uint8_t* pixel =
        loader_->pixels().data() + (static_cast<std::size_t>(y) * loader_->width() + x) * CropPreviewLoader::kBytesPerPixel;
    // The buffer holds blue, green, red, so pixel[2] is red. The calibration is fetched at each
    // press, so it is whichever one is current then.
    readout_ = ColourReadout(pixel[2], pixel[1], pixel[0], calibration_ ? calibration_() : nullptr);
    update();
    return;
  }
  if (event->button() != Qt::LeftButton) return;
  // A press on the handle starts a move and takes priority over drawing a new band.
  if (box_.NearCentre(at.x(), at.y(), CropBox::kHandleReach)) {
    box_.BeginMove(at.x(), at.y());
    return;
  }
  bandStart_ = at;
  // Created on first use and parented to the window, which deletes it.
  if (band_ == nullptr) band_ = new QRubberBand(QRubberBand::Rectangle, this);
  band_->setGeometry(QRect(bandStart_, QSize()));
  band_->show();
}

void CropImageWindow::mouseMoveEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  // While moving, every motion updates the box and emits cropChanged, so the fields follow the
  // drag live.
  if (box_.moving()) {
    box_.MoveTo(at.x(), at.y());
    emit cropChanged();
    update();
  } else if (band_ != nullptr && band_->isVisible()) {
    // Normalized so that dragging up or left still gives a positive size.
    band_->setGeometry(QRect(bandStart_, at).normalized());
  }
  const bool onHandle = previewLoaded() && box_.NearCentre(at.x(), at.y(), CropBox::kMoveCursorReach);
  setCursor(box_.moving() || onHandle ? Qt::SizeAllCursor : Qt::ArrowCursor);
}

void CropImageWindow::mouseReleaseEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  // Releasing the right button always clears the readout, which is shown only while the button is
  // held.
  if (event->button() == Qt::RightButton) {
    readout_ = {};
    update();
    return;
  }
  if (event->button() != Qt::LeftButton) return;
  if (box_.moving()) {
    box_.EndMove(at.x(), at.y());
  } else if (band_ != nullptr && band_->isVisible()) {
    band_->hide();
    // The band as drawn, from where the button went down to where it came up.
    if (!box_.FinishBand({bandStart_.x(), bandStart_.y(), at.x(), at.y()})) {
      update();
      return;
    }
  } else {
    // A release with neither a move nor a visible band changed nothing.
    return;
  }
  emit cropChanged();
  update();
}

// ---- The dialog -------------------------------------------------------------------------

CropDialog::CropDialog(const std::string& path, PixelBox objectCrop, int colorway, CurrentCalibration calibration,
                       QWidget* parent)
    : QDialog(parent) {
  setWindowTitle(QString::fromStdString(path));
  const ImageSize size = ReadImageSize(path);
  // The dialog owns the box, and the window only refers to it; this is why the destructor deletes
  // the window first.
  box_ = std::make_unique<CropBox>(size.width, size.height, size.pixelsPerMm, objectCrop);
  window_ = new CropImageWindow(*box_, path, colorway, std::move(calibration), this);
  // paintEvent fills the whole window itself.
  window_->setAutoFillBackground(false);
  connect(window_, &CropImageWindow::cropChanged, this, &CropDialog::ShowCrop);

  auto* fields = new QGridLayout;
  fields->addWidget(new QLabel(tr("Origin (mm)")), 0, 0);
  fields->addWidget(new QLabel(tr("Crop size (mm)")), 1, 0);
  // The order must follow CropField, because each index is cast to that enum.
  const char* names[] = {"originX", "originY", "cropWidth", "cropHeight"};
  for (int index = 0; index < 4; ++index) {
    auto* edit = new QLineEdit;
    edit->setObjectName(QString::fromLatin1(names[index]));
    edit->setMaxLength(static_cast<int>(CropBox::kMaxFieldLength));
    const auto field = static_cast<CropField>(index);
    // editingFinished fires on Enter and whenever a field loses focus; FieldLeft acts only when
    // the text was typed into.
    connect(edit, &QLineEdit::editingFinished, this, [this, field] { FieldLeft(field); });
    // Enter only moves on to the next field.
    connect(edit, &QLineEdit::returnPressed, this, [this] { focusNextChild(); });
    // Origin X and Y sit on row 0 and width and height on row 1: index 3 goes to row 1, column 2.
    fields->addWidget(edit, index / 2, 1 + index % 2);
    fields_[static_cast<std::size_t>(index)] = edit;
  }

  auto* ok = new QPushButton(tr("OK"));
  ok->setObjectName(QStringLiteral("ok"));
  auto* reset = new QPushButton(tr("Reset"));
  reset->setObjectName(QStringLiteral("reset"));
  auto* cancel = new QPushButton(tr("Cancel"));
  cancel->setObjectName(QStringLiteral("cancel"));
  // With no default button, Enter in a field neither accepts nor resets the dialog.
  for (QPushButton* button : {ok, reset, cancel}) {
    button->setAutoDefault(false);
    button->setDefault(false);
  }
  connect(ok, &QPushButton::clicked, this, &CropDialog::accept);
  connect(reset, &QPushButton::clicked, this, [this] {
    box_->Reset();
    ShowCrop();
  });
  connect(cancel, &QPushButton::clicked, this, &CropDialog::reject);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(reset);
  buttons->addWidget(cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(window_);
  layout->addLayout(fields);
  layout->addLayout(buttons);
  ShowCrop();
}

// The preview window and the fields go first, while the box they use is still there: a
// field losing the focus as the dialog goes would otherwise still be read.
CropDialog::~CropDialog() {
  for (QLineEdit* field : fields_) field->disconnect(this);
  // Without this delete, the QObject base would destroy the window only after box_, because
  // members are destroyed before bases.
  delete window_;
}

void CropDialog::ShowCrop() {
  const std::array<std::string, 4> texts = box_->FieldTexts();
  for (std::size_t index = 0; index < fields_.size(); ++index) {
    fields_[index]->setText(QString::fromStdString(texts[index]));
    // Clearing the modified flag makes FieldLeft skip values the dialog wrote itself.
    fields_[index]->setModified(false);
  }
  window_->update();
}

void CropDialog::FieldLeft(CropField field) {
  QLineEdit* edit = fields_[static_cast<std::size_t>(field)];
  // A field that only lost focus, untouched, is skipped.
  if (!edit->isModified()) return;
  // ShowCrop then rewrites all four fields with whatever the box made of the text.
  box_->EditField(field, edit->text().toStdString());
  ShowCrop();
}

// Only fields the operator typed into are read again: reading back a shown value would
// round the box to the two decimals of its millimetres.
void CropDialog::ApplyModifiedFields() {
  for (int index = 0; index < 4; ++index) FieldLeft(static_cast<CropField>(index));
}

void CropDialog::accept() {
  // Text typed but not yet applied reaches the box before crop() is read.
  ApplyModifiedFields();
  QDialog::accept();
}

std::optional<ImageCrop> RunImageCropDialog(const LayoutObject& object, CurrentCalibration calibration,
                                            QWidget* parent) {
  std::string path;
  // Left default-constructed when cropping is off.
  PixelBox crop;
  // A negative colourway makes the loader select none.
  int colorway = -1;
  {
    // Reading under the object's lock changes nothing in it; the loader threads may be
    // reading it at the same time.
    std::lock_guard lock(const_cast<std::mutex&>(object.mutex));
    path = object.imagePath;
    if (object.cropEnabled) crop = {object.cropX, object.cropY, object.cropWidth, object.cropHeight};
    colorway = object.colorway;
  }
  // Built after the lock is released, so the lock is not held during the modal run.
  CropDialog dialog(path, crop, colorway, std::move(calibration), parent);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.crop();
}
