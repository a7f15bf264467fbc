#include "printsrv/patterns/dot_offsets.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

constexpr int kSpiralSide = 512;  // offsets -256..255 on each axis
constexpr int kSpiralLow = -256;
constexpr int kSpiralHigh = 255;

// A slowly widening spiral sampled finely enough that every ring is visited: the radius
// grows by 0.0005 a step and the angle by 1 / (radius + 16), so consecutive samples lie
// less than a pixel apart. Truncated samples that repeat a point are skipped.
std::vector<DotOffset> makeSpiral() {
  std::vector<DotOffset> spiral;
  spiral.reserve(static_cast<std::size_t>(kSpiralSide) * kSpiralSide);
  std::vector<bool> taken(static_cast<std::size_t>(kSpiralSide) * kSpiralSide, false);
  double radius = 0.25;
  double angle = 0;
  do {
    radius += 0.0005;
    angle += 1 / (radius + 16);
    const double x = std::trunc(std::cos(angle) * radius);
    const double y = std::trunc(std::sin(angle) * radius);
    if (x < kSpiralLow || x > kSpiralHigh || y < kSpiralLow || y > kSpiralHigh) continue;
    const auto dx = static_cast<int>(x);
    const auto dy = static_cast<int>(y);
    const std::size_t index = static_cast<std::size_t>(dy - kSpiralLow) * kSpiralSide + static_cast<std::size_t>(dx - kSpiralLow);
    if (taken[index]) continue;
    taken[index] = true;
    spiral.push_back({static_cast<std::int16_t>(dx), static_cast<std::int16_t>(dy)});
  } while (radius < 380);
  return spiral;
}

// Walks runs of unit steps from (0, 0), recording every point reached after (0, 0) itself.
class Walk {
 public:
  explicit Walk(std::size_t count) : count_(count) {
    points_.reserve(count);
    if (count > 0) points_.push_back({0, 0});
  }
  bool done() const { return points_.size() >= count_; }
  void run(int steps, int stepX, int stepY) {
    for (int i = 0; i < steps && !done(); ++i) {
      x_ += stepX;
      y_ += stepY;
      points_.push_back({static_cast<std::int16_t>(x_), static_cast<std::int16_t>(y_)});
    }
  }
  std::vector<DotOffset> take() { return std::move(points_); }

 private:
  std::size_t count_;
  std::vector<DotOffset> points_;
  int x_ = 0;
  int y_ = 0;
};

}  // namespace

std::span<const DotOffset> CircularOffsets(std::size_t count) {
  static const std::vector<DotOffset> spiral = makeSpiral();
  return std::span<const DotOffset>(spiral).first(std::min(count, spiral.size()));
}

std::vector<DotOffset> DiamondOffsets(std::size_t count) {
  // Each turn steps out to the next ring on the +x side and walks it round anticlockwise
  // in screen terms (y down), ending on the +y axis.
  Walk walk(count);
  for (int ring = 0; !walk.done();) {
    walk.run(1, +1, 0);
    walk.run(ring, +1, -1);
    ++ring;
    walk.run(ring, -1, -1);
    walk.run(ring, -1, +1);
    walk.run(ring, +1, +1);
  }
  return walk.take();
}

std::vector<DotOffset> SquareOffsets(std::size_t count) {
  // Runs of +x, -y, -x, +y, ... of lengths 1, 1, 2, 2, 3, 3, ...
  constexpr std::array<std::array<int, 2>, 4> kDirections = {{{+1, 0}, {0, -1}, {-1, 0}, {0, +1}}};
  Walk walk(count);
  for (int run = 0; !walk.done(); ++run) {
    const auto& direction = kDirections[static_cast<std::size_t>(run % 4)];
    walk.run(run / 2 + 1, direction[0], direction[1]);
  }
  return walk.take();
}
