#include "platform/pxf/png_chunks.h"

#include <sys/stat.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <span>

#include "platform/byte_order.h"
#include "platform/pxf/image_reasons.h"
#include "platform/regular_file.h"

namespace platform::pxf {
namespace {

constexpr std::array<std::uint8_t, 8> kSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr std::uint64_t kChunkFrame = 12;  // length, type and check sum
constexpr std::size_t kHeaderBytes = 13;
constexpr std::size_t kReadPiece = std::size_t{64} << 10;

// Reads exactly into.size() bytes at `offset`; false at the file's end or on an error.
bool readAt(int fd, std::uint64_t offset, std::span<std::uint8_t> into) {
  const Result<std::size_t> read = platform::ReadAt(fd, offset, into);
  return read && *read == into.size();
}

struct Chunk {
  std::uint64_t at = 0;  // where its length is
  std::uint32_t length = 0;
  std::array<std::uint8_t, 4> type{};
  bool is(const char* name) const { return std::memcmp(type.data(), name, 4) == 0; }
  std::uint64_t dataAt() const { return at + 8; }
};

// Calls `visit` with each chunk after the signature in turn, up to and with the end
// chunk, while it returns true. False when a chunk's head cannot be read or the chunk
// runs past the end of the file (`fileSize` bytes).
template <typename Visit>
bool walkChunks(int fd, std::uint64_t fileSize, Visit visit) {
  std::array<std::uint8_t, 8> head{};
  for (std::uint64_t at = kSignature.size();;) {
    if (fileSize < at || fileSize - at < kChunkFrame || !readAt(fd, at, head)) return false;
    Chunk chunk{at, loadBE<std::uint32_t>(head, 0), {}};
    std::memcpy(chunk.type.data(), head.data() + 4, 4);
    if (chunk.length > fileSize - at - kChunkFrame) return false;
    if (!visit(chunk) || chunk.is("IEND")) return true;
    at += kChunkFrame + chunk.length;
  }
}

std::optional<std::uint64_t> sizeOf(int fd) {
  struct stat status {};
  if (::fstat(fd, &status) != 0) return std::nullopt;
  return static_cast<std::uint64_t>(status.st_size);
}

// Whether the check sum of `chunk` holds, its data read in `piece`-sized parts.
bool checkSumHolds(int fd, const Chunk& chunk, std::vector<std::uint8_t>& piece) {
  uLong sum = crc32(0, chunk.type.data(), 4);
  for (std::uint32_t done = 0; done < chunk.length;) {
    const auto bytes = static_cast<std::uint32_t>(std::min<std::size_t>(piece.size(), chunk.length - done));
    if (!readAt(fd, chunk.dataAt() + done, std::span(piece).first(bytes))) return false;
    sum = crc32(sum, piece.data(), bytes);
    done += bytes;
  }
  std::array<std::uint8_t, 4> stored{};
  return readAt(fd, chunk.dataAt() + chunk.length, stored) && loadBE<std::uint32_t>(stored, 0) == sum;
}

// The bytes of a row, and of a pixel as the filters count them (at least one).
struct RowShape {
  std::size_t bytes = 0;
  std::size_t pixelBytes = 1;
};

std::optional<RowShape> rowShape(std::span<const std::uint8_t, kHeaderBytes> header) {
  const std::uint64_t width = loadBE<std::uint32_t>(header, 0);
  const int depth = header[8];
  int samples = 0;
  switch (header[9]) {
    case 0:  // grey
    case 3:  // palette
      samples = 1;
      break;
    case 2:
      samples = 3;
      break;
    case 4:
      samples = 2;
      break;
    case 6:
      samples = 4;
      break;
    default:
      return std::nullopt;
  }
  if (depth < 1 || depth > 16 || width == 0) return std::nullopt;
  return RowShape{static_cast<std::size_t>((width * samples * depth + 7) / 8),
                  std::max<std::size_t>(1, static_cast<std::size_t>(samples * depth / 8))};
}

int paeth(int left, int up, int upLeft) {
  const int guess = left + up - upLeft;
  const int toLeft = std::abs(guess - left), toUp = std::abs(guess - up), toUpLeft = std::abs(guess - upLeft);
  if (toLeft <= toUp && toLeft <= toUpLeft) return left;
  return toUp <= toUpLeft ? up : upLeft;
}

// Undoes the filter of `line` (the filter's byte, then the row) against the unfiltered
// row `above` (zeros above the first row) into `row`; false for an unknown filter.
bool unfilter(const std::vector<std::uint8_t>& line, const std::vector<std::uint8_t>& above,
              std::vector<std::uint8_t>& row, std::size_t pixelBytes) {
  const std::uint8_t filter = line[0];
  if (filter > 4) return false;
  for (std::size_t i = 0; i < row.size(); ++i) {
    const int left = i >= pixelBytes ? row[i - pixelBytes] : 0;
    const int upLeft = i >= pixelBytes ? above[i - pixelBytes] : 0;
    const int up = above[i];
    const int predicted[] = {0, left, up, (left + up) / 2, paeth(left, up, upLeft)};
    row[i] = static_cast<std::uint8_t>(line[i + 1] + predicted[filter]);
  }
  return true;
}

// Ends an inflate stream on every path.
struct InflateEnd {
  z_stream& stream;
  ~InflateEnd() { inflateEnd(&stream); }
};

}  // namespace

Status checkChunksWhole(int fd) {
  const std::optional<std::uint64_t> fileSize = sizeOf(fd);
  if (!fileSize) return Error{std::strerror(errno)};
  std::array<std::uint8_t, 8> head{};
  if (!readAt(fd, 0, head) || head != kSignature) return {};
  if (!walkChunks(fd, *fileSize, [](const Chunk&) { return true; })) return Error{std::string(kPngCutShortReason)};
  return {};
}

std::optional<std::vector<std::uint8_t>> unfilteredPngRow(int fd, int row) {
  const std::optional<std::uint64_t> fileSize = sizeOf(fd);
  if (!fileSize || row < 0) return std::nullopt;
  z_stream stream{};
  if (inflateInit(&stream) != Z_OK) return std::nullopt;
  const InflateEnd end{stream};
  std::optional<RowShape> shape;
  std::vector<std::uint8_t> piece(kReadPiece), line, above, current;
  std::size_t filled = 0;
  int y = 0;
  std::optional<std::vector<std::uint8_t>> found;
  // Inflates the data of `chunk` into rows, unfiltering each; false once the row is found
  // or the data ends in damage.
  auto inflateChunk = [&](const Chunk& chunk) {
    if (!checkSumHolds(fd, chunk, piece)) return false;
    for (std::uint32_t done = 0; done < chunk.length;) {
      const auto bytes = static_cast<std::uint32_t>(std::min<std::size_t>(piece.size(), chunk.length - done));
      if (!readAt(fd, chunk.dataAt() + done, std::span(piece).first(bytes))) return false;
      done += bytes;
      stream.next_in = piece.data();
      stream.avail_in = bytes;
      while (stream.avail_in > 0) {
        stream.next_out = line.data() + filled;
        stream.avail_out = static_cast<uInt>(line.size() - filled);
        const int result = inflate(&stream, Z_NO_FLUSH);
        filled = line.size() - stream.avail_out;
        // Whatever came out before damage is good.
        if (filled == line.size()) {
          if (!unfilter(line, above, current, shape->pixelBytes)) return false;
          if (y == row) {
            found = current;
            return false;
          }
          above.swap(current);
          ++y;
          filled = 0;
        }
        if (result != Z_OK) return false;
      }
    }
    return true;
  };
  walkChunks(fd, *fileSize, [&](const Chunk& chunk) {
    if (chunk.is("IHDR")) {
      std::array<std::uint8_t, kHeaderBytes> header{};
      if (chunk.length != kHeaderBytes || !readAt(fd, chunk.dataAt(), header)) return false;
      shape = rowShape(header);
      if (!shape || header[12] != 0) return false;  // interlaced rows are not stored one after the other
      line.assign(shape->bytes + 1, 0);
      above.assign(shape->bytes, 0);
      current.assign(shape->bytes, 0);
      return true;
    }
    if (!chunk.is("IDAT")) return true;
    return shape && inflateChunk(chunk);
  });
  return found;
}

std::vector<std::uint8_t> oneRowPngFile(int fd, const std::vector<std::uint8_t>& unfiltered) {
  const std::optional<std::uint64_t> fileSize = sizeOf(fd);
  if (!fileSize) return {};
  std::vector<std::uint8_t> file(kSignature.begin(), kSignature.end());
  auto append = [&file](const std::uint8_t* type, std::span<const std::uint8_t> data) {
    std::array<std::uint8_t, 4> length{};
    storeBE<std::uint32_t>(length, 0, static_cast<std::uint32_t>(data.size()));
    file.insert(file.end(), length.begin(), length.end());
    const std::size_t typeAt = file.size();
    file.insert(file.end(), type, type + 4);
    file.insert(file.end(), data.begin(), data.end());
    std::array<std::uint8_t, 4> sum{};
    storeBE<std::uint32_t>(sum, 0, static_cast<std::uint32_t>(crc32(0, file.data() + typeAt, 4 + data.size())));
    file.insert(file.end(), sum.begin(), sum.end());
  };
  // What libpng turns a row into depends on the header, the palette and the transparency.
  constexpr std::uint32_t kLargestCopied = 3 * 256;
  bool copied = true, headed = false;
  walkChunks(fd, *fileSize, [&](const Chunk& chunk) {
    if (chunk.is("IDAT")) return false;
    if (!chunk.is("IHDR") && !chunk.is("PLTE") && !chunk.is("tRNS")) return true;
    std::vector<std::uint8_t> data(std::min(chunk.length, kLargestCopied));
    copied = chunk.length == data.size() && readAt(fd, chunk.dataAt(), data);
    if (copied && chunk.is("IHDR")) {
      copied = headed = data.size() == kHeaderBytes;
      if (headed) storeBE<std::uint32_t>(data, 4, 1);  // one row high
    }
    if (copied) append(chunk.type.data(), data);
    return copied;
  });
  if (!copied || !headed) return {};
  std::vector<std::uint8_t> line(1 + unfiltered.size(), 0);  // no filter
  std::copy(unfiltered.begin(), unfiltered.end(), line.begin() + 1);
  uLongf size = compressBound(static_cast<uLong>(line.size()));
  std::vector<std::uint8_t> data(size);
  if (compress(data.data(), &size, line.data(), static_cast<uLong>(line.size())) != Z_OK) return {};
  data.resize(size);
  append(reinterpret_cast<const std::uint8_t*>("IDAT"), data);
  append(reinterpret_cast<const std::uint8_t*>("IEND"), {});
  return file;
}

}  // namespace platform::pxf
