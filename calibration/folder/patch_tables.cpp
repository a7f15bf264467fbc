/*
 * Decodes and encodes the density test, the calibration page and the spot chart list. Each decoder
 * reads the header and checks its counts against their limits and against the bytes left after the
 * header. Only then does it copy the records out by value. Each encoder writes the header fields
 * and the slot bytes back at their offsets, then appends the records in order. The accessors find
 * a record through the header's dimensions, so the header and the records vector must agree.
 */
#include "calibration/folder/patch_tables.h"

#include <algorithm>
#include <string>

#include "calibration/folder/calibration_files.h"
#include "platform/byte_order.h"

namespace {

using platform::loadLE;
using platform::storeLE;

// The records that follow a header, `count` of them from `offset`; the caller has checked
// that the file holds them.
std::vector<PatchRecord> decodeRecords(std::span<const std::uint8_t> file, std::size_t offset, std::size_t count) {
  std::vector<PatchRecord> records;
  records.reserve(count);
  for (std::size_t i = 0; i < count; ++i)
    records.push_back(
        PatchRecord::fromBytes(file.subspan(offset + i * kPatchRecordLength).first<kPatchRecordLength>()));
  return records;
}

void appendRecords(std::vector<std::uint8_t>& out, const std::vector<PatchRecord>& records) {
  for (const PatchRecord& record : records) out.insert(out.end(), record.bytes().begin(), record.bytes().end());
}

// Shared by the const and non-const accessors; the result points to a const record when the table
// is const. An out-of-range row or column, or an index past the records held, gives null. For
// example, row 2, column 3 with 25 a row is index 53.
template <class Table>
auto* recordOf(Table& table, std::int32_t perRow, std::int32_t rows, int row, int column) {
  using Record = std::conditional_t<std::is_const_v<Table>, const PatchRecord, PatchRecord>;
  if (row < 0 || column < 0 || row >= rows || column >= perRow) return static_cast<Record*>(nullptr);
  auto index = static_cast<std::size_t>(row) * static_cast<std::size_t>(perRow) + static_cast<std::size_t>(column);
  return index < table.records.size() ? &table.records[index] : static_cast<Record*>(nullptr);
}

}  // namespace

// ---- Density test -------------------------------------------------------------------

const PatchRecord* DensityTest::record(int row, int step) const {
  return recordOf(*this, header.stepsPerRow, header.rows, row, step);
}

PatchRecord* DensityTest::record(int row, int step) {
  return recordOf(*this, header.stepsPerRow, header.rows, row, step);
}

platform::Result<DensityTest> DecodeDensityTest(std::span<const std::uint8_t> file) {
  // Every failure of this decoder gives the same fixed text, with no detail.
  const platform::Error corrupted{std::string(calibration_files::kDensityCorruptedText)};
  if (file.size() < DensityTestHeader::kLength) return corrupted;
  DensityTest test;
  DensityTestHeader& header = test.header;
  header.stepsPerRow = loadLE<std::int32_t>(file, 0);
  header.rows = loadLE<std::int32_t>(file, 4);
  // The 64-entry step table fills bytes 8 to 263. The four slot bytes 264 to 267 end the 268-byte
  // header.
  for (std::size_t i = 0; i < header.stepTable.size(); ++i) header.stepTable[i] = loadLE<std::int32_t>(file, 8 + 4 * i);
  std::copy_n(file.begin() + 264, header.recordsSlot.size(), header.recordsSlot.begin());
  // Every density test the system makes has 25 steps a row, and every reader of the table
  // counts on it.
  if (header.stepsPerRow != kDensityStepsPerRow || header.rows < 1 || header.rows > kMaxDensityRows) return corrupted;
  auto count = static_cast<std::size_t>(header.rows) * static_cast<std::size_t>(header.stepsPerRow);
  // The subtraction cannot wrap, since the file is at least a header long. For example, 17 rows
  // need 425 records, or 108800 bytes after the header.
  if (file.size() - DensityTestHeader::kLength < count * kPatchRecordLength) return corrupted;
  test.records = decodeRecords(file, DensityTestHeader::kLength, count);
  return test;
}

std::vector<std::uint8_t> EncodeDensityTest(const DensityTest& test) {
  std::vector<std::uint8_t> out(DensityTestHeader::kLength);
  const DensityTestHeader& header = test.header;
  storeLE(std::span<std::uint8_t>(out), 0, header.stepsPerRow);
  storeLE(std::span<std::uint8_t>(out), 4, header.rows);
  for (std::size_t i = 0; i < header.stepTable.size(); ++i)
    storeLE(std::span<std::uint8_t>(out), 8 + 4 * i, header.stepTable[i]);
  std::copy(header.recordsSlot.begin(), header.recordsSlot.end(), out.begin() + 264);
  appendRecords(out, test.records);
  return out;
}

// ---- Calibration page ---------------------------------------------------------------

const PatchRecord* CalibrationPage::record(int row, int column) const {
  return recordOf(*this, header.columns, header.rows, row, column);
}

PatchRecord* CalibrationPage::record(int row, int column) {
  return recordOf(*this, header.columns, header.rows, row, column);
}

platform::Result<CalibrationPage> DecodeCalibrationPage(std::span<const std::uint8_t> file) {
  auto corrupted = [](const std::string& detail) {
    return platform::Error{calibration_files::CorruptedFileText(calibration_files::kCalibrationPage, detail)};
  };
  if (file.size() < CalibrationPageHeader::kLength) return corrupted("it ends inside its header");
  CalibrationPage page;
  page.header.columns = loadLE<std::int32_t>(file, 0);
  page.header.rows = loadLE<std::int32_t>(file, 4);
  std::copy_n(file.begin() + 8, page.header.recordsSlot.size(), page.header.recordsSlot.begin());
  // Widened to 64 bits so the product of two 32-bit counts cannot overflow. Dividing the limit by
  // columns keeps columns × rows at or under 262144; 24 columns allow at most 10922 rows. Zero
  // columns gives zero records for any number of rows.
  std::int64_t columns = page.header.columns;
  std::int64_t rows = page.header.rows;
  if (columns < 0 || rows < 0 || (columns > 0 && rows > kMaxCalibrationPageRecords / columns))
    return corrupted(std::to_string(columns) + " columns and " + std::to_string(rows) + " rows");
  auto count = static_cast<std::size_t>(columns * rows);
  if (file.size() - CalibrationPageHeader::kLength < count * kPatchRecordLength)
    return corrupted("it holds fewer than its " + std::to_string(count) + " patches");
  page.records = decodeRecords(file, CalibrationPageHeader::kLength, count);
  return page;
}

std::vector<std::uint8_t> EncodeCalibrationPage(const CalibrationPage& page) {
  std::vector<std::uint8_t> out(CalibrationPageHeader::kLength);
  storeLE(std::span<std::uint8_t>(out), 0, page.header.columns);
  storeLE(std::span<std::uint8_t>(out), 4, page.header.rows);
  std::copy(page.header.recordsSlot.begin(), page.header.recordsSlot.end(), out.begin() + 8);
  appendRecords(out, page.records);
  return out;
}

// ---- Spot chart list ----------------------------------------------------------------

platform::Result<SpotChartList> DecodeSpotChartList(std::span<const std::uint8_t> file) {
  auto corrupted = [](const std::string& detail) {
    return platform::Error{calibration_files::CorruptedFileText(calibration_files::kSpotChartList, detail)};
  };
  // The 8-byte header holds the chart count in bytes 0 to 3 and the slot bytes in 4 to 7. Entries
  // of 384 bytes follow from byte 8.
  if (file.size() < 8) return corrupted("it ends inside its header");
  std::int32_t count = loadLE<std::int32_t>(file, 0);
  if (count < 0 || count > kMaxSpotCharts) return corrupted("it counts " + std::to_string(count) + " charts");
  // Bytes after the last counted entry are ignored.
  if (file.size() - 8 < static_cast<std::size_t>(count) * kSpotChartEntryLength)
    return corrupted("it holds fewer than its " + std::to_string(count) + " charts");
  SpotChartList list;
  std::copy_n(file.begin() + 4, list.recordsSlot.size(), list.recordsSlot.begin());
  list.entries.resize(static_cast<std::size_t>(count));
  for (std::size_t i = 0; i < list.entries.size(); ++i)
    std::copy_n(file.begin() + static_cast<std::ptrdiff_t>(8 + i * kSpotChartEntryLength), kSpotChartEntryLength,
                list.entries[i].begin());
  return list;
}

std::vector<std::uint8_t> EncodeSpotChartList(const SpotChartList& list) {
  std::vector<std::uint8_t> out(8);
  // The count written is the number of entries held, so the header always matches them.
  storeLE(std::span<std::uint8_t>(out), 0, static_cast<std::int32_t>(list.entries.size()));
  std::copy(list.recordsSlot.begin(), list.recordsSlot.end(), out.begin() + 4);
  for (const auto& entry : list.entries) out.insert(out.end(), entry.begin(), entry.end());
  return out;
}
