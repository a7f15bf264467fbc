#include "tests/drivers/tundra_driver/tundra_test_support.h"

#include <algorithm>
#include <span>

#include <gtest/gtest.h>

#include "foundation/halftone/halftone_kernels.h"
#include "foundation/records/driver_devmode.h"

namespace tundra_test {
namespace {

using tundra::field::kDotSize;
using tundra::field::kHeadOrder;
using tundra::field::kWhiteSkipping;

}  // namespace

std::uint8_t ExpectedChannelCode(int channels, int position) {
  constexpr std::uint8_t kFourOrSix[] = {0x00, 0x01, 0x02, 0x04, 0x11, 0x12, 0xFD, 0xFF};
  constexpr std::uint8_t kEight[] = {0x01, 0x02, 0x04, 0x00, 0xFF, 0xFE, 0xFD, 0xFC};
  return channels == 8 ? kEight[position] : kFourOrSix[position];
}

TestPage MakePage(int width, int bytesPerPixel, std::string_view pattern) {
  TestPage page;
  page.width = width;
  page.bytesPerPixel = bytesPerPixel;
  for (std::size_t y = 0; y < pattern.size(); ++y) {
    std::vector<std::uint8_t> row(static_cast<std::size_t>(width) * static_cast<std::size_t>(bytesPerPixel), 0);
    const char kind = pattern[y];
    for (int x = 0; x < width; ++x)
      for (int b = 0; b < bytesPerPixel; ++b) {
        const bool inked = kind == 'g' || (kind >= '0' && kind <= '9' && b == kind - '0');
        if (inked)
          row[static_cast<std::size_t>(x * bytesPerPixel + b)] =
              static_cast<std::uint8_t>(std::min(255, 40 + (x * 211 + b * 37 + static_cast<int>(y) * 13) % 216));
      }
    page.rows.push_back(std::move(row));
  }
  return page;
}

RecordBytes MakeRecord(std::string_view model, int dotSize, bool whiteSkipping) {
  RecordBytes record = tundra::DefaultRecord(model);
  record[kDotSize] = static_cast<std::uint8_t>(dotSize);
  record[kWhiteSkipping] = whiteSkipping ? 1 : 0;
  record[tundra::field::kDirection] = 1;
  return record;
}

std::vector<std::uint8_t> ReferenceLine(const RecordBytes& record, const ColorSepData& separation,
                                        const std::vector<std::uint8_t>& row, int width, int sentLine, int ink) {
  const int dotSize = record[kDotSize];
  const int bits = dotSize <= 2 ? 1 : 2;
  ColorSepData data = separation;
  if (dotSize == 4)
    for (LevelItem& item : data.levelItems[static_cast<std::size_t>(ink)]) {
      if (item.upper != 0) item.upper = static_cast<std::uint8_t>(std::min(item.upper + 1, 3));
      if (item.lower != 0) item.lower = static_cast<std::uint8_t>(std::min(item.lower + 1, 3));
    }
  std::vector<std::uint8_t> out(HalftoneLineBytes(width, bits));
  LevelCounts counts{};
  if (bits == 1)
    HalftoneLine1Bit(sentLine, row, out, width, data, ink, counts);
  else
    HalftoneLine2Bit(sentLine, row, out, width, data, ink, counts);
  return out;
}

std::vector<ExpectedBlock> ReferenceBlocks(const RecordBytes& record, const ColorSepData& separation,
                                           const TestPage& page) {
  const int channels = ConstDevmodeView(std::span<const std::uint8_t>(record)).channelCount();
  const bool skipWhite = (record[kWhiteSkipping] & 1) != 0;
  std::vector<ExpectedBlock> blocks;
  int sent = 0;
  for (std::size_t y = 0; y < page.rows.size(); ++y) {
    const std::vector<std::uint8_t>& row = page.rows[y];
    if (skipWhite && std::all_of(row.begin(), row.end(), [](std::uint8_t v) { return v == 0; })) continue;
    for (int position = 0; position < channels; ++position) {
      const int ink = record[kHeadOrder + static_cast<std::size_t>(position)];
      if (separation.inkChannels[static_cast<std::size_t>(ink)] == kInkNotPrinted) continue;
      std::vector<std::uint8_t> dots = ReferenceLine(record, separation, row, page.width, sent, ink);
      if (std::any_of(dots.begin(), dots.end(), [](std::uint8_t v) { return v != 0; }))
        blocks.push_back({static_cast<int>(y), ExpectedChannelCode(channels, position), std::move(dots)});
    }
    ++sent;
  }
  return blocks;
}

tundra::TundraTimings FastTimings() {
  using namespace std::chrono_literals;
  tundra::TundraTimings timings;
  timings.usb.writeTimeout = 200ms;
  timings.usb.stallLimit = 1s;
  timings.usb.reopenPause = 10ms;
  timings.usb.retryPause = 1ms;
  timings.cancelSlice = 20ms;
  timings.ring.handoverPoll = 10ms;
  timings.ring.stopRequestPoll = 20ms;
  timings.copies.startPause = 10ms;
  timings.copies.statusInterval = 10ms;
  timings.copies.statusQueries = 5;
  timings.belt.readTimeout = 300ms;
  timings.belt.writeTimeout = 300ms;
  timings.belt.homeTimeout = 1s;
  return timings;
}

SimulatedJob::SimulatedJob(tundra::TundraTimings timings)
    : plugin(tundra::TundraEnvironment{[printer = printer](const std::string&) { return printer.backend(); }, timings}) {}

int SimulatedJob::print(const RecordBytes& record, ColorSepData& separation, const TestPage& page) {
  plugin.SetPrinterMode(record.data(), &separation);
  EXPECT_EQ(plugin.GetPrinterStatus(entry.data()), 1);
  plugin.StartPrinterPage(0, 0, page.width, static_cast<int>(page.rows.size()), statistics());
  int refused = 0;
  // As the print server does, every line is handed over in the same row buffer, which is
  // the plug-in's to read only during the call.
  std::vector<std::uint8_t> serverRow;
  for (const std::vector<std::uint8_t>& row : page.rows) {
    serverRow = row;
    if (plugin.SendPrinterLine(serverRow.data()) != 0) ++refused;
    std::fill(serverRow.begin(), serverRow.end(), std::uint8_t{0x5A});
  }
  plugin.SetUpdateQFunc(nullptr, entry.data());
  plugin.EndPrinterPage();
  return refused;
}

}  // namespace tundra_test
