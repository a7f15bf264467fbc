#pragma once
// The image layer: design images (TIFF, PNG, JPEG, Photoshop) read row by row, and RGBA
// TIFF files written row by row. It stands where the system used an outside image
// library, with the same operation names. A design's colourways come from the colourway
// file beside it (colourway_file.h).
//
// Images are never read whole: a row is decoded when it is asked for; the layer keeps the
// last row decoded and at most one block of 64 MB: a strip or band of tiles of a TIFF
// file, a band of rows of a TIFF stored turned (its Orientation tag is applied: rows come
// as the picture is meant to be seen), or a whole interlaced PNG, whose rows exist only
// once every pass is decoded (a larger one is refused). TIFF rows can be read in any
// order. PNG and JPEG files, TIFF files that hold a whole compressed picture in one huge
// strip and turned TIFF pictures larger than one block decode from the top only: asking
// for a row above the last one read starts the decoder again, which is why their
// descriptions carry the cannot-seek flag. Once a PNG or JPEG row has failed, the rows
// from it down fail at once, with the same reason.
//
// A handle belongs to one thread at a time; different handles may be used on different
// threads at once. Integer results are 0 on success and kPxfFailed on failure;
// PXF_LastError tells why.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pxf/pxf_image_info.h"

struct PxfImage;
using PxfHandle = PxfImage*;

inline constexpr int kPxfFailed = -1;

// Largest width and height accepted from a file or a caller, and most samples a pixel.
inline constexpr int kPxfMaxDimension = 1'000'000;
inline constexpr int kPxfMaxChannels = 64;

// Opens `path`. Modes: "r" and "i" read (the workstation's "i" asks for the description
// first; both may read rows), with the colourways of the design's colourway file, when
// there is one, and colourway 0 selected; "w,tif" creates an RGBA TIFF to be written with
// PXF_SetImageType, PXF_WriteInfo and PXF_WriteRGBALine. Returns null when the file
// cannot be opened or is not an image this layer reads; `whyNot` then receives the
// reason. Close every handle with PXF_Close.
PxfHandle PXF_Open(std::string_view path, std::string_view mode, std::string* whyNot = nullptr);

namespace platform::pxf {

// PXF_Open's reason without the "<path>: " it begins with, for a message that names the
// file already; a reason that does not begin so comes back as it is.
std::string_view reasonWithoutPath(std::string_view whyNot, std::string_view path);

}  // namespace platform::pxf

// Closes the handle (null is ignored). For a handle opened with "w,tif": kPxfFailed when
// the file could not be completed (a failed write, or fewer rows written than its height).
int PXF_Close(PxfHandle handle);

// The description of the image: valid until PXF_Close. See pxf_image_info.h for what
// callers may change in it.
PxfImageInfo& PXF_GetInfo(PxfHandle handle);

// Why the last failed call on the handle failed (empty before any failure).
const std::string& PXF_LastError(PxfHandle handle);

// Restricts later reads to the box (x, y, width, height) in pixels of the whole image;
// the description's width and height become the box's. A box that reaches outside the
// image is cut to the image; one that holds no pixel of it is refused and leaves the
// crop as it was. (0, 0, 0, 0) means the whole image again.
int PXF_Crop(PxfHandle handle, int x, int y, int width, int height);

// Selects colourway `index` (0-based) for later reads: the RGB and RGBA rows show each
// channel in the colourway's colour. An image without colourways accepts any index >= 0
// and reads as it is.
int PXF_SetColorways(PxfHandle handle, int index);

// Row `row` (0 = top of the crop box) of the image, `width` pixels:
// - PXF_ReadRGBALine: 4 bytes a pixel, red, green, blue, alpha (255 without alpha);
// - PXF_ReadRGBLine: 3 bytes a pixel, red, green, blue;
// - PXF_ReadIndexLine: one palette index a pixel, indexed images only; every index is
//   below the description's entryCount (an index past the palette reads as 0);
// - PXF_ReadMultiChannel: images with ink channels only; channelCount + 1 bytes a pixel,
//   a leading byte (the pixel's alpha, 255 without alpha), then channel c of pixel x at
//   byte x * (channelCount + 1) + 1 + c. Channel 0 is the ground, at its top level in
//   every pixel; the file's inks are channels 1 to channelCount - 1.
// The buffer must hold the whole row. A row outside the box, a short buffer or a damaged
// file gives kPxfFailed.
int PXF_ReadRGBALine(PxfHandle handle, int row, std::span<std::uint8_t> buffer);
int PXF_ReadRGBLine(PxfHandle handle, int row, std::span<std::uint8_t> buffer);
int PXF_ReadIndexLine(PxfHandle handle, int row, std::span<std::uint32_t> buffer);
int PXF_ReadMultiChannel(PxfHandle handle, int row, std::span<std::uint8_t> buffer);

// Writing ("w,tif"): set the type (kPxfTypeRgba is the one written), set width and
// height (and optionally the resolution and ICC profile) in PXF_GetInfo, write the
// header with PXF_WriteInfo, then every row in order from 0 with PXF_WriteRGBALine
// (4 bytes a pixel, the fourth alpha).
int PXF_SetImageType(PxfHandle handle, int imageType);
int PXF_WriteInfo(PxfHandle handle);
int PXF_WriteRGBALine(PxfHandle handle, int row, std::span<const std::uint8_t> buffer);

// The formats this layer reads, for file dialogs: a name and the file patterns
// ("*.tif|*.tiff").
struct PxfFormatInfo {
  std::string name;
  std::string patterns;
};
std::vector<PxfFormatInfo> PXF_FormatInfo();
