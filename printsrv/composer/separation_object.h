#pragma once
// A separation: how a job printed with a separation calibration (an engraving
// calibration, one channel) prints each image of its layout. The object prints one
// separation of its image as dots, 255 in the first byte of a pixel for a dot and 0 for
// none, every other byte of the line 0:
//   - a palette image: a dot wherever the pixel's colour index is the separation's index;
//   - a multi-channel image: a dot where the separation's design channel exceeds the
//     pattern's threshold;
//   - any other image: a dot where its darkness (255 minus its grey) exceeds the
//     threshold.
// Values are mapped onto the pattern's levels first (separation_levels.h); the pattern
// is laid from each repeat's corner (image_pattern.h). A preview shows the dots black on
// white.
//
// The image is placed, repeated, cropped and turned as an image object places it, except
// that its repeat starts at its top-left corner also in a layout measured from the
// bottom-left corner (BOTTOM_LEFT_ORIGIN moves only ordinary images' repeats); it has
// no tone curve, colour table, colour management or mask, and its file keeps its name
// after the job.

#include "printsrv/composer/image_object.h"

class D_LayoutObj_SEP final : public D_LayoutObj_IMAGE {
 public:
  using D_LayoutObj_IMAGE::D_LayoutObj_IMAGE;

  // Opens the image and, unless it is a palette image, the pattern the request names;
  // `request.selectedLayer` is the separation's colour index or design channel (from 0).
  // Fails with the image object's texts ("%s not found", "Rotation of %s failed: ", ...),
  // those of ImagePattern::Load, "%s: a separation needs a pattern" when none is named,
  // "Pattern %s has a single level" and "%s has no channel %d" for a design channel the
  // image does not have.
  platform::Status Load(const ImageRequest& request, const ImagePageSettings& page) {
    return LoadSeparation(request, page);
  }
};
