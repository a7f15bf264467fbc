#include "tests/drivers/heron_driver/rtl_stream_decoder.h"

#include <charconv>
#include <optional>
#include <string_view>

namespace heron_test {
namespace {

constexpr std::uint8_t kEsc = 27;

class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  bool atEnd() const { return at_ >= bytes_.size(); }
  bool take(std::string_view text) {
    if (bytes_.size() - at_ < text.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i)
      if (bytes_[at_ + i] != static_cast<std::uint8_t>(text[i])) return false;
    at_ += text.size();
    return true;
  }
  std::optional<std::string> line() {
    std::string text;
    while (at_ < bytes_.size() && bytes_[at_] != '\n') text += static_cast<char>(bytes_[at_++]);
    if (at_ >= bytes_.size()) return std::nullopt;
    ++at_;
    return text;
  }
  int peek() const { return atEnd() ? -1 : bytes_[at_]; }
  int next() { return atEnd() ? -1 : bytes_[at_++]; }
  std::optional<long> number() {
    const std::size_t start = at_;
    if (peek() == '-') ++at_;
    while (!atEnd() && bytes_[at_] >= '0' && bytes_[at_] <= '9') ++at_;
    long value = 0;
    const char* first = reinterpret_cast<const char*>(bytes_.data()) + start;
    const char* last = reinterpret_cast<const char*>(bytes_.data()) + at_;
    if (first == last || std::from_chars(first, last, value).ptr != last) return std::nullopt;
    return value;
  }
  std::optional<std::span<const std::uint8_t>> bytes(std::size_t count) {
    if (bytes_.size() - at_ < count) return std::nullopt;
    const std::span<const std::uint8_t> part = bytes_.subspan(at_, count);
    at_ += count;
    return part;
  }
  std::size_t offset() const { return at_; }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t at_ = 0;
};

platform::Error At(const Reader& in, const std::string& what) {
  return platform::Error{what + " at byte " + std::to_string(in.offset())};
}

}  // namespace

int DecodedStream::bitsPerPixel() const {
  const auto found = set.find("BITSPERPIXEL");
  return found != set.end() && found->second == "2" ? 2 : 1;
}

std::size_t DecodedStream::rowLength() const {
  return (static_cast<std::size_t>(width) * static_cast<std::size_t>(bitsPerPixel()) + 7) / 8;
}

platform::Result<std::vector<std::uint8_t>> UnpackBits(std::span<const std::uint8_t> packed, std::size_t rowLength) {
  std::vector<std::uint8_t> row;
  row.reserve(rowLength);
  std::size_t at = 0;
  while (at < packed.size()) {
    const auto header = static_cast<std::int8_t>(packed[at++]);
    if (header >= 0) {
      const std::size_t count = static_cast<std::size_t>(header) + 1;
      if (packed.size() - at < count || row.size() + count > rowLength)
        return platform::Error{"literal run past the plane or the row"};
      row.insert(row.end(), packed.begin() + static_cast<std::ptrdiff_t>(at),
                 packed.begin() + static_cast<std::ptrdiff_t>(at + count));
      at += count;
    } else if (header != -128) {
      const std::size_t count = static_cast<std::size_t>(1 - header);
      if (at >= packed.size() || row.size() + count > rowLength)
        return platform::Error{"repeat run past the plane or the row"};
      row.insert(row.end(), count, packed[at++]);
    }
  }
  if (row.size() != rowLength)
    return platform::Error{"plane of " + std::to_string(row.size()) + " bytes, row of " + std::to_string(rowLength)};
  return row;
}

std::vector<int> PixelLevels(std::span<const std::uint8_t> row, int width, int bitsPerPixel) {
  std::vector<int> levels;
  const int perByte = 8 / bitsPerPixel;
  for (int x = 0; x < width; ++x) {
    const std::uint8_t byte = row[static_cast<std::size_t>(x / perByte)];
    const int shift = 8 - bitsPerPixel * (x % perByte + 1);
    levels.push_back((byte >> shift) & ((1 << bitsPerPixel) - 1));
  }
  return levels;
}

platform::Result<DecodedStream> DecodeStream(std::span<const std::uint8_t> bytes) {
  Reader in(bytes);
  DecodedStream stream;
  if (!in.take("\x1b" "E" "\x1b" "%-12345X")) return At(in, "no reset and universal exit");
  for (;;) {
    std::optional<std::string> line = in.line();
    if (!line) return At(in, "the header does not enter RTL");
    if (!line->starts_with("@PJL")) return At(in, "not a PJL line: " + *line);
    if (*line == "@PJL ENTER LANGUAGE=RTL") break;
    stream.pjlLines.push_back(*line);
    if (line->starts_with("@PJL SET ")) {
      const std::string setting = line->substr(9);
      const std::size_t equals = setting.find('=');
      if (equals != std::string::npos) stream.set[setting.substr(0, equals)] = setting.substr(equals + 1);
    }
  }

  DecodedLine current;
  bool rasterStarted = false;
  while (!in.atEnd()) {
    if (in.next() != kEsc) return At(in, "expected ESC");
    if (in.take("E")) {
      stream.end = PageEnd::kReset;
      continue;
    }
    if (in.take("%0BPU0,0;!PG0;")) {
      stream.end = PageEnd::kMoveBack;
      continue;
    }
    if (in.next() != '*') return At(in, "unknown escape");
    const int group = in.next();
    if (group == 'r' && in.take("C")) {
      if (!current.planes.empty()) return At(in, "raster ended inside a line");
      stream.rasterEnded = true;
      continue;
    }
    const std::optional<long> value = in.number();
    const int command = in.next();
    if (!value) return At(in, "command without a number");
    if (group == 'r' && command == 'S') stream.width = static_cast<int>(*value);
    else if (group == 'b' && command == 'M') stream.compression = static_cast<int>(*value);
    else if (group == 'r' && command == 'U') stream.planes = static_cast<int>(-*value);
    else if (group == 'r' && command == 'A') rasterStarted = true;
    else if (group == 'b' && (command == 'V' || command == 'W')) {
      if (!rasterStarted || stream.rasterEnded) return At(in, "data outside raster graphics");
      if (*value == 0 && command == 'W' && current.planes.empty()) {
        stream.lines.push_back({true, {}});
        continue;
      }
      std::optional<std::span<const std::uint8_t>> data = in.bytes(static_cast<std::size_t>(*value));
      if (!data) return At(in, "plane data past the end");
      std::vector<std::uint8_t> row;
      if (!data->empty()) {
        if (stream.compression == 2) {
          platform::Result<std::vector<std::uint8_t>> unpacked = UnpackBits(*data, stream.rowLength());
          if (!unpacked) return At(in, unpacked.error());
          row = std::move(*unpacked);
        } else {
          if (data->size() != stream.rowLength()) return At(in, "raw plane of another length than the row");
          row.assign(data->begin(), data->end());
        }
      }
      current.planes.push_back(std::move(row));
      if (command == 'W') {
        if (static_cast<int>(current.planes.size()) != stream.planes) return At(in, "line of another plane count");
        stream.lines.push_back(std::move(current));
        current = {};
      }
    } else {
      return At(in, std::string("unknown command ") + static_cast<char>(group) + static_cast<char>(command));
    }
  }
  return stream;
}

}  // namespace heron_test
