/*
 * Paints a scroll bar taller than one band as a column of bands, each drawn by the base style into
 * one reused transparent image and copied onto the real painter at that band's rows. Other
 * controls, scroll bars no taller than a band, and painters that do not map pixels one to one go
 * straight to the base style.
 */
#include "app/page_view/banded_scroll_bar_style.h"

#include <QPainter>
#include <QStyleOptionComplex>

#include <algorithm>

#include "app/page_view/device_pixels.h"
#include "app/page_view/paint_bands.h"

BandedScrollBarStyle::BandedScrollBarStyle(QObject* parent) { setParent(parent); }

void BandedScrollBarStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                              QPainter* painter, const QWidget* widget) const {
  const int bandRows = PaintBandRows(*painter);
  const QRect whole = option->rect;
  // Each band's image must land on the very device pixels it was painted for.
  if (control != CC_ScrollBar || whole.height() <= bandRows || !PaintsOneToOne(*painter)) {
    QProxyStyle::drawComplexControl(control, option, painter, widget);
    return;
  }
  // The image is made again only when the scroll bar's width or the band height changes.
  if (band_.size() != QSize(whole.width(), bandRows)) band_ = QImage(whole.width(), bandRows, QImage::Format_ARGB32_Premultiplied);
  for (int top = whole.top(); top <= whole.bottom(); top += bandRows) {
    // The band starts clear, so whatever the style leaves unpainted keeps the pixels below.
    band_.fill(Qt::transparent);
    QPainter onBand(&band_);
    onBand.setLayoutDirection(painter->layoutDirection());
    onBand.setFont(painter->font());
    onBand.setRenderHints(painter->renderHints());
    // Shifting up by the band's top puts that band's rows at the image's row 0. With a whole top
    // of 0 and 100-row bands, the second band's row 100 lands on image row 0.
    onBand.translate(-whole.left(), -top);
    QProxyStyle::drawComplexControl(control, option, &onBand, widget);
    onBand.end();
    // The last band can be shorter. With top 200, bottom 249 and 100-row bands, only min(100, 50)
    // = 50 rows are copied.
    painter->drawImage(QPoint(whole.left(), top), band_, QRect(0, 0, whole.width(), std::min(bandRows, whole.bottom() + 1 - top)));
  }
}
