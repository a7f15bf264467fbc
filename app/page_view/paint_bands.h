#pragma once
// Qt's raster painting hands every fill of 96 device rows or more to its worker threads
// and waits until all of them are done. On a busy machine that wait lasted many times the
// fill itself: a full repaint of the page waited longer on its tall scroll bar and on the
// positioning mask than it took to paint a thousand objects. Tall areas are therefore
// painted in bands of fewer rows, whose fills stay on the painting thread.

#include <QPainter>
#include <QTransform>

#include <algorithm>
#include <cmath>

// Rows (of the painter's pixels) of one band.
inline int PaintBandRows(const QPainter& painter) {
  constexpr int kBandDeviceRows = 64;
  const qreal rowScale = std::abs(painter.deviceTransform().m22());
  return std::max(1, static_cast<int>(kBandDeviceRows / std::max<qreal>(rowScale, 1)));
}
