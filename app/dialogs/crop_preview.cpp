#include "app/dialogs/crop_preview.h"

#include <algorithm>
#include <memory>

#include "platform/pxf/pxf.h"

namespace {

struct ImageCloser {
  void operator()(PxfImage* image) const { PXF_Close(image); }
};
using ImageHandle = std::unique_ptr<PxfImage, ImageCloser>;

}  // namespace

CropPreviewLoader::CropPreviewLoader(std::string path, int colorway, const PreviewPlacement& placement,
                                     std::function<void()> finished)
    : path_(std::move(path)), colorway_(colorway), placement_(placement), notify_(std::move(finished)) {
  worker_ = std::thread([this] { Run(); });
}

CropPreviewLoader::~CropPreviewLoader() {
  stop_.store(true, std::memory_order_relaxed);
  if (worker_.joinable()) worker_.join();
}

void CropPreviewLoader::Run() {
  const bool complete = Read();
  // Set last: once the flag is seen, the bitmap is whole and no longer written.
  if (complete) loaded_.store(true, std::memory_order_release);
  finished_.store(true, std::memory_order_release);
  if (notify_ && !stop_.load(std::memory_order_relaxed)) notify_();
}

bool CropPreviewLoader::Read() {
  ImageHandle image(PXF_Open(path_, "i"));
  if (!image) return false;
  const PxfImageInfo& info = PXF_GetInfo(image.get());
  if (info.width <= 0 || info.height <= 0) return false;
  if (colorway_ >= 0 && PXF_SetColorways(image.get(), colorway_) != 0) return false;

  const int width = placement_.windowWidth;
  pixels_.assign(static_cast<std::size_t>(width) * placement_.windowHeight * kBytesPerPixel, kBackground);
  std::vector<std::uint8_t> row(static_cast<std::size_t>(info.width) * 4);
  // Nearest neighbour: shown row r and column c take image row and column int(r x scale)
  // and int(c x scale), kept inside the image against the rounding of the scale.
  for (int r = 0; r < placement_.shownHeight; ++r) {
    if (stop_.load(std::memory_order_relaxed)) return false;
    const int imageRow = std::min(static_cast<int>(r * placement_.scale), info.height - 1);
    if (PXF_ReadRGBALine(image.get(), imageRow, row) != 0) return false;
    std::uint8_t* out =
        pixels_.data() +
        (static_cast<std::size_t>(placement_.shownY + r) * width + placement_.shownX) * kBytesPerPixel;
    for (int c = 0; c < placement_.shownWidth; ++c, out += kBytesPerPixel) {
      const int imageColumn = std::min(static_cast<int>(c * placement_.scale), info.width - 1);
      const std::uint8_t* pixel = row.data() + static_cast<std::size_t>(imageColumn) * 4;
      out[0] = pixel[2];
      out[1] = pixel[1];
      out[2] = pixel[0];
    }
  }
  return true;
}
