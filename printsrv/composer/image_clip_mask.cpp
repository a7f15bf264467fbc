/*
 * Builds the clip-masked copy of an image. The whole source is read as RGBA rows into one checked
 * allocation, masked in place, and written as an RGBA TIFF into a new temporary file. Each step
 * returns at its first failure with the reason given by the allocator or the image layer. PxfOwner
 * closes the output handle on early returns, and the success path closes it explicitly so that a
 * failed close is reported too.
 */
#include "printsrv/composer/image_clip_mask.h"

#include <limits>
#include <new>

#include "platform/pxf/pxf.h"

namespace composer {
namespace {

using platform::Error;
using platform::Status;

// Closes an image layer handle on every path.
struct PxfCloser {
  void operator()(PxfImage* handle) const { PXF_Close(handle); }
};
using PxfOwner = std::unique_ptr<PxfImage, PxfCloser>;

}  // namespace

platform::Result<ClipMaskPicture> ClipMaskPicture::Allocate(int width, int height) {
  if (width <= 0 || height <= 0) return Error{"the picture is empty"};
  const auto pixels = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
  // Caps the pixel count at a quarter of the largest ptrdiff_t, so that the byte count (pixels *
  // 4) and every row offset fit.
  if (pixels > static_cast<std::uint64_t>(std::numeric_limits<std::ptrdiff_t>::max()) / 4) {
    return Error{"the picture is too large"};
  }
  const std::uint64_t bytes = pixels * 4;
  ClipMaskPicture picture;
  // The nothrow form turns a failed allocation into a null pointer, which is checked below instead
  // of being thrown as an exception.
  picture.pixels_.reset(new (std::nothrow) std::uint8_t[static_cast<std::size_t>(bytes)]);
  if (!picture.pixels_) {
    return Error{"no memory for " + std::to_string(width) + " x " + std::to_string(height) + " pixels"};
  }
  picture.width_ = width;
  picture.height_ = height;
  return picture;
}

void MaskPicture(const ClipMaskPicture& picture, int clipMode, int erosion, ClipMaskWorkspace& work) {
  if (clipMode == kClipCreateMask) ClearBackgroundAtCorners(picture.image(), work);
  // Erosion runs in any nonzero clip mode; an erosion of zero or less skips it.
  if (clipMode != 0 && erosion > 0) ErodeMask(picture.image(), erosion, work);
}

platform::Result<std::unique_ptr<ImageTempFile>> WriteClipMaskedCopy(SharedImage& source, int clipMode, int erosion,
                                                                     const std::string& folder, int* unreadableRow) {
  // Starts at -1, so any failure other than an unreadable row reports -1.
  if (unreadableRow) *unreadableRow = -1;
  const PxfImageInfo& info = source.info();
  platform::Result<ClipMaskPicture> picture = ClipMaskPicture::Allocate(info.width, info.height);
  if (!picture) return Error{picture.error()};
  std::string whyNot;
  for (int y = 0; y < picture->height(); ++y) {
    if (source.ReadRow(SharedImage::RowForm::kRgba, y, picture->row(y), {}, whyNot) != 0) {
      if (unreadableRow) *unreadableRow = y;
      return Error{whyNot};
    }
  }
  ClipMaskWorkspace work;
  MaskPicture(*picture, clipMode, erosion, work);

  platform::Result<std::unique_ptr<ImageTempFile>> file = ImageTempFile::Create(folder);
  if (!file) return file;
  PxfOwner copy(PXF_Open((*file)->path(), "w,tif", &whyNot));
  if (!copy) return Error{whyNot};
  PXF_SetImageType(copy.get(), kPxfTypeRgba);
  PxfImageInfo& written = PXF_GetInfo(copy.get());
  written.width = picture->width();
  written.height = picture->height();
  written.xResolution = info.xResolution;
  written.yResolution = info.yResolution;
  written.iccProfile = info.iccProfile;
  if (PXF_WriteInfo(copy.get()) != 0) return Error{PXF_LastError(copy.get())};
  for (int y = 0; y < picture->height(); ++y) {
    if (PXF_WriteRGBALine(copy.get(), y, picture->row(y)) != 0) return Error{PXF_LastError(copy.get())};
  }
  // release() hands the handle to this explicit close, so the close's own result decides success;
  // on failure the temporary file is not returned.
  if (PXF_Close(copy.release()) != 0) return Error{"the masked copy could not be completed"};
  return file;
}

}  // namespace composer
