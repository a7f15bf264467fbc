/*
 * A clickable Qt widget that paints one swatch. Its content (patch, own colour, texts), selection
 * step and display colour go to SwatchAppearance, and paintEvent draws the look that comes back as
 * a one-pixel frame, a solid or hatched fill, and text at the top left. Each setter that changes
 * the look calls update() to schedule a repaint. The stripe brushes, fallback display colour and
 * font are built on first use and shared by all boxes. A left click emits clicked with the box's
 * identifier; a left double-click on a colour patch puts its information text in the parent's
 * title and emits it.
 */
#include "caltools/swatch/color_box.h"

#include <QFontDatabase>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>

#include <array>

#include "foundation/gamut/gamut_handles.h"

namespace caltools {
namespace {

QColor ToQColor(RgbColour colour) { return QColor(colour.red, colour.green, colour.blue); }

// The four stripe tiles, made once.
const std::array<QBrush, kSwatchStripePatterns>& StripeBrushes() {
  // Each tile is black or white per pixel as SwatchStripeIsBlack says, and a frame filled with it
  // repeats the pattern along its strips.
  static const std::array<QBrush, kSwatchStripePatterns> brushes = [] {
    std::array<QBrush, kSwatchStripePatterns> made;
    for (int pattern = 0; pattern < kSwatchStripePatterns; ++pattern) {
      QImage tile(kSwatchStripeSize, kSwatchStripeSize, QImage::Format_RGB32);
      for (int y = 0; y < kSwatchStripeSize; ++y)
        for (int x = 0; x < kSwatchStripeSize; ++x)
          tile.setPixel(x, y, SwatchStripeIsBlack(pattern, x, y) ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
      made[pattern] = QBrush(tile);
    }
    return made;
  }();
  return brushes;
}

// Boxes without a screen colour of their dialog use the built-in sRGB profile, opened once
// for the life of the program.
const DisplayColourOf& DefaultDisplayColour() {
  static const DisplayColourOf colour = ScreenColourThrough(OpenProfileGamut(std::string(kGenericRgbProfileName)));
  return colour;
}

}  // namespace

ColorBox::ColorBox(int identifier, QWidget* parent) : QWidget(parent), identifier_(identifier) {
  setFont(boxFont());
}

const QFont& ColorBox::boxFont() {
  static const QFont font = [] {
    QFont small = QFontDatabase::systemFont(QFontDatabase::SmallestReadableFont);
    // The system's smallest readable font is kept, but its size is overridden with a fixed 12
    // pixels.
    small.setPixelSize(12);
    return small;
  }();
  return font;
}

void ColorBox::setPatch(const PatchRecord* patch) {
  content_.patch = patch;
  update();
}

void ColorBox::setOwnColour(RgbColour colour) {
  content_.ownColour = colour;
  update();
}

void ColorBox::setWindowText(std::string text) {
  content_.windowText = std::move(text);
  update();
}

void ColorBox::setBoxText(std::string text) {
  content_.boxText = std::move(text);
  update();
}

void ColorBox::setSelected(bool selected) {
  // frameStep_ is 0 when the box is not selected; while it is selected, paintEvent advances it
  // from 1 on each paint.
  frameStep_ = selected ? 1 : 0;
  update();
}

void ColorBox::setDisplayColour(DisplayColourOf displayColour) {
  displayColour_ = std::move(displayColour);
  update();
}

void ColorBox::setInkNames(std::function<std::vector<std::string>()> inkNames) { inkNames_ = std::move(inkNames); }

SwatchLook ColorBox::look() const {
  return SwatchAppearance(content_, SwatchGreyView(), frameStep_, displayColour_ ? displayColour_ : DefaultDisplayColour());
}

void ColorBox::paintEvent(QPaintEvent*) {
  const SwatchLook shown = look();
  // The step advances after the look is computed, so the first paint after selection uses step 1
  // and each later paint uses the next step.
  if (frameStep_ != 0) ++frameStep_;
  QPainter painter(this);
  const QRect area = rect();
  if (shown.framed) {
    const QBrush frame = shown.stripePattern ? StripeBrushes()[*shown.stripePattern] : QBrush(Qt::black);
    // The frame is four one-pixel strips along the outer edge of the widget.
    painter.fillRect(area.x(), area.y(), area.width(), 1, frame);
    painter.fillRect(area.x(), area.bottom(), area.width(), 1, frame);
    painter.fillRect(area.x(), area.y(), 1, area.height(), frame);
    painter.fillRect(area.right(), area.y(), 1, area.height(), frame);
  }
  // The fill is inset by one pixel whether or not a frame is drawn, so it never covers the frame's
  // strips.
  const QRect inside = area.adjusted(1, 1, -1, -1);
  if (shown.fill == SwatchFill::kSolid) {
    painter.fillRect(inside, ToQColor(shown.fillColour));
  } else if (shown.fill == SwatchFill::kHatch) {
    // White is painted first because the cross-hatch brush paints only its lines.
    painter.fillRect(inside, Qt::white);
    painter.fillRect(inside, QBrush(ToQColor(shown.fillColour), Qt::DiagCrossPattern));
  }
  if (shown.text && !shown.text->empty()) {
    painter.setFont(boxFont());
    painter.setPen(ToQColor(shown.textColour));
    const QRect textArea = shown.framed ? area.adjusted(2, 2, 0, 0) : area;
    painter.drawText(textArea, Qt::AlignLeft | Qt::AlignTop, QString::fromStdString(*shown.text));
  }
}

void ColorBox::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) emit clicked(identifier_);
  // The release event is still passed to QWidget after clicked is emitted.
  QWidget::mouseReleaseEvent(event);
}

void ColorBox::mouseDoubleClickEvent(QMouseEvent* event) {
  // Any other double-click, or one on a box without a colour patch, is ignored and is not passed
  // to the base class.
  if (event->button() != Qt::LeftButton || content_.patch == nullptr || content_.patch->kind() != kPatchColour) return;
  // Without an ink-name source, the information text is built with no ink names.
  const std::vector<std::string> inks = inkNames_ ? inkNames_() : std::vector<std::string>{};
  const QString text = QString::fromStdString(PatchInformationText(*content_.patch, inks));
  if (parentWidget() != nullptr) parentWidget()->setWindowTitle(text);
  emit informationShown(text);
}

}  // namespace caltools
