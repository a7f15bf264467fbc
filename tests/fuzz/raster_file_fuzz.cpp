// Tagged raster files: the input is a raster file of any version and byte order. Opening,
// every record and the first lines (backward, then forward without the sample mask,
// decoded and raw) give a result or an error, never a crash or a huge allocation. A file
// whose records and lines copy gives a version-14 file that opens with the same design
// values.

#include <cerrno>
#include <string>
#include <vector>

#include "foundation/raster/raster_lines.h"
#include "foundation/raster/tagged_raster_file.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

constexpr int kLinesRead = 16;
constexpr std::size_t kLargestCopy = 20000;  // blocks; bigger images are read, not copied

raster::RasterInfo infoOf(raster::RasterFileHandle& file) {
  raster::RasterRecord record;
  fuzz::expect(ReadRasterRecord(file, raster::kInfoTag, record) == 1, "the design values cannot be read");
  return std::get<raster::RasterInfo>(record);
}

void readRecords(raster::RasterFileHandle& file) {
  for (int tag = 0; tag <= 31; ++tag) {
    raster::RasterRecord record;
    const int count = ReadRasterRecord(file, tag, record);
    fuzz::expect(count >= -1, "a record read gives a count below -1");
  }
}

// Reads the first lines every way.
void readLines(raster::RasterFileHandle& file, const raster::RasterInfo& info) {
  const int lines = std::min(info.height, kLinesRead);
  std::vector<std::int32_t> samples(static_cast<std::size_t>(info.width));
  std::vector<std::uint16_t> words(static_cast<std::size_t>(info.width));
  std::vector<std::uint8_t> coded(RasterLineBufferLength(file));
  for (int line = lines - 1; line >= 0; --line) (void)ReadRasterLine(file, line, samples);
  SetSampleMask(file, false);
  for (int line = 0; line < lines; ++line) {
    const int length = ReadRawLine(file, line, coded);
    fuzz::expect(length <= static_cast<int>(coded.size()), "a raw line is longer than the line buffer");
    if (length >= 0) (void)DecodeSamples(file, std::span(coded).first(static_cast<std::size_t>(length)), samples);
    (void)ReadRasterLine16(file, line, words);
  }
  SetSampleMask(file, true);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path = fuzz::writeFile("design.tr", std::span(data, size));
  errno = 0;
  raster::RasterFile file = OpenRasterFile(path, "r");
  if (!file) {
    fuzz::expect(errno == raster::kRasterFileUnreadable, "a damaged raster file gives another error number");
    return 0;
  }
  const raster::RasterInfo info = infoOf(*file);
  fuzz::expect(info.width > 0 && info.width <= raster::kMaxWidth, "an opened file has a width out of bounds");
  fuzz::expect(info.height > 0 && info.height <= raster::kMaxHeight, "an opened file has a height out of bounds");
  readRecords(*file);
  readLines(*file, info);
  const std::size_t blocks = RasterBlocksPerLine(*file) * static_cast<std::size_t>(info.height);
  file.reset();
  if (blocks > kLargestCopy) return 0;

  const std::string copyPath = (fuzz::privateFolder() / "copy.tr").string();
  if (CopyRasterFile(path, copyPath) != 0) return 0;
  raster::RasterFile copy = OpenRasterFile(copyPath, "r");
  fuzz::expect(bool(copy), "a copy cannot be opened");
  fuzz::expect(RasterFileVersion(*copy) == raster::kWrittenVersion, "a copy is not a version-14 file");
  fuzz::expect(infoOf(*copy) == info, "a copy has other design values");
  readRecords(*copy);
  readLines(*copy, info);
  return 0;
}
