/*
 * Answers a pixel's threshold from a named pattern. Load finds and reads the file, logging the
 * details of a failure and returning its queue text; the constructor keeps the record, prepares
 * the lookup over it and turns the device resolution into tile steps, by which Threshold scales a
 * segment-relative column and row.
 */
#include "printsrv/composer/image_pattern.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>

#include "foundation/log/debug_log.h"
#include "printsrv/composer/composer_queue_texts.h"
#include "printsrv/patterns/pattern_file.h"
#include "printsrv/patterns/pattern_folders.h"

namespace composer {
namespace {

constexpr double kMillimetresPerInch = 25.4;

// A tile position; positions past the int range (a kilometre-wide repeat at a coarse
// step) stay at its end rather than wrap to negative ones.
int tilePosition(int pixel, double step) {
  // Truncates, so with a step of 0.5 the pixels 6 and 7 both give tile position 3.
  return static_cast<int>(std::min(std::trunc(pixel * step), static_cast<double>(INT_MAX)));
}

}  // namespace

platform::Result<std::unique_ptr<ImagePattern>> ImagePattern::Load(std::string_view name, double xDpi, double yDpi) {
  const std::string shown(name);
  platform::Result<std::string> path = FindPatternFile(name);
  if (!path) {
    LogPrintf("Pattern: %s\r\n", path.error().c_str());
    return platform::Error{FillQueueText(kPatternNotFoundText, {shown})};
  }
  platform::Result<PatternRecord> record = ReadPatternFile(*path);
  if (!record) {
    LogPrintf("Pattern %s: %s\r\n", path->c_str(), record.error().c_str());
    return platform::Error{FillQueueText(kPatternUnreadableText, {record.error()})};
  }
  return std::make_unique<ImagePattern>(std::move(record).value(), xDpi, yDpi);
}

// prepared_ is built from record_ after the move, which needs record_ declared before it; e.g.
// resolutionX 20 at 508 dpi (20 device pixels a millimetre) gives stepX_ 1.0.
ImagePattern::ImagePattern(PatternRecord record, double xDpi, double yDpi)
    : record_(std::move(record)),
      prepared_(record_),
      stepX_(record_.resolutionX / (xDpi / kMillimetresPerInch)),
      stepY_(record_.resolutionY / (yDpi / kMillimetresPerInch)) {}

int ImagePattern::Threshold(int column, int row) {
  return prepared_.Value(tilePosition(column, stepX_), tilePosition(row, stepY_));
}

}  // namespace composer
