#pragma once
// The tables of patch records a calibration is measured from, as its folder stores them:
// the density test (`density_test`), the calibration page (`calibration_page`) and the
// list of spot charts (`spot_chart_list`). Each file is a little-endian header followed
// by its records. Every count in a header is checked against its limit and against the
// file before a record is read, so a damaged file gives an error text, never a table
// that reaches beyond its records.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "calibration/folder/patch_record.h"
#include "platform/result.h"

// ---- Density test -------------------------------------------------------------------

// Every density test has this many patches a row: the ink's header (or the paper in row
// 0) and 24 steps from 100 % down to 1 %.
inline constexpr std::int32_t kDensityStepsPerRow = 25;
inline constexpr int kDensityStepCount = 24;
inline constexpr std::array<std::int32_t, kDensityStepCount> kDensityStepPercentages = {
    100, 95, 90, 85, 80, 75, 70, 65, 60, 55, 50, 45, 40, 35, 30, 25, 20, 15, 10, 7, 5, 3, 2, 1};
// Rows: the paper row and one per channel of at most 16.
inline constexpr std::int32_t kMaxDensityRows = 17;

struct DensityTestHeader {
  static constexpr std::size_t kLength = 268;
  static constexpr std::size_t kStepTableLength = 64;

  std::int32_t stepsPerRow = 0;
  std::int32_t rows = 0;
  // Ink percentages of steps 1 to 24; the other entries 0.
  std::array<std::int32_t, kStepTableLength> stepTable{};
  // Bytes without meaning in the file (where a record pointer was once kept); kept as
  // read so that a table read and written again is the same file.
  std::array<std::uint8_t, 4> recordsSlot{};

  bool operator==(const DensityTestHeader&) const = default;
};

struct DensityTest {
  DensityTestHeader header;
  std::vector<PatchRecord> records;  // rows x stepsPerRow, row by row

  // The record of a row and step, or null outside the table.
  const PatchRecord* record(int row, int step) const;
  PatchRecord* record(int row, int step);
  void clear() { *this = DensityTest{}; }

  bool operator==(const DensityTest&) const = default;
};

// The file form of a density test; fails with "Density file corrupted!" when the header
// is damaged (steps per row other than 25, rows outside 1..17) or the file does not hold
// its records. Bytes after the last record are not read.
platform::Result<DensityTest> DecodeDensityTest(std::span<const std::uint8_t> file);
std::vector<std::uint8_t> EncodeDensityTest(const DensityTest& test);

// ---- Calibration page ---------------------------------------------------------------

// Bounds the records of a page (a 33-sided grid of 24 patches a row needs about 41 000).
inline constexpr std::int64_t kMaxCalibrationPageRecords = 262144;

struct CalibrationPageHeader {
  static constexpr std::size_t kLength = 12;
  std::int32_t columns = 0;
  std::int32_t rows = 0;
  std::array<std::uint8_t, 4> recordsSlot{};  // as in DensityTestHeader

  bool operator==(const CalibrationPageHeader&) const = default;
};

struct CalibrationPage {
  CalibrationPageHeader header;
  std::vector<PatchRecord> records;  // columns x rows, row by row

  const PatchRecord* record(int row, int column) const;
  PatchRecord* record(int row, int column);
  void clear() { *this = CalibrationPage{}; }

  bool operator==(const CalibrationPage&) const = default;
};

platform::Result<CalibrationPage> DecodeCalibrationPage(std::span<const std::uint8_t> file);
std::vector<std::uint8_t> EncodeCalibrationPage(const CalibrationPage& page);

// ---- Spot chart list ----------------------------------------------------------------

// One spot chart definition of the workstation's chart manager; the engine keeps the
// bytes as they are.
inline constexpr std::size_t kSpotChartEntryLength = 384;
inline constexpr std::int32_t kMaxSpotCharts = 65535;

struct SpotChartList {
  std::array<std::uint8_t, 4> recordsSlot{};
  std::vector<std::array<std::uint8_t, kSpotChartEntryLength>> entries;

  bool operator==(const SpotChartList&) const = default;
};

platform::Result<SpotChartList> DecodeSpotChartList(std::span<const std::uint8_t> file);
std::vector<std::uint8_t> EncodeSpotChartList(const SpotChartList& list);
