#include "app/page_view/ruler_labels.h"

#include <QFontMetrics>

#include <algorithm>
#include <utility>

namespace {

// Narrower than this a text is no longer readable.
constexpr int kNarrowestStretch = 50;
// Between a label and the tick mark or border it ends before.
constexpr int kGap = 1;
constexpr int kBorder = kRulerSize - 1;

// The top ruler writes a label centred in a box this wide, its top at the ruler's edge.
constexpr int kTopLabelBoxWidth = 80;

// The pixels a text covers: its advance, or its ink where a glyph reaches further.
int InkWidth(const QFont& font, const QString& text) {
  const QFontMetrics metrics(font);
  return std::max(metrics.horizontalAdvance(text), metrics.boundingRect(text).right() + 1);
}

// The pixels a placed label inks on the ruler, where the painter puts its text in its box.
QRect InkOf(const PlacedRulerLabel& label, const QString& text) {
  const QFontMetrics metrics(label.font);
  const QRect& box = label.box;
  const int left = label.alignment & Qt::AlignHCenter ? box.left() + (box.width() - metrics.horizontalAdvance(text)) / 2
                                                       : box.left();
  const int baseline = label.alignment & Qt::AlignTop ? box.top() + metrics.ascent()
                                                       : box.bottom() + 1 - metrics.descent();
  return metrics.tightBoundingRect(text).translated(left, baseline);
}

// Empties the labels whose ink comes closer than the gap to the last label kept; `span`
// gives the first and last pixel along the ruler that a tick's label inks.
template <typename Span>
std::vector<RulerTick> Spaced(std::vector<RulerTick> ticks, Span span) {
  bool kept = false;
  int keptEnd = 0;
  for (RulerTick& tick : ticks) {
    if (tick.label.empty()) continue;
    const auto [first, last] = span(tick);
    if (kept && first - keptEnd - 1 < kRulerLabelGap) {
      tick.label.clear();
      continue;
    }
    kept = true;
    keptEnd = last;
  }
  return ticks;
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
  return {QRect(0, top, room, height), NarrowedToFit(font, text, room), Qt::AlignLeft | Qt::AlignBottom};
}

PlacedRulerLabel TopRulerLabel(const QFont& font, const RulerTick& tick) {
  return {QRect(tick.position - kTopLabelBoxWidth / 2, 0, kTopLabelBoxWidth, kLongTickStart), font,
          Qt::AlignHCenter | Qt::AlignTop};
}

std::vector<RulerTick> TopRulerTicksSpaced(const QFont& font, std::vector<RulerTick> ticks) {
  return Spaced(std::move(ticks), [&](const RulerTick& tick) {
    const QRect ink = InkOf(TopRulerLabel(font, tick), QString::fromStdString(tick.label));
    return std::pair(ink.left(), ink.right());
  });
}

std::vector<RulerTick> LeftRulerTicksSpaced(const QFont& font, std::vector<RulerTick> ticks) {
  const std::vector<RulerTick> all = ticks;
  return Spaced(std::move(ticks), [&](const RulerTick& tick) {
    const QRect ink = InkOf(LeftRulerLabel(font, tick, all), QString::fromStdString(tick.label));
    return std::pair(ink.top(), ink.bottom());
  });
}
