#pragma once
// Printing a page through a HeronPlugin for the tests: the record, the rows and the port
// are the test's; the stream comes back decoded.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "drivers/heron_driver/heron_models.h"
#include "drivers/heron_driver/heron_plugin.h"
#include "foundation/records/color_sep_data.h"
#include "foundation/records/queue_entry.h"

namespace heron_test {

using Row = std::vector<std::uint8_t>;

// A row of `width` pixels of `inks` bytes with `value` in byte `inkedByte` of every pixel.
Row InkedRow(int width, int inks, int inkedByte, std::uint8_t value = 255);

struct PageRun {
  heron::RecordBytes record;
  ColorSepData* separation = nullptr;
  int width = 0;
  std::vector<Row> rows;
  int jobType = 0;
  std::uint8_t copyCount = 1;
  std::uint8_t copyIndex = 0;
  // Set: after this many lines the job is aborted and its page ended, as the print server
  // does for a Suspend or a Delete; the other rows are not sent.
  std::optional<std::size_t> abortAfter = std::nullopt;
};

// Runs a whole job on `plugin` (its port must already be configured) and keeps the queue
// record the plug-in wrote its dot counts into. Each line's result is kept too.
struct PageResult {
  int status = 0;  // GetPrinterStatus
  std::vector<int> lineResults;
  int pageEnd = 0;  // EndPrinterPage
  std::vector<std::uint8_t> entry = std::vector<std::uint8_t>(QueueEntry::kSize, 0);
};
PageResult PrintPage(heron::HeronPlugin& plugin, const PageRun& run);

std::vector<std::uint8_t> ReadFileBytes(const std::filesystem::path& file);

}  // namespace heron_test
