#include "printsrv/composer/image_tables.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <string>

#include "foundation/log/debug_log.h"
#include "platform/paths.h"
#include "platform/regular_file.h"
#include "platform/text_lines.h"
#include "printsrv/composer/composer_queue_texts.h"

namespace composer {
namespace {

std::uint8_t clampToByte(double value) {
  if (!(value > 0)) return 0;  // also NaN
  return value >= 255 ? 255 : static_cast<std::uint8_t>(value);
}

constexpr std::string_view kRemapMagic = "FLAT";
constexpr std::size_t kRemapBytes = 1024;

}  // namespace

ByteTable IdentityTable() {
  ByteTable table{};
  for (std::size_t i = 0; i < table.size(); ++i) table[i] = static_cast<std::uint8_t>(i);
  return table;
}

ByteTable ImageToneTable(double gamma, int contrast, int brightness) {
  // A gamma of 0 would make the exponent infinite; the layout writer writes 1 for none.
  if (!(gamma > 0) || !std::isfinite(gamma)) gamma = 1;
  const double v = 1 + 0.1 * contrast;
  ByteTable table{};
  for (int i = 0; i < 256; ++i) {
    const double t =
        i < 128 ? std::trunc(std::pow(i / 128.0, v) * 128) : 255 - std::trunc(std::pow((255 - i) / 128.0, v) * 128);
    const double shaped = std::pow(std::clamp(t, 0.0, 255.0) / 255, 1 / gamma) * 255 + 5.0 * brightness;
    table[static_cast<std::size_t>(i)] = clampToByte(std::trunc(shaped));
  }
  return table;
}

platform::Result<LevelRemap> ReadLevelRemap(std::string_view path) {
  const std::string shown(path);
  const std::string file(platform::fileNameOf(path));
  // A design printed through no remap, or part of one, would waste the fabric: every file
  // that is not a whole remap file fails the image with the reason.
  const auto refuse = [&](std::string_view reason) {
    LogPrintf("Level remap %s not read: %.*s\r\n", shown.c_str(), static_cast<int>(reason.size()), reason.data());
    return platform::Error{FillQueueText(kRemapUnreadableText, {file, reason})};
  };
  int openError = 0;
  platform::Result<platform::RegularFileStream> opened = platform::RegularFileStream::open(shown, &openError);
  if (!opened) {
    if (openError != ENOENT && openError != ENOTDIR) return refuse(opened.error());
    LogPrintf("Level remap %s not read: %s\r\n", shown.c_str(), opened.error().c_str());
    return platform::Error{FillQueueText(kRemapNotFoundText, {file})};
  }
  std::istream& in = opened->stream();
  // The head is read within the bound of every line the print server reads: a file without
  // a line end would otherwise be read whole into memory.
  platform::TextLineReader lines(in);
  std::string head;
  if (!lines.next(head) && lines.tooLong()) return refuse(kRemapHeadTooLongReason);
  if (!head.starts_with(kRemapMagic)) return refuse(kRemapNotFlatReason);
  std::string bytes(kRemapBytes, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(kRemapBytes));
  if (in.gcount() != static_cast<std::streamsize>(kRemapBytes)) return refuse(kRemapShortReason);
  LevelRemap remap;
  for (std::size_t i = 0; i < remap.table.size(); ++i) {
    const std::size_t at = std::min<std::size_t>(i * (kRemapBytes - 1) / 255 + 1, kRemapBytes - 1);
    remap.table[i] = static_cast<std::uint8_t>(bytes[at]);
  }
  remap.read = true;
  return remap;
}

}  // namespace composer
