/*
 * Helpers that build inked rows, drive one page through a HeronPlugin in call order, and read the
 * port file back. `PrintPage` fills the copy bytes, sets the mode and returns early unless the
 * status is 1. It then sets the job type, starts the page and sends rows, stopping at an optional
 * abort. Finally it hands the queue record back and ends the page.
 */
#include "tests/drivers/heron_driver/heron_test_support.h"

#include <fstream>
#include <iterator>

namespace heron_test {

Row InkedRow(int width, int inks, int inkedByte, std::uint8_t value) {
  Row row(static_cast<std::size_t>(width * inks), 0);
  // Pixels are interleaved: byte x*inks+inkedByte holds the value for pixel x.
  for (int x = 0; x < width; ++x) row[static_cast<std::size_t>(x * inks + inkedByte)] = value;
  return row;
}

PageResult PrintPage(heron::HeronPlugin& plugin, const PageRun& run) {
  PageResult result;
  // The copy count and index go into bytes 181 and 182 before `GetPrinterStatus` is given the
  // record.
  result.entry[181] = run.copyCount;
  result.entry[182] = run.copyIndex;
  plugin.SetPrinterMode(run.record.data(), run.separation);
  result.status = plugin.GetPrinterStatus(result.entry.data());
  if (result.status != 1) return result;
  plugin.SetJobType(run.jobType);
  plugin.StartPrinterPage(0, 0, run.width, static_cast<int>(run.rows.size()), result.entry.data() + 232);
  for (const Row& row : run.rows) {
    // An empty `abortAfter` never equals a count, so every row is sent. Set to n, it aborts after
    // n lines and skips the rest.
    if (run.abortAfter == result.lineResults.size()) {
      plugin.AbortPrinterJob();
      break;
    }
    result.lineResults.push_back(plugin.SendPrinterLine(row.data()));
  }
  plugin.SetUpdateQFunc(result.entry.data());
  result.pageEnd = plugin.EndPrinterPage();
  return result;
}

std::vector<std::uint8_t> ReadFileBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace heron_test
