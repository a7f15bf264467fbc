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

// Where the corner starts the unit's name.
constexpr int kUnitNameLeft = 2, kUnitNameTop = 2;

// The pixels a text covers: its advance, or its ink where a glyph reaches further.
int InkWidth(const QFont& font, const QString& text) {
  const QFontMetrics metrics(font);
  return std::max(metrics.horizontalAdvance(text), metrics.boundingRect(text).right() + 1);
}

// Empties the labels whose ink comes closer than the gap to the last label kept, or to the
// corner's unit name in any direction; `ink` gives the pixels a tick's label inks, and the
// ruler runs down with `vertical`, else across.
template <typename Ink>
std::vector<RulerTick> Spaced(std::vector<RulerTick> ticks, const QRect& unitName, bool vertical, Ink ink) {
  const QRect nearName = unitName.adjusted(-kRulerLabelGap, -kRulerLabelGap, kRulerLabelGap, kRulerLabelGap);
  bool kept = false;
  int keptEnd = 0;
  for (RulerTick& tick : ticks) {
    if (tick.label.empty()) continue;
    const QRect label = ink(tick);
    const int first = vertical ? label.top() : label.left();
    if (label.intersects(nearName) || (kept && first - keptEnd - 1 < kRulerLabelGap)) {
      tick.label.clear();
      continue;
    }
    kept = true;
    keptEnd = vertical ? label.bottom() : label.right();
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

QRect LabelInk(const PlacedRulerLabel& label, const QString& text) {
  const QFontMetrics metrics(label.font);
  const QRect& box = label.box;
  const int left = label.alignment & Qt::AlignHCenter ? box.left() + (box.width() - metrics.horizontalAdvance(text)) / 2
                                                       : box.left();
  const int baseline = label.alignment & Qt::AlignTop ? box.top() + metrics.ascent()
                                                       : box.bottom() + 1 - metrics.descent();
  return metrics.tightBoundingRect(text).translated(left, baseline);
}

PlacedRulerLabel UnitNameLabel(const QFont& font, RulerUnit unit) {
  const QRect firstLabel = LabelInk(TopRulerLabel(font, {kBorder, true, "0"}), QStringLiteral("0"));
  const int room = firstLabel.left() - kRulerLabelGap - kUnitNameLeft;
  const QFont narrowed = NarrowedToFit(font, QString::fromLatin1(RulerUnitName(unit)), room);
  return {QRect(kUnitNameLeft, kUnitNameTop, room, QFontMetrics(narrowed).height()), narrowed,
          Qt::AlignLeft | Qt::AlignTop};
}

PlacedRulerLabel TopRulerLabel(const QFont& font, const RulerTick& tick) {
  return {QRect(tick.position - kTopLabelBoxWidth / 2, 0, kTopLabelBoxWidth, kLongTickStart), font,
          Qt::AlignHCenter | Qt::AlignTop};
}

std::vector<RulerTick> TopRulerTicksSpaced(const QFont& font, const QRect& unitName, std::vector<RulerTick> ticks) {
  return Spaced(std::move(ticks), unitName, false, [&](const RulerTick& tick) {
    return LabelInk(TopRulerLabel(font, tick), QString::fromStdString(tick.label));
  });
}

std::vector<RulerTick> LeftRulerTicksSpaced(const QFont& font, const QRect& unitName, std::vector<RulerTick> ticks) {
  const std::vector<RulerTick> all = ticks;
  return Spaced(std::move(ticks), unitName, true, [&](const RulerTick& tick) {
    return LabelInk(LeftRulerLabel(font, tick, all), QString::fromStdString(tick.label));
  });
}
