/*
 * Turns an image read through a caller's row reader into a scratch file. A half turn reverses each
 * row's pixels and writes the row at its mirrored position. A quarter turn fills bands of output
 * rows sized to the band buffer. Each band rereads every source row through TurnQuarterBand and is
 * then written at its offset, so the source is read once per band. Progress texts go to the report
 * callback before the half turn and before each band.
 */
#include "printsrv/composer/image_rotation.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "printsrv/composer/composer_queue_texts.h"

namespace composer {
namespace {

using platform::Error;
using platform::Status;

// One band of a quarter turn: output rows `first` to `first + count - 1`. Turned by 90
// degrees, source pixel (row o, column x) lands at output row x, column H - 1 - o; by 270
// degrees at output row W - 1 - x, column o.
Status TurnQuarterBand(const ImageRowReader& read, const RotationRequest& request, int first, int count,
                       std::span<std::uint8_t> band, std::span<std::uint8_t> row) {
  const auto pixel = static_cast<std::size_t>(request.pixelBytes);
  const auto outputRowBytes = static_cast<std::size_t>(request.height) * pixel;
  // Each source row fills one output column of every row in the band; e.g. with W 4 and H 3,
  // source row 0, column 2 lands at output row 2, column 2 when turned by 90, and at row 1, column
  // 0 when turned by 270.
  for (int o = 0; o < request.height; ++o) {
    if (Status status = read(o, row); !status) return status;
    const std::size_t outputColumn = static_cast<std::size_t>(request.angle == 90 ? request.height - 1 - o : o);
    for (int k = 0; k < count; ++k) {
      const int outputRow = first + k;
      const int x = request.angle == 90 ? outputRow : request.width - 1 - outputRow;
      // Output row k of the band starts at k x outputRowBytes within the band.
      std::memcpy(band.data() + static_cast<std::size_t>(k) * outputRowBytes + outputColumn * pixel,
                  row.data() + static_cast<std::size_t>(x) * pixel, pixel);
    }
  }
  return {};
}

}  // namespace

platform::Result<std::unique_ptr<ImageTempFile>> RotateImage(const ImageRowReader& read,
                                                             const RotationRequest& request,
                                                             const std::string& folder,
                                                             const RotationReport& report) {
  if (request.angle != 90 && request.angle != 180 && request.angle != 270) {
    return Error{"cannot turn by " + std::to_string(request.angle) + " degrees"};
  }
  // Non-positive sizes are refused before any buffer is sized from them.
  if (request.width <= 0 || request.height <= 0 || request.pixelBytes <= 0) return Error{"empty image"};
  const auto pixel = static_cast<std::size_t>(request.pixelBytes);
  const auto sourceRowBytes = static_cast<std::size_t>(request.width) * pixel;
  const auto outputRowBytes = static_cast<std::size_t>(request.height) * pixel;
  // A quarter turn's output row is a source column; the band buffer must hold one.
  if (request.angle != 180 && outputRowBytes > request.bandBytes) {
    return Error{"a column of " + std::to_string(outputRowBytes) + " bytes does not fit the band buffer"};
  }

  platform::Result<std::unique_ptr<ImageTempFile>> file = ImageTempFile::Create(folder);
  // A failed create returns its error unchanged.
  if (!file) return file;
  ImageTempFile& output = **file;
  report(FillQueueText(kRotatingText, {request.fileName}));
  std::vector<std::uint8_t> row(sourceRowBytes);

  if (request.angle == 180) {
    report(FillQueueText(kRotatingHalfTurnText, {request.fileName}));
    for (int e = 0; e < request.height; ++e) {
      if (Status status = read(e, row); !status) return Error{status.error()};
      // Swaps pixels from both ends inward; with width 5 the pairs (0,4) and (1,3) swap and pixel
      // 2 stays.
      for (int left = 0, right = request.width - 1; left < right; ++left, --right) {
        std::swap_ranges(row.begin() + static_cast<std::ptrdiff_t>(left * pixel),
                         row.begin() + static_cast<std::ptrdiff_t>((left + 1) * pixel),
                         row.begin() + static_cast<std::ptrdiff_t>(right * pixel));
      }
      // Source row e goes to row H - 1 - e, which together with the reversed pixels makes the half
      // turn.
      const auto at = static_cast<std::uint64_t>(request.height - 1 - e) * sourceRowBytes;
      if (Status status = output.WriteAt(at, row); !status) return Error{status.error()};
    }
    return file;
  }

  // The turned image has W rows of H pixels.
  const int rowsPerBand = static_cast<int>(std::min<std::size_t>(request.bandBytes / outputRowBytes,
                                                                  static_cast<std::size_t>(request.width)));
  // The column check above keeps rowsPerBand at least 1; e.g. H 10000 at 4 bytes gives 40000-byte
  // rows and 3355 rows a band in 128 MiB, so a width of 8000 needs 3 bands.
  const int bands = (request.width + rowsPerBand - 1) / rowsPerBand;
  std::vector<std::uint8_t> band(static_cast<std::size_t>(rowsPerBand) * outputRowBytes);
  for (int b = 0; b < bands; ++b) {
    report(FillQueueText(kRotatingBandText, {std::to_string(request.angle), request.fileName, std::to_string(b + 1),
                                             std::to_string(bands)}));
    const int first = b * rowsPerBand;
    const int count = std::min(rowsPerBand, request.width - first);
    // Only the band's filled rows are written, so the shorter last band writes no rows left over
    // from the previous one.
    const std::span<std::uint8_t> filled(band.data(), static_cast<std::size_t>(count) * outputRowBytes);
    if (Status status = TurnQuarterBand(read, request, first, count, filled, row); !status) {
      return Error{status.error()};
    }
    if (Status status = output.WriteAt(static_cast<std::uint64_t>(first) * outputRowBytes, filled); !status) {
      return Error{status.error()};
    }
  }
  return file;
}

}  // namespace composer
