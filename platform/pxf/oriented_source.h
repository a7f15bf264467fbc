#pragma once
// Rows as the picture is meant to be seen, from a decoder that delivers them as stored.
//
// TIFF files may store a picture mirrored, upside down or turned (the Orientation tag,
// values 1 to 8); callers of the image layer always get row 0 at the top of the picture
// as it is meant to be seen, and for orientations 5 to 8 the width and height swap.
//
// Memory stays bounded as everywhere in the layer. Rows that are only mirrored (2) are
// read one at a time; so are rows from the bottom (3, 4) when the stored rows can be read
// in any order.
// Otherwise a band of turned rows of at most `heldCap` bytes is built from one pass over
// the stored rows from the top: rows from the bottom of a picture that decodes only
// forwards, and the stored columns that become the rows of a turned picture (5 to 8).
// A picture that needs more than `maxPasses` bands is refused. When one band does not
// hold the whole picture, a row above the band costs a new pass, so the description then
// carries the cannot-seek flag.

#include <cstddef>
#include <memory>
#include <string>

#include "platform/pxf/image_source.h"

namespace platform::pxf {

// The values of the TIFF Orientation tag.
inline constexpr int kOrientationTopLeft = 1;  // as stored
inline constexpr int kOrientationLeftBottom = 8;

// Most passes over the stored rows that building turned bands may take.
inline constexpr int kMaxOrientationPasses = 8;

// `stored` unchanged for orientation 1 (and for values outside 1..8, which readers take
// as 1); otherwise a source that delivers the rows turned. `name` names the file in the
// refusal text.
Result<std::unique_ptr<ImageSource>> orientSource(std::unique_ptr<ImageSource> stored, int orientation,
                                                  const std::string& name, std::size_t heldCap = kHeldBlockCap,
                                                  int maxPasses = kMaxOrientationPasses);

}  // namespace platform::pxf
