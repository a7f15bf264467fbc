#pragma once
// The images the objects of the process have open, shared between objects that show the
// same file: two objects of one file and colourway without a crop box read through one
// handle, which stays open while any of them uses it. A job's composer and a preview composer run at
// the same time and may share a handle, so every row read through a shared image takes
// its own lock; nothing else is locked.
//
// The table holds at most kMaxOpenImages images; a further one is refused.

#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>

#include "platform/pxf/pxf.h"

namespace composer {

inline constexpr int kMaxOpenImages = 200;
// Why OpenSharedImage refuses an image when the table is full.
inline constexpr std::string_view kTableFullReason = "too many images are open";

// One open image. Its description is only read (objects that change it for their colour
// maps change a copy); rows are read only through ReadRow.
class SharedImage {
 public:
  SharedImage(std::string path, int colourway, bool cropped, PxfHandle handle)
      : path_(std::move(path)), colourway_(colourway), cropped_(cropped), handle_(handle) {}
  ~SharedImage();
  SharedImage(const SharedImage&) = delete;
  SharedImage& operator=(const SharedImage&) = delete;

  const std::string& path() const { return path_; }
  const PxfImageInfo& info() const { return PXF_GetInfo(handle_); }
  // Whether an object of `path` in `colourway` without a crop box may read through this.
  bool Shareable(const std::string& path, int colourway) const {
    return !cropped_ && path == path_ && colourway == colourway_ && !info().cannotSeek;
  }

  // Reads `row` under the image's lock, in the form of the read mode: 0 when read,
  // kPxfFailed with `whyNot` set otherwise.
  enum class RowForm { kRgb, kRgba, kIndex, kChannels };
  int ReadRow(RowForm form, int row, std::span<std::uint8_t> bytes, std::span<std::uint32_t> indices,
              std::string& whyNot);

 private:
  std::string path_;
  int colourway_;
  bool cropped_;
  PxfHandle handle_;
  std::mutex mutex_;
};

// Opens `path` for reading within the crop box and in the colourway (0-based; one the
// image does not have reads the image's own colours), or shares the image already open
// for them when there is no crop box and that image can seek. Null when the table is
// full (`whyNot` is then kTableFullReason) or the image layer cannot open the file
// (`whyNot` then says why).
std::shared_ptr<SharedImage> OpenSharedImage(const std::string& path, int colourway, int cropX, int cropY,
                                             int cropWidth, int cropHeight, std::string* whyNot);

// The images open now (for tests).
int OpenSharedImageCount();

}  // namespace composer
