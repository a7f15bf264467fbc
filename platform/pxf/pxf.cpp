/*
 * Implements the handle-based image calls over one PxfImage for each handle. PXF_Open builds
 * either a reading handle (an ImageSource that has passed the printable-size check and has its
 * colourways attached) or a writing handle (a TiffWriter), and each later call first checks which
 * kind it holds. Row reads go through readLine: it checks the caller's buffer against the crop
 * width, decodes the file row under the crop box into the handle's one-row cache unless that row
 * is already there, then converts only the crop window's pixels. A failure stores its reason in
 * the handle's lastError and returns kPxfFailed. Writing needs PXF_SetImageType before
 * PXF_WriteInfo, then the rows, and PXF_Close finishes the file.
 */
#include "platform/pxf/pxf.h"

#include <algorithm>
#include <cassert>
#include <memory>

#include "platform/pxf/colourway_file.h"
#include "platform/pxf/image_source.h"
#include "platform/pxf/printable_size.h"
#include "platform/pxf/row_conversion.h"
#include "platform/pxf/tiff_writer.h"

using platform::pxf::ImageSource;
using platform::pxf::RowWindow;
using platform::pxf::TiffWriter;

// One open image: a decoder with its crop box and last decoded row, or a TIFF writer.
struct PxfImage {
  // The record PXF_GetInfo hands out; on a reading handle its width and height follow the crop
  // box, not the file.
  PxfImageInfo info;
  std::string lastError;

  std::unique_ptr<ImageSource> source;
  int fullWidth = 0;
  int fullHeight = 0;
  int cropX = 0;
  int cropY = 0;
  int cropWidth = 0;
  int cropHeight = 0;
  std::vector<std::uint8_t> rowSamples;  // one decoded row of the whole width
  int decodedRow = -1;                   // the file row in rowSamples, -1 for none

  std::unique_ptr<TiffWriter> writer;
  // Stays 0 until PXF_SetImageType accepts kPxfTypeRgba, and PXF_WriteInfo refuses while it is 0.
  int writeType = 0;
};

namespace {

// Returns kPxfFailed so that callers can record the reason and fail in one `return fail(...)`.
int fail(PxfImage& image, std::string text) {
  image.lastError = std::move(text);
  return kPxfFailed;
}

// For calls on a null handle or a handle of the wrong kind.
int failOn(PxfHandle handle, std::string text) { return handle ? fail(*handle, std::move(text)) : kPxfFailed; }

// PXF_Open gives a handle a source or a writer, never both, so these two tests tell the handle
// kinds apart.
bool isReader(PxfHandle handle) { return handle && handle->source; }
bool isWriter(PxfHandle handle) { return handle && handle->writer; }
constexpr const char* kNotReading = "the image is not open for reading";
constexpr const char* kNotWriting = "the image is not open for writing";

// Decodes row `row` of the crop box unless it is the row decoded last.
int decodeRow(PxfImage& image, int row) {
  // The row counts from the top of the crop box: with a crop height of 100, rows 0 to 99 are
  // accepted and row 100 is refused.
  if (row < 0 || row >= image.cropHeight)
    return fail(image, "row " + std::to_string(row) + " is outside the image's " + std::to_string(image.cropHeight) +
                           " rows");
  const int fileRow = image.cropY + row;
  // Reading the same row again, for example as RGBA and then as indexes, decodes it only once.
  if (fileRow == image.decodedRow) return 0;
  // The cache is marked empty before reading, so a failed readRow that left rowSamples partly
  // overwritten is not taken for a cached row by the next call.
  image.decodedRow = -1;
  if (platform::Status read = image.source->readRow(fileRow, image.rowSamples); !read) return fail(image, read.error());
  image.decodedRow = fileRow;
  return 0;
}

// The common path of the row reads on a reading handle: checks, decode, convert.
template <class Sample, class Convert>
int readLine(PxfImage& image, int row, std::span<Sample> buffer, std::size_t unitsPerPixel, Convert convert) {
  // The check runs before any decoding, so a short buffer costs no decode. A crop width of 100
  // read as RGBA needs at least 400 bytes.
  if (buffer.size() < static_cast<std::size_t>(image.cropWidth) * unitsPerPixel)
    return fail(image, "the row buffer holds fewer than " + std::to_string(image.cropWidth) + " pixels");
  if (int decoded = decodeRow(image, row); decoded != 0) return decoded;
  // rowSamples holds the whole file width, and the window picks the crop's columns from cropX on.
  convert(image.source->layout, image.rowSamples, RowWindow{image.cropX, image.cropWidth}, buffer);
  return 0;
}

}  // namespace

PxfHandle PXF_Open(std::string_view path, std::string_view mode, std::string* whyNot) {
  // The reason is stored only when the caller passed somewhere to put it.
  auto refuse = [whyNot](std::string text) -> PxfHandle {
    if (whyNot) *whyNot = std::move(text);
    return nullptr;
  };
  const std::string file(path);
  // Held in a unique_ptr so that each refusal below frees the half-built handle. The release at
  // the end hands ownership to the caller, and PXF_Close takes it back.
  auto image = std::make_unique<PxfImage>();
  if (mode == "r" || mode == "i") {
    platform::Result<std::unique_ptr<ImageSource>> source = platform::pxf::openImageSource(file);
    if (!source) return refuse(source.error());
    // Both the size check and the colourway attachment run while the source is still local, so a
    // failure in either refuses the open.
    if (platform::Status printable = platform::pxf::checkPrintableSize(file, (*source)->info); !printable)
      return refuse(printable.error());
    if (platform::Status colourways = platform::pxf::attachColourways(file, **source); !colourways)
      return refuse(colourways.error());
    image->source = std::move(source.value());
    image->info = image->source->info;
    // The crop box starts as the whole image.
    image->fullWidth = image->cropWidth = image->info.width;
    image->fullHeight = image->cropHeight = image->info.height;
    // Sized for the full width, so a later PXF_Crop needs no new buffer.
    image->rowSamples.resize(static_cast<std::size_t>(image->fullWidth) * image->source->layout.samplesPerPixel);
  } else if (mode == "w,tif") {
    platform::Result<std::unique_ptr<TiffWriter>> writer = TiffWriter::create(file);
    if (!writer) return refuse(writer.error());
    image->writer = std::move(writer.value());
    // The width and height stay 0 here; the caller sets them through PXF_GetInfo before
    // PXF_WriteInfo.
    image->info.formatName = std::string(platform::pxf::kTiffFormatName);
  } else {
    return refuse("unknown open mode \"" + std::string(mode) + "\"");
  }
  return image.release();
}

namespace platform::pxf {

std::string_view reasonWithoutPath(std::string_view whyNot, std::string_view path) {
  // At least one character must follow ": ". With path "a.tif", "a.tif: bad header" gives "bad
  // header", while "a.tif: " comes back unchanged.
  if (whyNot.size() > path.size() + 2 && whyNot.starts_with(path) && whyNot.substr(path.size(), 2) == ": ")
    whyNot.remove_prefix(path.size() + 2);
  return whyNot;
}

}  // namespace platform::pxf

int PXF_Close(PxfHandle handle) {
  // Taking ownership deletes the handle on every return, even when finishing fails.
  std::unique_ptr<PxfImage> image(handle);
  // A null handle and a reading handle have nothing to finish.
  if (!image || !image->writer) return 0;
  return image->writer->finish() ? 0 : kPxfFailed;
}

PxfImageInfo& PXF_GetInfo(PxfHandle handle) {
  assert(handle);
  return handle->info;
}

const std::string& PXF_LastError(PxfHandle handle) {
  // A static empty string, so that a null handle still yields a valid reference.
  static const std::string none;
  return handle ? handle->lastError : none;
}

int PXF_Crop(PxfHandle handle, int x, int y, int width, int height) {
  if (!isReader(handle)) return failOn(handle, kNotReading);
  PxfImage& image = *handle;
  // Only the width and height are tested, so any x and y with both sizes 0 reset the crop.
  if (width == 0 && height == 0) {
    image.cropX = image.cropY = 0;
    image.cropWidth = image.fullWidth;
    image.cropHeight = image.fullHeight;
  } else {
    if (width <= 0 || height <= 0) return fail(image, "the crop box is empty");
    // Working in long long keeps x + width from overflowing int. For example, x = -10 and width 50
    // on a 40-pixel-wide image give left 0 and right 40, a crop width of 40.
    const long long left = std::max<long long>(x, 0);
    const long long top = std::max<long long>(y, 0);
    const long long right = std::min<long long>(static_cast<long long>(x) + width, image.fullWidth);
    const long long bottom = std::min<long long>(static_cast<long long>(y) + height, image.fullHeight);
    // The box is tested before anything is assigned, so a refused box leaves the previous crop in
    // place.
    if (left >= right || top >= bottom) return fail(image, "the crop box lies outside the image");
    image.cropX = static_cast<int>(left);
    image.cropY = static_cast<int>(top);
    image.cropWidth = static_cast<int>(right - left);
    image.cropHeight = static_cast<int>(bottom - top);
  }
  // Callers that size their row buffers from PXF_GetInfo then get the crop's size.
  image.info.width = image.cropWidth;
  image.info.height = image.cropHeight;
  return 0;
}

int PXF_SetColorways(PxfHandle handle, int index) {
  if (!isReader(handle)) return failOn(handle, kNotReading);
  // An image without colourways reads the same rows whichever is asked for.
  const std::size_t colorways = handle->source->info.colorways.size();
  // The count comes from the source's own info, not the copy in handle->info that callers may
  // rewrite.
  if (index < 0 || (colorways > 0 && static_cast<std::size_t>(index) >= colorways))
    return fail(*handle, "the image has no colourway " + std::to_string(index));
  if (colorways > 0) platform::pxf::showColourway(*handle->source, static_cast<std::size_t>(index));
  return 0;
}

int PXF_ReadRGBALine(PxfHandle handle, int row, std::span<std::uint8_t> buffer) {
  if (!isReader(handle)) return failOn(handle, kNotReading);
  return readLine(*handle, row, buffer, 4, platform::pxf::convertToRgba);
}

int PXF_ReadRGBLine(PxfHandle handle, int row, std::span<std::uint8_t> buffer) {
  if (!isReader(handle)) return failOn(handle, kNotReading);
  return readLine(*handle, row, buffer, 3, platform::pxf::convertToRgb);
}

int PXF_ReadIndexLine(PxfHandle handle, int row, std::span<std::uint32_t> buffer) {
  if (!isReader(handle)) return failOn(handle, kNotReading);
  // Tested here because convertToIndices assumes the palette model.
  if (handle->source->layout.model != platform::pxf::SampleModel::Palette)
    return fail(*handle, "the image has no palette");
  return readLine(*handle, row, buffer, 1, platform::pxf::convertToIndices);
}

int PXF_ReadMultiChannel(PxfHandle handle, int row, std::span<std::uint8_t> buffer) {
  if (!isReader(handle)) return failOn(handle, kNotReading);
  // Each pixel takes inks + 2 bytes (alpha, ground level, then each ink), so 4 inks need 6 bytes a
  // pixel. The zero-ink test comes first because convertToChannels assumes at least one ink.
  const std::size_t inks = handle->source->layout.channelSamples.size();
  if (inks == 0) return fail(*handle, "the image has no ink channels");
  // The alpha, the ground and the inks.
  return readLine(*handle, row, buffer, inks + 2, platform::pxf::convertToChannels);
}

int PXF_SetImageType(PxfHandle handle, int imageType) {
  if (!isWriter(handle)) return failOn(handle, kNotWriting);
  // A refused type leaves writeType as it was.
  if (imageType != kPxfTypeRgba) return fail(*handle, "only RGBA TIFF files are written");
  handle->writeType = imageType;
  handle->info.imageType = imageType;
  return 0;
}

int PXF_WriteInfo(PxfHandle handle) {
  if (!isWriter(handle)) return failOn(handle, kNotWriting);
  if (handle->writeType != kPxfTypeRgba) return fail(*handle, "the image type is not set");
  // The header is written from handle->info, so the size must be set there before this call.
  if (platform::Status written = handle->writer->writeHeader(handle->info); !written)
    return fail(*handle, written.error());
  return 0;
}

int PXF_WriteRGBALine(PxfHandle handle, int row, std::span<const std::uint8_t> buffer) {
  if (!isWriter(handle)) return failOn(handle, kNotWriting);
  if (platform::Status written = handle->writer->writeRow(row, buffer); !written) return fail(*handle, written.error());
  return 0;
}

std::vector<PxfFormatInfo> PXF_FormatInfo() {
  std::vector<PxfFormatInfo> formats;
  // Copies each name and pattern into strings the result owns.
  for (const platform::pxf::FormatEntry& format : platform::pxf::kFormats)
    formats.push_back({std::string(format.name), std::string(format.patterns)});
  return formats;
}
