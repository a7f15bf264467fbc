/*
 * Paints a simple preview of the page on each repaint: a grey background, the paper sheet in the
 * page's paper colour, scaled so the page's width fills the pane less the margins, and each object
 * as a light box with an outline and its name. The pane keeps only a reference to the LayoutView,
 * so the view must outlive the pane, and each paint reads the page's current state.
 */
#include "app/main_frame/page_pane.h"

#include <QPainter>

#include "layout/layout_object.h"
#include "layout/layout_view.h"
#include "platform/paths.h"

namespace {

constexpr int kMargin = 8;  // pixels around the page's width

// The object's atlas name wins when it is not empty; otherwise only the file-name part of its
// image path is shown.
QString ObjectName(const LayoutObject& object) {
  if (!object.atlasName.empty()) return QString::fromStdString(object.atlasName);
  return QString::fromStdString(std::string(platform::fileNameOf(object.imagePath)));
}

}  // namespace

PagePane::PagePane(const LayoutView& page, QWidget* parent) : QWidget(parent), page_(page) {
  setObjectName("pagePane");
  setMinimumSize(100, 50);
}

void PagePane::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), QColor(128, 128, 128));
  // A page without a positive width would give no usable scale, so the pane stays plain grey.
  if (page_.PageWidth <= 0) return;

  // As at zoom 1: the page's width fits the pane's width.
  const double pixelsPerMm = (width() - 2 * kMargin) / page_.PageWidth;
  // The sheet starts a margin from the top but reaches the pane's bottom edge. For example, a pane
  // 416 pixels wide and a page 200 wide give 400 / 200 = 2 pixels per unit.
  const QRectF sheet(kMargin, kMargin, page_.PageWidth * pixelsPerMm, height() - kMargin);
  const PaperRgb paper = page_.PaperColour();
  painter.fillRect(sheet, QColor(paper.red, paper.green, paper.blue));

  // Clipping to the sheet cuts off any object that reaches past the page's width or below the
  // pane.
  painter.setClipRect(sheet);
  for (int index = 0; index < page_.ObjectCount(); ++index) {
    const LayoutObject& object = *page_.Object(index);
    // A positive repeat size replaces the object's own size, so a repeated object shows its whole
    // repeated area.
    const double w = object.repeatWidth > 0 ? object.repeatWidth : object.width;
    const double h = object.repeatHeight > 0 ? object.repeatHeight : object.height;
    // At 2 pixels per unit, an object at x = 10 is drawn from 8 + 20 = 28 pixels.
    const QRectF place(sheet.left() + object.x * pixelsPerMm, sheet.top() + object.y * pixelsPerMm, w * pixelsPerMm,
                       h * pixelsPerMm);
    painter.fillRect(place, QColor(215, 225, 240));
    painter.setPen(object.selected ? QColor(200, 0, 0) : QColor(60, 60, 90));
    painter.drawRect(place);
    painter.drawText(place.adjusted(3, 2, -3, -2), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, ObjectName(object));
  }
}
