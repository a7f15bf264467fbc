#pragma once
// Whether a painter lays its pixels one to one onto the device's, shifted by whole pixels:
// only then does a picture painted apart and copied in hold exactly the pixels that
// painting in place would give. Scaled for a screen of more device pixels, Qt rounds
// glyph outlines and lines its hatch patterns up with the device, so a copied picture
// could differ by a few pixels. The painter is asked, not its widget: a widget drawn into
// an image (grab, render) paints at the image's scale.

#include <QPainter>
#include <QTransform>

#include <cmath>

inline bool PaintsOneToOne(const QPainter& painter) {
  const QTransform device = painter.deviceTransform();
  return device.type() <= QTransform::TxTranslate && device.dx() == std::floor(device.dx()) &&
         device.dy() == std::floor(device.dy());
}
