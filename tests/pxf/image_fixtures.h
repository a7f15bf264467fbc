#pragma once
// Small image files for the image layer's tests, made with libtiff, libpng and libjpeg.
// Every pixel follows one drawing rule (sampleAt), so a test can tell the value any
// pixel of any fixture must read as.

#include <tiffio.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/pxf/pxf.h"

namespace pxf_test {

struct HandleCloser {
  void operator()(PxfImage* image) const { PXF_Close(image); }
};
using OpenImage = std::unique_ptr<PxfImage, HandleCloser>;

inline OpenImage openImage(const std::filesystem::path& path, std::string* whyNot = nullptr) {
  return OpenImage(PXF_Open(path.string(), "r", whyNot));
}

// Sample s of pixel (x, y) in a fixture of `bits` bits a sample. 16-bit samples vary in
// their low byte too, so that the reduction to 8 bits is tested by rounding.
std::uint16_t sampleAt(int x, int y, int s, int bits);

// The 8-bit value the layer must deliver for a stored 16-bit sample.
inline std::uint8_t rounded16(std::uint16_t value) { return static_cast<std::uint8_t>((value * 255u + 32767u) / 65535u); }

// The expected eight-bit value of sample s at (x, y) in an image of 8 and of 16 bits.
inline std::uint8_t eight(int x, int y, int s) { return static_cast<std::uint8_t>(sampleAt(x, y, s, 8)); }
inline std::uint8_t sixteen(int x, int y, int s) { return rounded16(sampleAt(x, y, s, 16)); }

struct TiffSpec {
  int width = 7;
  int height = 5;
  int samples = 3;
  int bits = 8;
  std::uint16_t photometric = PHOTOMETRIC_RGB;
  std::uint16_t compression = COMPRESSION_NONE;
  std::uint16_t planar = PLANARCONFIG_CONTIG;
  std::vector<std::uint16_t> extraSamples;  // types of the trailing extra samples
  int rowsPerStrip = 2;
  int tileWidth = 0;  // tiled when nonzero (multiples of 16)
  int tileHeight = 0;
  std::vector<std::uint16_t> colourMap;  // palette: 2^bits reds, then greens, then blues
  std::string inkNames;                  // names, each ended by a NUL
  int inkCount = 0;
  std::uint16_t inkSet = INKSET_CMYK;
  float xResolution = 0.0f;  // written when nonzero
  float yResolution = 0.0f;
  std::uint16_t resolutionUnit = RESUNIT_INCH;
  std::vector<std::uint8_t> icc;
  std::uint16_t orientation = ORIENTATION_TOPLEFT;  // written when not 1
};
// JPEG files are written at quality 100; YCbCr ones from RGB rows (libjpeg converts),
// without chroma subsampling.
void writeTiff(const std::filesystem::path& path, const TiffSpec& spec);

struct PngSpec {
  int width = 6;
  int height = 4;
  int colourType = 2;  // PNG_COLOR_TYPE_RGB
  int bitDepth = 8;
  std::vector<std::array<std::uint8_t, 3>> palette;
  std::vector<std::uint8_t> paletteAlpha;  // tRNS of a palette image
  std::vector<std::uint8_t> icc;
  std::uint32_t pixelsPerMetre = 0;  // pHYs when nonzero
  bool interlaced = false;
  int idatBytes = 0;  // when nonzero, the compressed data goes in IDAT chunks of this size
};
void writePng(const std::filesystem::path& path, const PngSpec& spec);

struct JpegSpec {
  int width = 32;
  int height = 24;
  int components = 3;  // 1 grey, 3 RGB, 4 CMYK (stored inverted, as Adobe's files are)
  std::vector<std::uint8_t> icc;
  int dotsPerInch = 0;  // JFIF density when nonzero
};
// Pixels are flat 8 x 8 blocks (blockColour), which JPEG at quality 100 keeps within a
// few levels.
void writeJpeg(const std::filesystem::path& path, const JpegSpec& spec);
std::uint8_t blockColour(int x, int y, int component);

// The head of an uncompressed 8-bit grey TIFF in strips of `rowsPerStrip` rows: the pixel
// data (width x height bytes, strip after strip) follows at the head's end; the caller
// adds it, or leaves part of it out.
std::vector<std::uint8_t> minimalGreyTiffHead(std::uint32_t width, std::uint32_t height, std::uint32_t rowsPerStrip);

// Gives the PNG file's header another size (and its checksum to match).
void patchPngSize(std::vector<std::uint8_t>& bytes, std::uint32_t width, std::uint32_t height);

// A fake ICC profile: only its bytes are compared.
std::vector<std::uint8_t> fakeIccProfile(std::size_t size);

std::vector<std::uint8_t> readBytes(const std::filesystem::path& path);
void writeBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);

}  // namespace pxf_test
