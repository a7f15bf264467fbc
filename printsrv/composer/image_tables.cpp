#include "printsrv/composer/image_tables.h"

#include <algorithm>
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
  LevelRemap remap;
  platform::Result<platform::RegularFileStream> file = platform::RegularFileStream::open(std::string(path));
  if (!file) {
    LogPrintf("Level remap %s not read: %s\r\n", std::string(path).c_str(), file.error().c_str());
    return remap;
  }
  std::istream& in = file->stream();
  // The head is read within the bound of every line the print server reads: a file without
  // a line end would otherwise be read whole into memory.
  platform::TextLineReader lines(in);
  std::string head;
  if (!lines.next(head) && lines.tooLong()) {
    LogPrintf("Level remap %.*s not read: its first line is longer than 1 MiB\r\n", static_cast<int>(path.size()),
              path.data());
    return platform::Error{FillQueueText(kImageUnreadableText, {platform::fileNameOf(path), kLayoutLineTooLongText})};
  }
  if (head.compare(0, kRemapMagic.size(), kRemapMagic) != 0) {
    LogPrintf("Level remap %.*s not read: no such file or not a remap file\r\n", static_cast<int>(path.size()),
              path.data());
    return remap;
  }
  std::string bytes(kRemapBytes, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(kRemapBytes));
  if (in.gcount() != static_cast<std::streamsize>(kRemapBytes)) {
    LogPrintf("Level remap %.*s not read: it is short\r\n", static_cast<int>(path.size()), path.data());
    return remap;
  }
  for (std::size_t i = 0; i < remap.table.size(); ++i) {
    const std::size_t at = std::min<std::size_t>(i * (kRemapBytes - 1) / 255 + 1, kRemapBytes - 1);
    remap.table[i] = static_cast<std::uint8_t>(bytes[at]);
  }
  remap.read = true;
  return remap;
}

}  // namespace composer
