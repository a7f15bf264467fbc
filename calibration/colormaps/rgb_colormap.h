#pragma once
// The RGB colour map of an indexed or multi-channel image: one RGB colour per entry (the
// palette's, a recoloured palette's, or a mix of the design channels' colours), separated
// into ink values; then design channels named like a spot ink, and colourway colours
// given as ink values, set their inks directly.
//
// KLT_CLASS_V600::CreateColormap_RGB and its version-640 override are this builder with
// the calibration's own separation; it is declared here so that the mixing can be
// driven with any separation.

#include <cstdint>
#include <functional>
#include <span>

#include "calibration/object/klt_v600.h"

namespace colormaps {

// The two forms of the builder differ in how they round (level tables of colourway
// colours, the weightless multiply, the multiply part of the opacity mix), and the
// version-640 form runs the transparent-ink rule after each separation.
enum class RgbVariant { kV600, kV640 };

// Separates one RGB triple (the tone table already applied) into a row of the
// calibration's channelCount ink values.
using RgbSeparator = std::function<void(int red, int green, int blue, std::span<std::uint8_t> row)>;

// The map of info.entryCount rows of calibration.channelCount bytes. It writes the entry
// colours into the image's palette (when it has one) and the device RGB of colours given
// as RGB values, Lab or ink values into bytes red, green, blue of the colourway's records.
// `mode` 2 sends each entry colour through `transform` (8-bit RGB to 8-bit RGB) first,
// unless the calibration's profile has device channels. No map, with the last-error text
// set, when the calibration or the description fails its checks or the memory cannot be
// had.
ColourMap BuildRgbColormap(KLT_CLASS_V600& calibration, PxfImageInfo& info, int colorway, ToneTable tone, int mode,
                           cmsHTRANSFORM transform, RgbVariant variant, const RgbSeparator& separate);

}  // namespace colormaps
