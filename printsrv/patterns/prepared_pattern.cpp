/*
 * Looks up a pattern's threshold at a page position, inverted as 255 minus the tile value. The
 * constructor picks one lookup from the pattern's kind and lookup angle, and Value dispatches on
 * it. The object keeps a pointer to the record, which must outlive it, and its own copy of the
 * random generator, advanced by random and turned lookups.
 */
#include "printsrv/patterns/prepared_pattern.h"

#include <cmath>
#include <numbers>

namespace {

// Keeps the turned positions positive for every position a page reaches.
constexpr double kTurnedOrigin = 2000000;
constexpr double kLargestRandom = 2147483647;

PreparedPattern::Lookup chooseLookup(const PatternRecord& pattern) {
  // Noise is tested first, so a noise tile is drawn at random even when it carries a lookup angle.
  if (pattern.kind == kNoise) return PreparedPattern::Lookup::kRandom;
  if (pattern.lookupAngle != 0) return PreparedPattern::Lookup::kTurned;
  if (pattern.kind == kLatticeDots) return PreparedPattern::Lookup::kStraight;
  // Other unturned tiles index rows by x and columns by y.
  return PreparedPattern::Lookup::kTransposed;
}

int wrap(std::int64_t value, int modulus) {
  const auto rest = static_cast<int>(value % modulus);
  return rest < 0 ? rest + modulus : rest;
}

}  // namespace

PreparedPattern::PreparedPattern(const PatternRecord& pattern)
    : pattern_(&pattern), lookup_(chooseLookup(pattern)), random_(pattern.random) {
  if (pattern.lookupAngle != 0) {
    const double radians = pattern.lookupAngle * std::numbers::pi / 180;
    cosine_ = std::cos(radians);
    sine_ = std::sin(radians);
  } else {
    // Without a turn the copy restarts from seed 1; a turned pattern keeps the record's position
    // in its sequence.
    random_.seed(1);
  }
}

int PreparedPattern::Value(int x, int y) {
  const PatternRecord& p = *pattern_;
  const std::int64_t s = p.scale;
  switch (lookup_) {
    case Lookup::kRandom: return random_.next() & 0xFF;
    case Lookup::kStraight: return 255 - p.at(wrap(s * y, p.height), wrap(s * x, p.width));
    case Lookup::kTransposed: return 255 - p.at(wrap(s * x, p.height), wrap(s * y, p.width));
    case Lookup::kTurned: return turned(x, y);
  }
  return 0;
}

// The position turned by the lookup angle, each coordinate rounded up with a probability
// equal to its fraction, so that the turned tile shows no moiré of its own.
int PreparedPattern::turned(int x, int y) {
  // The row terms are recomputed only when y changes, so a row scanned left to right reuses them.
  if (!haveRow_ || y != lastY_) {
    rowU_ = y * cosine_ + kTurnedOrigin;
    rowV_ = y * sine_ - kTurnedOrigin;
    lastY_ = y;
    haveRow_ = true;
  }
  const double s = pattern_->scale;
  const double u = s * (x * sine_ + rowU_);
  const double v = s * (x * cosine_ - rowV_);

  auto roundRandomly = [this](double value) {
    const double whole = std::trunc(value);
    auto result = static_cast<std::int64_t>(whole);
    // A fraction of 0.25 rounds up when the draw falls below a quarter of kLargestRandom; the
    // column is rounded before the row, one draw each.
    if ((value - whole) * kLargestRandom > random_.next()) ++result;
    return result;
  };
  const std::int64_t column = roundRandomly(u);
  const std::int64_t row = roundRandomly(v);
  return 255 - pattern_->at(wrap(row, pattern_->height), wrap(column, pattern_->width));
}
