#pragma once
// The clip-masked copy of an image the print server prints: an RGBA TIFF of the
// whole picture in which the background is transparent ("Create mask": everything joined
// to the four corners that has nearly the corner's colour) and, for printers that lay
// white under the image, the opaque area eroded so the white does not show at its edges.
// The image object reads only the copy's alpha, as the object's mask, beside the picture
// it prints from its own file as it would unmasked.
//
// The wand and the erosion are the workstation's (foundation/masks), and the picture is
// masked in the layout's colourway, as the workstation shows it, so the mask the operator
// sees is the one printed. The picture is held whole in memory while it is masked:
// W x H x 4 bytes.

#include <cstdint>
#include <memory>
#include <string>

#include "foundation/masks/clip_mask.h"
#include "platform/result.h"
#include "printsrv/composer/image_source_table.h"
#include "printsrv/composer/image_temp_file.h"

namespace composer {

// Clip modes of an image line.
inline constexpr int kClipKeepAlpha = 1;    // the image's own alpha
inline constexpr int kClipCreateMask = 2;  // the background made transparent from the corners

// The whole picture as RGBA rows, allocated with a check.
class ClipMaskPicture {
 public:
  // Fails when the picture is empty or its memory cannot be had.
  static platform::Result<ClipMaskPicture> Allocate(int width, int height);

  MaskImage image() const { return MaskImage{pixels_.get(), width_, height_, rowBytes()}; }
  std::span<std::uint8_t> row(int y) const {
    return {pixels_.get() + static_cast<std::size_t>(y) * static_cast<std::size_t>(rowBytes()),
            static_cast<std::size_t>(rowBytes())};
  }
  int width() const { return width_; }
  int height() const { return height_; }

 private:
  std::ptrdiff_t rowBytes() const { return std::ptrdiff_t{width_} * 4; }

  std::unique_ptr<std::uint8_t[]> pixels_;
  int width_ = 0;
  int height_ = 0;
};

// Masks the picture in place: the wand from the corners in mode kClipCreateMask, then
// `erosion` (0 for none) when the mode is nonzero.
void MaskPicture(const ClipMaskPicture& picture, int clipMode, int erosion, ClipMaskWorkspace& work);

// Reads the whole of `source` as it shows (in the colourway it was opened in), masks it
// (erosion only where the printer lays white under the image: pass 0 otherwise) and writes
// the copy into a new file of `folder`. Fails with the reason when a row of the source
// cannot be read (`unreadableRow`, when given, then holds the row, else -1), the picture
// does not fit in memory or the copy cannot be written.
platform::Result<std::unique_ptr<ImageTempFile>> WriteClipMaskedCopy(SharedImage& source, int clipMode, int erosion,
                                                                     const std::string& folder,
                                                                     int* unreadableRow = nullptr);

}  // namespace composer
