#include "platform/pxf/oriented_source.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

namespace platform::pxf {
namespace {

// Where pixel (x, y) of the picture as seen lies in the stored rows:
// - not transposed: stored column = flipX ? W - 1 - x : x, stored row = flipY ? H - 1 - y : y;
// - transposed: stored row = flipX ? H - 1 - x : x, stored column = flipY ? W - 1 - y : y;
// W and H being the stored width and height.
struct Placement {
  bool transposed = false;
  bool flipX = false;
  bool flipY = false;
};

Placement placementOf(int orientation) {
  return {orientation >= 5, orientation == 2 || orientation == 3 || orientation == 6 || orientation == 7,
          orientation == 3 || orientation == 4 || orientation == 7 || orientation == 8};
}

class OrientedSource final : public ImageSource {
 public:
  OrientedSource(std::unique_ptr<ImageSource> stored, Placement placement, int bandRows)
      : stored_(std::move(stored)), placement_(placement), bandRows_(bandRows) {
    storedWidth_ = stored_->info.width;
    storedHeight_ = stored_->info.height;
    pixelBytes_ = static_cast<std::size_t>(stored_->layout.samplesPerPixel);
    info = stored_->info;
    layout = stored_->layout;
    if (placement_.transposed) {
      std::swap(info.width, info.height);
      std::swap(info.xResolution, info.yResolution);
    }
    rowBytes_ = static_cast<std::size_t>(info.width) * pixelBytes_;
    info.cannotSeek = bandRows_ == 1 ? stored_->info.cannotSeek : bandRows_ < info.height;
    storedRow_.resize(static_cast<std::size_t>(storedWidth_) * pixelBytes_);
    band_.resize(static_cast<std::size_t>(bandRows_) * rowBytes_);
  }

  Status readRow(int row, std::span<std::uint8_t> samples) override {
    if (row < 0 || row >= info.height) return Error{"row " + std::to_string(row) + " is outside the image"};
    const int top = row / bandRows_ * bandRows_;
    if (top != bandTop_) {
      if (Status filled = fillBand(top); !filled) return filled;
    }
    std::memcpy(samples.data(), band_.data() + static_cast<std::size_t>(row - top) * rowBytes_, rowBytes_);
    return {};
  }

 private:
  const std::uint8_t* storedPixel(int column) const {
    return storedRow_.data() + static_cast<std::size_t>(column) * pixelBytes_;
  }
  std::uint8_t* bandPixel(int bandRow, int x) {
    return band_.data() + static_cast<std::size_t>(bandRow) * rowBytes_ + static_cast<std::size_t>(x) * pixelBytes_;
  }

  // Builds the rows top..top + count - 1 of the picture as seen, reading the stored rows
  // it needs from the top down, each once.
  Status fillBand(int top) {
    bandTop_ = -1;
    const int count = std::min(bandRows_, info.height - top);
    if (placement_.transposed) {
      // Every stored row gives one column of the band: stored columns become rows.
      for (int s = 0; s < storedHeight_; ++s) {
        if (Status read = stored_->readRow(s, storedRow_); !read) return read;
        const int x = placement_.flipX ? storedHeight_ - 1 - s : s;
        for (int r = 0; r < count; ++r) {
          const int y = top + r;
          std::memcpy(bandPixel(r, x), storedPixel(placement_.flipY ? storedWidth_ - 1 - y : y), pixelBytes_);
        }
      }
    } else {
      for (int i = 0; i < count; ++i) {
        // From the top of the file down, also when the band runs upwards in it.
        const int r = placement_.flipY ? count - 1 - i : i;
        const int y = top + r;
        if (Status read = stored_->readRow(placement_.flipY ? storedHeight_ - 1 - y : y, storedRow_); !read)
          return read;
        if (!placement_.flipX) {
          std::memcpy(bandPixel(r, 0), storedRow_.data(), rowBytes_);
          continue;
        }
        for (int x = 0; x < info.width; ++x) std::memcpy(bandPixel(r, x), storedPixel(storedWidth_ - 1 - x), pixelBytes_);
      }
    }
    bandTop_ = top;
    return {};
  }

  std::unique_ptr<ImageSource> stored_;
  Placement placement_;
  int storedWidth_ = 0;
  int storedHeight_ = 0;
  std::size_t pixelBytes_ = 0;
  std::size_t rowBytes_ = 0;  // one row as seen
  int bandRows_ = 1;
  int bandTop_ = -1;  // the first row the band holds, -1 for none
  std::vector<std::uint8_t> storedRow_;
  std::vector<std::uint8_t> band_;
};

}  // namespace

Result<std::unique_ptr<ImageSource>> orientSource(std::unique_ptr<ImageSource> stored, int orientation,
                                                  const std::string& name, std::size_t heldCap, int maxPasses) {
  if (orientation <= kOrientationTopLeft || orientation > kOrientationLeftBottom) return stored;
  const Placement placement = placementOf(orientation);
  const int height = placement.transposed ? stored->info.width : stored->info.height;
  const std::size_t rowBytes = static_cast<std::size_t>(placement.transposed ? stored->info.height : stored->info.width) *
                               static_cast<std::size_t>(stored->layout.samplesPerPixel);
  // Rows read straight from the stored ones need no band: mirrored rows, and rows from the
  // bottom of a picture whose rows are read in any order.
  if (!placement.transposed && (!placement.flipY || !stored->info.cannotSeek))
    return std::unique_ptr<ImageSource>(new OrientedSource(std::move(stored), placement, 1));

  const std::size_t bandRows = std::min<std::size_t>(heldCap / rowBytes, static_cast<std::size_t>(height));
  const std::size_t passes = bandRows == 0 ? 0 : (static_cast<std::size_t>(height) + bandRows - 1) / bandRows;
  if (bandRows == 0 || passes > static_cast<std::size_t>(maxPasses))
    return Error{name + ": orientation " + std::to_string(orientation) + " turns the picture while it is read, " +
                 "which is done for pictures of up to " + megabytesText(heldCap * static_cast<std::size_t>(maxPasses)) +
                 "; this one has " + megabytesText(rowBytes * static_cast<std::size_t>(height)) +
                 " (store it upright to print it)"};
  return std::unique_ptr<ImageSource>(new OrientedSource(std::move(stored), placement, static_cast<int>(bandRows)));
}

}  // namespace platform::pxf
