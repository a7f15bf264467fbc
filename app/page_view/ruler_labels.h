#pragma once
// Where the rulers write their labels. On the top ruler a label stands centred on its tick
// above the tick marks. On the left ruler, so that none runs into a tick mark, a label
// stands left-aligned at the ruler's outer edge with its foot just above its own tick, and
// ends before every tick mark that shares its rows (a long tick begins 20 pixels in, a short
// one 26) and before the ruler's border. A label wider than that room, five or six digits
// on a long page, is written in the rulers' font narrowed just enough, its height kept; one
// that does not fit even so is left out rather than cut. Where ticks stand closer than
// their labels are long, on a fine grid or a wide page, a label that would not keep a gap
// to the last one written is left out. The corner where the rulers meet writes the unit's
// name; a label that would not keep the same gap to it, on a page zoomed and scrolled so
// that a tick stands just past the corner, is left out too, as is a top label that would
// pass the pane's right edge and a left label that would stand on or run into the top
// ruler's border line. Gaps are measured on the drawn ink.

#include <QFont>
#include <QRect>
#include <QString>

#include <vector>

#include "layout/rulers.h"

inline constexpr int kLongTickStart = 20;   // pixels in from the ruler's outer edge
inline constexpr int kShortTickStart = 26;

// Blank pixels kept between two labels of a ruler, about a blank in the rulers' font.
inline constexpr int kRulerLabelGap = 3;

struct PlacedRulerLabel {
  QRect box;   // written in it with the alignment below
  QFont font;
  Qt::Alignment alignment;
};

// The unit's name in the corner, written from its left edge in the rulers' `font`, narrowed
// just enough for the name to end a label gap before the top ruler's first label, "0" on
// the corner's edge, as it stands on an unscrolled page.
PlacedRulerLabel UnitNameLabel(const QFont& font, RulerUnit unit);

// The pixels `label` inks, written with `text`, where the painter puts it in its box: the
// text is drawn (once for each text, font and box size) and its ink taken, whole, as if
// the box did not cut it. Painting thread only.
QRect LabelInk(const PlacedRulerLabel& label, const QString& text);

// The label of `tick` on the top ruler, in the rulers' `font`.
PlacedRulerLabel TopRulerLabel(const QFont& font, const RulerTick& tick);

// The label of `tick` on the left ruler among the ruler's `ticks`, in the rulers' `font`.
PlacedRulerLabel LeftRulerLabel(const QFont& font, const RulerTick& tick, const std::vector<RulerTick>& ticks);

// `ticks` of the top ruler of a pane `width` pixels wide, or of the left ruler of one
// `height` pixels high, in order along it, with the labels emptied that would not show
// whole in their box and in the pane, whose ink would come closer than kRulerLabelGap
// pixels to the last label kept or to `unitName`, the ink of the corner's name, or, on the
// left ruler, whose ink would lie on the top ruler's border line or in the row just above
// or below it where the line runs. Every tick stays, and where the labels have room every
// one of them does.
std::vector<RulerTick> TopRulerTicksSpaced(const QFont& font, const QRect& unitName, int width,
                                           std::vector<RulerTick> ticks);
std::vector<RulerTick> LeftRulerTicksSpaced(const QFont& font, const QRect& unitName, int height,
                                            std::vector<RulerTick> ticks);
