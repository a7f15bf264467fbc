#include "printsrv/composer/image_source_table.h"

#include <algorithm>
#include <vector>

#include "foundation/log/debug_log.h"

namespace composer {
namespace {

// The table's entries hold weak references: an image closes when its last object
// releases it, and its entry is then free again.
struct OpenImageTable {
  std::mutex mutex;
  std::vector<std::weak_ptr<SharedImage>> entries;
};

OpenImageTable& table() {
  static OpenImageTable instance;
  return instance;
}

}  // namespace

SharedImage::~SharedImage() { PXF_Close(handle_); }

int SharedImage::ReadRow(RowForm form, int row, std::span<std::uint8_t> bytes, std::span<std::uint32_t> indices,
                         std::string& whyNot) {
  std::lock_guard lock(mutex_);
  int read = kPxfFailed;
  switch (form) {
    case RowForm::kRgb:
      read = PXF_ReadRGBLine(handle_, row, bytes);
      break;
    case RowForm::kRgba:
      read = PXF_ReadRGBALine(handle_, row, bytes);
      break;
    case RowForm::kIndex:
      read = PXF_ReadIndexLine(handle_, row, indices);
      break;
    case RowForm::kChannels:
      read = PXF_ReadMultiChannel(handle_, row, bytes);
      break;
  }
  if (read != 0) whyNot = PXF_LastError(handle_);
  return read;
}

std::shared_ptr<SharedImage> OpenSharedImage(const std::string& path, int colourway, int cropX, int cropY,
                                             int cropWidth, int cropHeight, std::string* whyNot) {
  OpenImageTable& images = table();
  std::lock_guard lock(images.mutex);
  std::erase_if(images.entries, [](const std::weak_ptr<SharedImage>& entry) { return entry.expired(); });
  // Only a whole image is shared: a crop box changes the rows the handle reads. An image
  // that cannot seek is not shared either, since two readers would restart its decoder
  // for each other.
  const bool cropped = cropWidth != 0 || cropHeight != 0;
  if (!cropped) {
    for (const std::weak_ptr<SharedImage>& entry : images.entries) {
      std::shared_ptr<SharedImage> image = entry.lock();
      if (image && image->Shareable(path, colourway)) return image;
    }
  }
  if (images.entries.size() >= static_cast<std::size_t>(kMaxOpenImages)) {
    if (whyNot) *whyNot = kTableFullReason;
    return nullptr;
  }
  PxfHandle handle = PXF_Open(path, "r", whyNot);
  if (!handle) return nullptr;
  auto image = std::make_shared<SharedImage>(path, colourway, cropped, handle);
  // A crop box that holds no pixel of the image is refused by the image layer, which then
  // reads the whole image.
  PXF_Crop(handle, cropX, cropY, cropWidth, cropHeight);
  const int colourways = static_cast<int>(image->info().colorways.size());
  if (colourway >= 0 && colourway < colourways) PXF_SetColorways(handle, colourway);
  LogPrintf(" Shared_PXF_Open (mode=%s;res=%d)\r\n", "r", 300);
  images.entries.push_back(image);
  return image;
}

int OpenSharedImageCount() {
  OpenImageTable& images = table();
  std::lock_guard lock(images.mutex);
  return static_cast<int>(std::count_if(images.entries.begin(), images.entries.end(),
                                        [](const std::weak_ptr<SharedImage>& entry) { return !entry.expired(); }));
}

}  // namespace composer
