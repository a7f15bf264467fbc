#pragma once
// The application's style for the page's scroll bars, painting a tall scroll bar in bands
// (see paint_bands.h), each through a small image: clipping the painter to the band would
// not do, as the style sets clips of its own.

#include <QImage>
#include <QProxyStyle>

class BandedScrollBarStyle : public QProxyStyle {
 public:
  // Follows the application's style.
  explicit BandedScrollBarStyle(QObject* parent = nullptr);

  void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                          const QWidget* widget = nullptr) const override;

 private:
  mutable QImage band_;  // kept from paint to paint
};
