// Colour charts: the input is a chart file of any version, and the contiguous in-memory
// form of a chart, which gives back its bytes. A chart read keeps its count in its
// record, survives its contiguous form, and is written as a version-11 file that reads
// back as the same chart. Only legacy charts (without the chart head) hold Lab values as
// floats that the written form keeps to four decimals: theirs must come back the same
// from the second writing on.

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "foundation/colour/colour_chart_file.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

bool hasChartHead(const std::uint8_t* data, std::size_t size) {
  static constexpr std::string_view kMagic = "WMXF";
  static constexpr std::string_view kSwappedMagic = "FXMW";
  const std::string_view head = fuzz::asText(data, std::min<std::size_t>(size, 4));
  return head == kMagic || head == kSwappedMagic;
}

ColorChartFile writtenAndReadBack(const ColorChartFile& chart) {
  const std::string path = (fuzz::privateFolder() / "written.xcd").string();
  fuzz::expect(bool(WriteColorChart(path, chart)), "a chart that was read cannot be written");
  platform::Result<ColorChartFile> reread = ReadColorChart(path);
  fuzz::expect(bool(reread), "a written chart cannot be read back");
  return std::move(reread).value();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The input as the contiguous in-memory form that chart pages exchange.
  if (platform::Result<ColorChartFile> contiguous = ColorChartFile::fromBytes(std::span(data, size))) {
    const std::vector<std::uint8_t> bytes = contiguous->toBytes();
    fuzz::expect(bytes.size() <= size && std::equal(bytes.begin(), bytes.end(), data),
                 "the contiguous form does not give back the bytes it was made of");
  }

  const std::string path = fuzz::writeFile("chart.xcd", std::span(data, size));
  int errorNumber = -1;
  platform::Result<ColorChartFile> chart = ReadColorChart(path, &errorNumber);
  if (!chart) {
    fuzz::expect(errorNumber == colour_chart::kNotAColourChart, "a damaged chart gives another error number");
    return 0;
  }
  fuzz::expect(errorNumber == 0, "a chart read gives an error number");
  fuzz::expect(chart->record().count() == chart->patchCount(), "the chart record's count is not the patch count");
  platform::Result<ColorChartFile> contiguous = ColorChartFile::fromBytes(chart->toBytes());
  fuzz::expect(contiguous && *contiguous == *chart, "the contiguous form gives another chart");

  const ColorChartFile once = writtenAndReadBack(*chart);
  if (hasChartHead(data, size)) fuzz::expect(once == *chart, "a written chart reads back as another chart");
  fuzz::expect(writtenAndReadBack(once) == once, "a chart written twice reads back as another chart");
  return 0;
}
