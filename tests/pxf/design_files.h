#pragma once
// Design files as design studios hand them over, made by the tests: Photoshop files of
// any colour mode with named spot channels and their display colours, and separated TIFF
// files with named inks.

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace pxf_test {

// Display information of an extra channel: a colour structure (space, four components)
// and its kind (0 mask, 2 spot colour).
struct PsdDisplay {
  std::uint16_t space = 0;  // 0 RGB, 1 HSB, 2 CMYK, 7 Lab, 8 grey
  std::array<std::uint16_t, 4> components{};
  std::uint8_t kind = 2;
};

struct PsdSpec {
  std::uint16_t mode = 3;  // 0 bitmap, 1 grey, 2 indexed, 3 RGB, 4 CMYK, 7 multichannel, 8 duotone
  int depth = 8;           // 1 (bitmap: a sample of 1 is a set bit), 8 or 16
  int width = 5;
  int height = 3;
  // One plane a channel of the file, width x height samples as stored (ink channels hold
  // 0 for full ink, as Photoshop stores them).
  std::vector<std::vector<std::uint16_t>> planes;
  bool packBits = true;
  std::vector<std::string> channelNames;  // names of the extra channels
  bool unicodeNames = true;               // else Pascal names
  std::vector<PsdDisplay> display;        // display information of the extra channels
  int layerCount = 0;                     // negative: the first extra channel is the transparency
  std::vector<std::uint8_t> palette;      // indexed: 768 bytes
};

std::vector<std::uint8_t> psdBytes(const PsdSpec& spec);

// An 8-bit separated TIFF of inks named `inks`: plane c holds ink amount c of every pixel,
// width x height samples.
void writeInkTiff(const std::filesystem::path& path, int width, int height, const std::vector<std::string>& inks,
                  const std::vector<std::vector<std::uint8_t>>& planes);
// The same TIFF stored a strip a row, the strip of `cutRow` a byte short, as a transfer
// that lost bytes leaves it: an uncompressed strip shorter than its row, for which the
// file is refused when it opens. `cutRow` is 2 or later: libtiff takes uncompressed first
// two strips of different sizes for a wrong count and reads them whole.
void writeInkTiffWithCutStrip(const std::filesystem::path& path, int width, int height,
                              const std::vector<std::string>& inks,
                              const std::vector<std::vector<std::uint8_t>>& planes, int cutRow);

}  // namespace pxf_test
