#pragma once
// Where the left ruler writes its labels, so that none runs into a tick mark: a label
// stands left-aligned at the ruler's outer edge with its foot just above its own tick, and
// ends before every tick mark that shares its rows (a long tick begins 20 pixels in, a short
// one 26) and before the ruler's border. A label wider than that room, five or six digits
// on a long page, is written in the rulers' font narrowed just enough, its height kept.

#include <QFont>
#include <QRect>
#include <QString>

#include <vector>

#include "layout/rulers.h"

inline constexpr int kLongTickStart = 20;   // pixels in from the ruler's outer edge
inline constexpr int kShortTickStart = 26;

struct PlacedRulerLabel {
  QRect box;   // written left- and bottom-aligned in it
  QFont font;
};

// `font` narrowed (its height kept) until `text` fits whole in `room` pixels, to half its
// width at the most; unchanged when it fits already.
QFont NarrowedToFit(QFont font, const QString& text, int room);

// The label of `tick` on the left ruler among the ruler's `ticks`, in the rulers' `font`.
PlacedRulerLabel LeftRulerLabel(const QFont& font, const RulerTick& tick, const std::vector<RulerTick>& ticks);
