#pragma once
// The byte tables an image object passes its values through: the tone curve the layout
// gives for R, G and B, and the level remap of design channels read from a remap file.

#include <array>
#include <cstdint>
#include <string_view>

#include "platform/result.h"

namespace composer {

using ByteTable = std::array<std::uint8_t, 256>;

// The tone curve of gamma (a gamma of 0 or below counts as 1), contrast (an S-curve
// around the middle, -10..10) and brightness (-10..10, 5 steps each).
ByteTable ImageToneTable(double gamma, int contrast, int brightness);

ByteTable IdentityTable();

// The level remap of a remap file: a first line that begins with "FLAT", then 1024
// bytes, of which entry i takes byte min(i x 1023 / 255 + 1, 1023). A missing file, one
// that cannot be opened, lacks the magic, has a first line longer than 1 MiB or holds fewer
// bytes is refused with the queue text that names the file ("Remap <file> not found",
// "Remap <file>: <reason>"). The flag says whether a file was read: an image without a
// remap file keeps the identity.
struct LevelRemap {
  ByteTable table = IdentityTable();
  bool read = false;
};
platform::Result<LevelRemap> ReadLevelRemap(std::string_view path);

}  // namespace composer
