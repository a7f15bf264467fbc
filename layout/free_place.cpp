// Automatic placement: the first free position of the page, rows first, for an object of
// a given size, keeping the page's placement spacing to the objects already placed.

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "layout/layout_view.h"

namespace {

// Candidate positions are kept in single precision, as placement always has been: a
// layout placed again lands on the same positions.
struct Candidate {
  float x, y;
};

// Integer thousandths of a millimetre, so that touching edges are told apart reliably.
struct Box {
  long long left, top, right, bottom;
};

long long thousandths(double millimetres) {
  constexpr double kLimit = 1e15;
  if (!std::isfinite(millimetres)) return 0;
  return static_cast<long long>(std::clamp(millimetres * 1000.0, -kLimit, kLimit));
}

bool intersects(const Box& a, const Box& b) {
  return std::max(a.left, b.left) < std::min(a.right, b.right) && std::max(a.top, b.top) < std::min(a.bottom, b.bottom);
}

}  // namespace

void LayoutView::FindFreePlace(double width, double height, double& x, double& y) const {
  findFreePlace(ObjectCount(), width, height, x, y);
}

void LayoutView::findFreePlace(int count, double width, double height, double& x, double& y) const {
  x = y = 0;
  if (count <= 0) return;
  count = std::min(count, ObjectCount());
  const double sx = AutoPlaceSpacingX, sy = AutoPlaceSpacingY;
  auto at = [this](int i) -> const LayoutObject& { return *objects_[static_cast<std::size_t>(i)]; };

  std::vector<Candidate> candidates;
  candidates.reserve(static_cast<std::size_t>(2 * count + 5) * static_cast<std::size_t>(count));
  auto add = [&candidates](double cx, double cy) {
    candidates.push_back({static_cast<float>(cx), static_cast<float>(cy)});
  };
  for (int i = 0; i < count; ++i) {
    const LayoutObject& object = at(i);
    const double xi = object.x, yi = object.y, wi = object.totalWidth, hi = object.totalHeight;
    add(xi + wi + sx, yi);
    add(xi, yi + hi + sy);
    add(xi + wi + sx, yi + hi + sy);
    add(0, yi + sy);
    add(0, yi + hi + sy);
    // Beside every object whose rows reach the row of the i-th candidate.
    const double row = candidates[static_cast<std::size_t>(i)].y;
    for (int k = 0; k < count; ++k) {
      const LayoutObject& other = at(k);
      if (other.y <= row && row <= other.y + hi) {
        add(other.x + sx, row);
        add(other.x + wi + sx, row);
      }
    }
  }
  std::sort(candidates.begin(), candidates.end(),
            [](const Candidate& a, const Candidate& b) { return a.y != b.y ? a.y < b.y : a.x < b.x; });

  for (std::size_t c = 0; c < candidates.size(); ++c) {
    const Candidate& candidate = candidates[c];
    if (c > 0 && candidate.x == candidates[c - 1].x && candidate.y == candidates[c - 1].y) continue;
    // At the left edge an object is never refused for its width: it has nowhere else to go.
    if (candidate.x != 0 && candidate.x + width > PageWidth) continue;
    const Box box{thousandths(candidate.x) + 1, thousandths(candidate.y) + 1, thousandths(candidate.x + width),
                  thousandths(candidate.y + height)};
    bool free = true;
    for (int k = 0; k < count && free; ++k) {
      const LayoutObject& other = at(k);
      const Box taken{thousandths(other.x), thousandths(other.y), thousandths(other.x + other.totalWidth),
                      thousandths(other.y + other.totalHeight)};
      free = !intersects(box, taken);
    }
    if (free) {
      x = candidate.x;
      y = candidate.y;
      return;
    }
  }
}

void LayoutView::AutoPlaceAll() {
  // Each object sees only the objects placed before it.
  for (int i = 0; i < ObjectCount(); ++i) {
    LayoutObject& object = *objects_[static_cast<std::size_t>(i)];
    findFreePlace(i, object.totalWidth, object.totalHeight, object.x, object.y);
  }
  RecalcZoom();
}
