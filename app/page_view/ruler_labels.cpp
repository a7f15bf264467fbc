#include "app/page_view/ruler_labels.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <map>
#include <tuple>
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

// The pixels a text covers by the font's measure: its advance, or its ink where a glyph
// reaches further. Drawn, it may ink a pixel more or less on either side.
int MeasuredWidth(const QFont& font, const QString& text) {
  const QFontMetrics metrics(font);
  return std::max(metrics.horizontalAdvance(text), metrics.boundingRect(text).right() + 1);
}

// The pixels `text` inks written in a box of `size` at the origin, unclipped. The font's
// whole-pixel measures miss the fractional advances and hinting of the drawn glyphs by a
// pixel either way, enough to run two labels into one number, so the text is drawn and
// its ink taken. Drawn at a whole-pixel offset the ink is the same, so each text, font and
// box is drawn once; the rulers are painted on one thread, and the few hundred texts a
// view shows are kept until the store is full.
QRect DrawnInk(const QFont& font, QSize size, Qt::Alignment alignment, const QString& text) {
  using Key = std::tuple<QString, QString, int, int, int>;
  constexpr std::size_t kKept = 4096;
  thread_local std::map<Key, QRect> drawn;
  Key key{text, font.key(), size.width(), size.height(), static_cast<int>(alignment)};
  if (const auto found = drawn.find(key); found != drawn.end()) return found->second;

  // Room for the text laid out in its box, and for glyphs that ink past their measure.
  constexpr int kMargin = 4;
  const QRect box(QPoint(0, 0), size);
  const QRect reach =
      QFontMetrics(font).boundingRect(box, static_cast<int>(alignment), text).united(box).adjusted(
          -kMargin, -kMargin, kMargin, kMargin);
  // Opaque like the ruler, so the text is smoothed as it is there. One canvas is drawn on
  // again and again: an image keeps its paint engine, which costs more to make than the
  // drawing of a label.
  thread_local QImage canvas;
  if (canvas.width() < reach.width() || canvas.height() < reach.height())
    canvas = QImage(reach.size().expandedTo(canvas.size()), QImage::Format_RGB32);
  canvas.fill(Qt::white);
  QPainter painter(&canvas);
  painter.translate(-reach.topLeft());
  painter.setFont(font);
  painter.setPen(Qt::black);
  painter.drawText(box, static_cast<int>(alignment) | Qt::TextDontClip, text);
  painter.end();
  int left = reach.width(), right = -1, top = reach.height(), bottom = -1;
  const QRgb white = qRgb(255, 255, 255);
  for (int y = 0; y < reach.height(); ++y) {
    const QRgb* row = reinterpret_cast<const QRgb*>(canvas.constScanLine(y));
    for (int x = 0; x < reach.width(); ++x) {
      if (row[x] == white) continue;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  const QRect ink = right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom)).translated(reach.topLeft());
  if (drawn.size() == kKept) drawn.clear();
  drawn.emplace(std::move(key), ink);
  return ink;
}

// `label` with its font narrowed, its height kept, until `text` inks no pixel left or
// right of its box, to half its width at the most; unchanged when it fits already.
PlacedRulerLabel NarrowedToFit(PlacedRulerLabel label, const QString& text) {
  const auto fitsAcross = [&] {
    const QRect ink = LabelInk(label, text);
    return ink.left() >= label.box.left() && ink.right() <= label.box.right();
  };
  // The font's measure comes close; the drawn ink settles it. A text narrows about in
  // step with the stretch, so the measure starts from that guess and moves from it to the
  // widest stretch that fits: each measure shapes the text anew, the dearest step here.
  const int room = label.box.width();
  const auto measuredAt = [&](int stretch) {
    QFont narrowed = label.font;
    narrowed.setStretch(stretch);
    return MeasuredWidth(narrowed, text);
  };
  int stretch = 100;
  if (const int width = MeasuredWidth(label.font, text); width > room) {
    stretch = std::clamp(100 * room / width, kNarrowestStretch, 99);
    while (stretch < 99 && measuredAt(stretch + 1) <= room) ++stretch;
    while (stretch > kNarrowestStretch && measuredAt(stretch) > room) --stretch;
    label.font.setStretch(stretch);
  }
  while (stretch > kNarrowestStretch && !fitsAcross()) label.font.setStretch(--stretch);
  return label;
}

// Whether a left label's ink keeps clear of the top ruler's border line, which runs along
// row kBorder from the long ticks' start: a blank row above or below it, or wholly above
// it in the corner, a blank column before its start (the "0" of an unscrolled page). Ink
// in the row next to the line reads as a label standing on it.
bool ClearOfTopRulerBorder(const QRect& ink) {
  const bool inCorner = ink.bottom() < kBorder && ink.right() < kLongTickStart - kGap;
  return ink.bottom() < kBorder - kGap || ink.top() > kBorder + kGap || inCorner;
}

// Empties the labels that do not show whole in their box or in the ruler `length` pixels
// long, or whose ink comes closer than the gap to the last label kept, or to the corner's
// unit name in any direction; on the left ruler also those whose ink would not keep clear
// of the top ruler's border line. `place` gives a tick's label; the ruler runs down with
// `vertical`, else across.
template <typename Place>
std::vector<RulerTick> Spaced(std::vector<RulerTick> ticks, const QRect& unitName, int length, bool vertical,
                              Place place) {
  const QRect nearName = unitName.adjusted(-kRulerLabelGap, -kRulerLabelGap, kRulerLabelGap, kRulerLabelGap);
  bool kept = false;
  int keptEnd = 0;
  const auto tooClose = [&](int first) { return kept && first - keptEnd - 1 < kRulerLabelGap; };
  for (RulerTick& tick : ticks) {
    if (tick.label.empty()) continue;
    // A label starts at its tick at the latest (it stands above it, or centred on it): one
    // that would start too close even there is left out unmeasured, so that a wide page's
    // thousands of ticks cost no drawing.
    if (tooClose(vertical ? tick.position - 1 : tick.position)) {
      tick.label.clear();
      continue;
    }
    const PlacedRulerLabel placed = place(tick);
    const QRect label = LabelInk(placed, QString::fromStdString(tick.label));
    // Ticks reach the ruler's end, a label centred on one past it.
    const bool inRuler = (vertical ? label.bottom() : label.right()) < length;
    const bool whole = placed.box.contains(label) && inRuler;
    const bool clearOfTopRuler = !vertical || ClearOfTopRulerBorder(label);
    if (!whole || !clearOfTopRuler || label.intersects(nearName) || tooClose(vertical ? label.top() : label.left())) {
      tick.label.clear();
      continue;
    }
    kept = true;
    keptEnd = vertical ? label.bottom() : label.right();
  }
  return ticks;
}

}  // namespace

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
  return NarrowedToFit({QRect(0, top, room, height), font, Qt::AlignLeft | Qt::AlignBottom}, text);
}

QRect LabelInk(const PlacedRulerLabel& label, const QString& text) {
  return DrawnInk(label.font, label.box.size(), label.alignment, text).translated(label.box.topLeft());
}

PlacedRulerLabel UnitNameLabel(const QFont& font, RulerUnit unit) {
  const QRect firstLabel = LabelInk(TopRulerLabel(font, {kBorder, true, "0"}), QStringLiteral("0"));
  const int room = firstLabel.left() - kRulerLabelGap - kUnitNameLeft;
  return NarrowedToFit({QRect(kUnitNameLeft, kUnitNameTop, room, QFontMetrics(font).height()), font,
                        Qt::AlignLeft | Qt::AlignTop},
                       QString::fromLatin1(RulerUnitName(unit)));
}

PlacedRulerLabel TopRulerLabel(const QFont& font, const RulerTick& tick) {
  return {QRect(tick.position - kTopLabelBoxWidth / 2, 0, kTopLabelBoxWidth, kLongTickStart), font,
          Qt::AlignHCenter | Qt::AlignTop};
}

std::vector<RulerTick> TopRulerTicksSpaced(const QFont& font, const QRect& unitName, int width,
                                           std::vector<RulerTick> ticks) {
  return Spaced(std::move(ticks), unitName, width, false,
                [&](const RulerTick& tick) { return TopRulerLabel(font, tick); });
}

std::vector<RulerTick> LeftRulerTicksSpaced(const QFont& font, const QRect& unitName, int height,
                                            std::vector<RulerTick> ticks) {
  const std::vector<RulerTick> all = ticks;
  return Spaced(std::move(ticks), unitName, height, true,
                [&](const RulerTick& tick) { return LeftRulerLabel(font, tick, all); });
}
