#pragma once
// Inside the image layer: one decoder per file format behind one interface. A decoder
// delivers whole rows of the file as 8-bit samples, interleaved, in the file's own
// sample order; the shared row conversion (row_conversion.h) turns them into the rows
// that callers ask for.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pxf/pxf_image_info.h"
#include "platform/result.h"
#include "platform/unique_fd.h"

namespace platform::pxf {

// How the colour of a decoded pixel is formed.
enum class SampleModel {
  Grey,         // sample 0 is the grey level
  Rgb,          // samples 0, 1, 2 are red, green, blue
  Palette,      // sample 0 is a palette index
  Subtractive,  // the ink channels laid one over the other on white (CMYK and the like)
};

struct SampleLayout {
  SampleModel model = SampleModel::Rgb;
  int samplesPerPixel = 3;
  int alphaSample = -1;        // index of the alpha sample, -1 when none
  bool premultiplied = false;  // colour samples are already multiplied by alpha
  // The sample of each ink channel of the file, in file order: the image's channels 1 to
  // N (channel 0, the ground, is no sample of the file). Empty for images without ink
  // channels (plain grey, RGB, palette).
  std::vector<int> channelSamples;
  // Display colour of each ink channel (the colourway's, once one is shown), and of the
  // ground they lie on: the fabric's white unless a colourway gives it a colour.
  std::vector<std::array<std::uint8_t, 3>> channelColours;
  std::array<std::uint8_t, 3> groundColour{255, 255, 255};
  // Palette of the palette model, always 256 entries (black past the file's palette),
  // and the number of entries the file gave.
  std::vector<PxfPaletteEntry> palette;
  int paletteSize = 0;
};

class ImageSource {
 public:
  virtual ~ImageSource() = default;

  // Decodes row `row` (0 <= row < height) into `samples`, which holds
  // width x samplesPerPixel bytes.
  virtual Status readRow(int row, std::span<std::uint8_t> samples) = 0;

  // What the file says, filled by the decoder when it opens.
  PxfImageInfo info;
  SampleLayout layout;
};

// Largest block of decoded samples a decoder holds at once: a TIFF strip or band of
// tiles, a band of turned rows, a whole interlaced PNG. Larger ones are read another way
// or refused.
inline constexpr std::size_t kHeldBlockCap = std::size_t{64} << 20;

// `bytes` rounded up to whole megabytes, as "12 MB", for the texts that refuse a picture
// too large to hold.
std::string megabytesText(std::size_t bytes);

// The first row a forward-only decoder failed on, and why. Decoding from the top again
// would only fail there again, and a damaged tall image would cost time growing with the
// square of its height, so that row and every row below it fail at once.
class FailedRows {
 public:
  bool covers(int row) const { return first_ >= 0 && row >= first_; }
  Error error() const { return Error{reason_}; }
  void remember(int row, const Error& error) {
    first_ = row;
    reason_ = error.text;
  }

 private:
  int first_ = -1;  // -1 while no row has failed
  std::string reason_;
};

// Decoders. Each checks every size it reads against the limits of pxf.h before it
// allocates, and reports a damaged file as an error, never by printing or exiting.
Result<std::unique_ptr<ImageSource>> openTiffSource(const std::string& path);
Result<std::unique_ptr<ImageSource>> openPngSource(const std::string& path);
Result<std::unique_ptr<ImageSource>> openJpegSource(const std::string& path);
Result<std::unique_ptr<ImageSource>> openPsdSource(const std::string& path);

// Opens `path` with the decoder that its first bytes call for.
Result<std::unique_ptr<ImageSource>> openImageSource(const std::string& path);

// Image paths come from dialogs, drops, layouts and the hot folder: every decoder opens its
// file here, which opens only a regular file (a FIFO or a device named as an image would
// block the open or the first read for ever) and refuses one with "<path>: not a regular
// file" (or "<path>: <system reason>").
Result<UniqueFd> openImageFile(const std::string& path);
// The same as a stdio stream for the libraries that read through one; the caller closes it.
Result<std::FILE*> openImageStream(const std::string& path);

// Format names and file patterns, one row per format.
struct FormatEntry {
  std::string_view name;
  std::string_view patterns;
};
inline constexpr std::array<FormatEntry, 4> kFormats{{
    {"TIFF Image", "*.tif|*.tiff"},
    {"PNG Image", "*.png"},
    {"JPEG Image", "*.jpg|*.jpeg"},
    {"Photoshop Image", "*.psd"},
}};
inline constexpr std::string_view kTiffFormatName = kFormats[0].name;
inline constexpr std::string_view kPngFormatName = kFormats[1].name;
inline constexpr std::string_view kJpegFormatName = kFormats[2].name;
inline constexpr std::string_view kPsdFormatName = kFormats[3].name;

// --- Description helpers shared by the decoders --------------------------------------

// A 16-bit sample reduced to 8 bits, rounded.
inline std::uint8_t reduce16(std::uint16_t value) {
  return static_cast<std::uint8_t>((std::uint32_t{value} * 255u + 32767u) / 65535u);
}

// A channel record for an ink channel of the file: 256 levels whose opacity and tint
// equal the level, the display colour of a known ink name (grey for others).
PxfChannel makeInkChannel(std::string name);

// Stores the resolution given in pixels per `unitMm` millimetres (0 or a bad value for a
// direction that the file leaves out). When only one direction is given it serves both,
// so callers never divide by a missing resolution.
void setResolution(PxfImageInfo& info, double x, double y, double unitMm);

// The channel that stands for the ground (the fabric) under a design's inks: channel 0 of
// every image with ink channels, white, never a sample of the file.
PxfChannel makeGroundChannel();

// Describes the file's ink channels `inks` as the image's channels 1 to N, after the
// ground, and the layout's ink samples: every sample from `firstInkSample` on except
// `alphaSample`, in order (one for each of `inks`).
void assignInkChannels(PxfImageInfo& info, SampleLayout& layout, std::vector<PxfChannel> inks, int firstInkSample);

}  // namespace platform::pxf
