#pragma once
// The pattern a patterned image or a separation prints through: the pattern file the
// layout names, found in the pattern folders, read and prepared once for its object, and
// the threshold of each pixel the object composes.
//
// The pattern starts afresh with every segment of a line, the run of columns that one
// repeat shows: the segment's k-th pixel on row r of its repeat takes the threshold at
// tile position (k x stepX, r x stepY), where the steps are tile pixels per device pixel
// and per device line. A segment that begins inside a repeat (a brick-shifted row of
// repeats, a line that starts part-way into one) thus starts the pattern at its own first
// column, not at the repeat's left edge.
//
// Each object keeps its own prepared pattern (and random sequence), so what it prints
// never depends on what other objects or another composer drew before.

#include <memory>
#include <string_view>

#include "platform/result.h"
#include "printsrv/patterns/pattern_record.h"
#include "printsrv/patterns/prepared_pattern.h"

namespace composer {

class ImagePattern {
 public:
  // Finds and reads the pattern file `name` and prepares it for an object composed at
  // xDpi x yDpi. The error is the job's status text: "Pattern <name> not found", or
  // "Pattern " and the reason the file was refused; the folders searched go to the
  // debug log.
  static platform::Result<std::unique_ptr<ImagePattern>> Load(std::string_view name, double xDpi, double yDpi);

  ImagePattern(PatternRecord record, double xDpi, double yDpi);
  // The prepared lookup refers to the record held here.
  ImagePattern(const ImagePattern&) = delete;
  ImagePattern& operator=(const ImagePattern&) = delete;

  const PatternRecord& record() const { return record_; }

  // The threshold (0..255) of the pixel `column` pixels into its segment, on `row` of its
  // repeat; a dot prints where the pixel's value exceeds it. Allocates nothing.
  int Threshold(int column, int row);

 private:
  PatternRecord record_;
  PreparedPattern prepared_;
  double stepX_;  // tile pixels per device pixel
  double stepY_;  // tile pixels per device line
};

}  // namespace composer
