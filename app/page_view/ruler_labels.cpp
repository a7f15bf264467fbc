#include "app/page_view/ruler_labels.h"

#include <QFontMetrics>

#include <algorithm>

namespace {

// Narrower than this a text is no longer readable.
constexpr int kNarrowestStretch = 50;
// Between a label and the tick mark or border it ends before.
constexpr int kGap = 1;
constexpr int kBorder = kRulerSize - 1;

// The pixels a text covers: its advance, or its ink where a glyph reaches further.
int InkWidth(const QFont& font, const QString& text) {
  const QFontMetrics metrics(font);
  return std::max(metrics.horizontalAdvance(text), metrics.boundingRect(text).right() + 1);
}

}  // namespace

QFont NarrowedToFit(QFont font, const QString& text, int room) {
  for (int stretch = 99; InkWidth(font, text) > room && stretch >= kNarrowestStretch; --stretch)
    font.setStretch(stretch);
  return font;
}

PlacedRulerLabel LeftRulerLabel(const QFont& font, const RulerTick& tick, const std::vector<RulerTick>& ticks) {
  const QString text = QString::fromStdString(tick.label);
  const int height = QFontMetrics(font).height();
  const int bottom = tick.position - kGap;
  const int top = bottom - height + 1;
  // The room ends at the first tick mark in the label's rows, else at the border.
  int end = kBorder;
  for (const RulerTick& other : ticks) {
    if (other.position >= top && other.position <= bottom)
      end = std::min(end, other.longTick ? kLongTickStart : kShortTickStart);
  }
  const int room = end - kGap;
  return {QRect(0, top, room, height), NarrowedToFit(font, text, room)};
}
