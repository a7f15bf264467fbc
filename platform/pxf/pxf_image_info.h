#pragma once
// The description of an image that the image layer hands to its callers: size, colour
// type, resolution, palette, spot channels, colourways and the embedded ICC profile.
//
// One record serves every caller: the workstation's import and previews, the print
// server's image objects and the calibration's colour-map builders. It is an in-memory
// record (it never reaches a disk), so counts are the sizes of its vectors. Callers may
// change it: the print server's pre-rip replaces the palette and the channels' entry
// levels, the colour-map builders rewrite palette and colourway colours, and a caller
// that writes a TIFF sets the size here before PXF_WriteInfo. The layer itself never
// trusts it for reading: rows are read with the geometry it found in the file.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// Colour types (`imageType`). Callers treat 3 as indexed, 6 and 7 as multi-channel, 8 as
// RGBA with a meaningful alpha, 9 as packed Lab, and anything else as RGB.
inline constexpr int kPxfTypeGrey = 1;
inline constexpr int kPxfTypeRgb = 2;
inline constexpr int kPxfTypeIndexed = 3;
// Process-ink images (CMYK) that also read as RGB: their ink channels feed a calibration
// in channel mode, every other reader takes their RGB rows.
inline constexpr int kPxfTypeInks = 6;
inline constexpr int kPxfTypeMultiChannel = 7;
inline constexpr int kPxfTypeRgba = 8;
// L, a, b packed into one 32-bit index value. No reader of this layer produces it yet.
inline constexpr int kPxfTypePackedLab = 9;

// `repeatKind` value that says the repeat size fields are present.
inline constexpr int kPxfRepeatPresent = 2;

// One palette entry: alpha (255 unless the file gives one), then the colour.
struct PxfPaletteEntry {
  std::uint8_t alpha = 255;
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
};

// One spot (design) channel. A channel's level in a pixel or an entry runs from 0 to
// levelCount - 1; opacity and tint give the channel's opacity and amount at each level.
struct PxfChannel {
  std::uint16_t levelCount = 256;
  std::uint8_t red = 0;  // display colour
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  // Compared with ink names. A name that begins with "@" ("@white", "@glossy") marks a
  // special layer.
  std::string name;
  std::array<std::uint8_t, 256> opacity{};
  std::array<std::uint8_t, 256> tint{};
  std::int8_t weight = 0;  // signed percent, -100..100
  // The channel's level in each palette entry (entryCount bytes; 0 = absent), or empty
  // when the image has no entries.
  std::vector<std::uint8_t> entryLevels;

  bool isSpecialLayer() const { return !name.empty() && name.front() == '@'; }
};

// Kinds of a colourway colour.
inline constexpr std::uint8_t kColorKindRgb = 0;       // the display colour
inline constexpr std::uint8_t kColorKindOwnRgb = 1;    // ownRgb
inline constexpr std::uint8_t kColorKindLab = 2;       // lab
inline constexpr std::uint8_t kColorKindNone = 3;
inline constexpr std::uint8_t kColorKindSpectrum = 4;  // spectra
inline constexpr std::uint8_t kColorKindInks = 5;      // inks

struct ColorwayColor {
  std::uint8_t red = 0;  // display colour
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  std::uint8_t kind = kColorKindRgb;
  std::string name;  // spot name, at most 31 bytes; empty when none
  std::array<std::uint8_t, 3> ownRgb{};
  std::array<float, 3> lab{};                   // L, a, b
  std::vector<std::array<float, 16>> spectra;   // measured spectra, 16 bands each
  std::array<std::uint8_t, 12> inks{};          // one amount per calibration channel
};

// One colourway of a design: one colour per colour group, per channel or per entry.
struct PxfColorway {
  std::string name;
  std::vector<ColorwayColor> colors;
};

// Palette entries that move together when a colourway recolours the design.
struct PxfColorGroup {
  std::uint8_t red = 0;  // reference colour
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  std::vector<std::int32_t> members;  // palette indexes
};

struct PxfImageInfo {
  std::string formatName;  // "Photoshop Image" for layered files
  int imageType = 0;       // kPxfType...
  int width = 0;           // pixels; the crop box once one is set
  int height = 0;
  int repeatWidth = 0;  // pixels, valid when repeatKind is kPxfRepeatPresent
  int repeatHeight = 0;
  int repeatStepX = 0;  // brick and drop offsets, pixels
  int repeatStepY = 0;
  int repeatKind = 0;
  double xResolution = 0.0;  // pixels per millimetre, 0 = none
  double yResolution = 0.0;
  // Number of entries (distinct colours) that the pixels index; the palette holds that
  // many entries or none.
  int entryCount = 0;
  std::vector<PxfPaletteEntry> palette;
  std::vector<PxfChannel> channels;
  std::vector<PxfColorway> colorways;
  std::vector<PxfColorGroup> groups;
  std::uint8_t blendMode = 0;   // 0 multiply, 1 opacity mix
  std::uint8_t colorCount = 0;  // nonzero: the number of colours to show, over entryCount
  std::vector<std::uint8_t> iccProfile;  // empty when the file embeds none
  // Rows can only be read in order: a row above the last one read costs a new decode
  // from the top of the file, so callers that jump about copy the image first.
  bool cannotSeek = false;
};
