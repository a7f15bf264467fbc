#pragma once
// Threshold lookup in a pattern. The tile repeats endlessly in both directions; the lookup
// may turn it by the pattern's lookupAngle, and a noise pattern draws a fresh random
// threshold at every call. Callers print a dot where the image value exceeds the
// threshold.
//
// Each prepared pattern keeps its own random sequence, copied from the pattern's: the
// thresholds do not depend on what other patterns, or another composer preparing the same
// pattern, drew before. Value() runs once per printed pixel and allocates nothing.

#include <cstdint>

#include "foundation/random/portable_random.h"
#include "printsrv/patterns/pattern_record.h"

class PreparedPattern {
 public:
  // How thresholds are taken from the tile (T[row][column], s the pattern's scale):
  enum class Lookup {
    kRandom,      // noise: the low 8 bits of the next random number; the tile is not used
    kStraight,    // 255 − T[(s·y) mod h][(s·x) mod w]
    kTransposed,  // 255 − T[(s·x) mod h][(s·y) mod w]
    kTurned,      // the tile turned by lookupAngle, with random rounding of the position
  };

  // Prepares the lookup of `pattern`, which must outlive this object. A pattern without a
  // lookup turn restarts the sequence (seed 1); a turned one continues the pattern's.
  explicit PreparedPattern(const PatternRecord& pattern);

  Lookup lookup() const { return lookup_; }

  // The threshold 0..255 at tile position x (along the line) and y (down the lines), both
  // at least 0.
  int Value(int x, int y);

 private:
  int turned(int x, int y);

  const PatternRecord* pattern_;
  Lookup lookup_;
  RandomGenerator random_;
  double cosine_ = 1;
  double sine_ = 0;
  // The terms of the last y of the turned lookup, computed once per line.
  bool haveRow_ = false;
  int lastY_ = 0;
  double rowU_ = 0;
  double rowV_ = 0;
};

// The names the image and separation objects use.
inline PreparedPattern PreparePattern(const PatternRecord& pattern) { return PreparedPattern(pattern); }
inline int PatternValue(PreparedPattern& prepared, int x, int y) { return prepared.Value(x, y); }
