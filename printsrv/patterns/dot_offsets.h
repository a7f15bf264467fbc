#pragma once
// The orders in which a generated dot grows: lists of tile offsets from the dot's centre,
// the first point first. A dot stamped with the first n points of an order falls from 255
// at its centre to 0 at its n-th point, so a rising threshold grows it from the centre.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

struct DotOffset {
  std::int16_t dx;
  std::int16_t dy;
  bool operator==(const DotOffset&) const = default;
};

// The first `count` points of the circular spiral (fewer when the spiral, which covers
// offsets -256..255 on both axes, has fewer points). The spiral is computed on the first
// call and kept for the process; the span stays valid to its end.
std::span<const DotOffset> CircularOffsets(std::size_t count);

// The first `count` points ring by ring of |dx| + |dy|: (0, 0), (1, 0), (0, -1), (-1, 0),
// (0, 1), (1, 1), (2, 0), ...
std::vector<DotOffset> DiamondOffsets(std::size_t count);

// The first `count` points of the square spiral: (0, 0), (1, 0), (1, -1), (0, -1), (-1, -1),
// (-1, 0), (-1, 1), (0, 1), (1, 1), (2, 1), ...
std::vector<DotOffset> SquareOffsets(std::size_t count);
