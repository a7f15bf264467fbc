/*
 * Builds legacy calibration folders from a PrintingModel so tests can load them as old
 * installations would be loaded. Write clears the folder and writes `cfg` through
 * SyntheticCalibration and `data1` from the model. It then writes either the spectral files
 * (`density`, `itab`, `spot`) or the ModelImage with an optional cell list, and finally the
 * optional `labtab`, `ablack` and `photomode`. ModelImage lays out a head, ink and colour records,
 * plane records, a grid and, past the wide-head version, mix records. The grid is filled by
 * printing SampledCombinations through the model and marking the cell that each result's Lab falls
 * in. ColourRecords fixes the colour order that both the image and `itab` depend on.
 */
#include "tests/support/calibration/legacy_folder.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <numeric>
#include <stdexcept>

#include "calibration/colorimetry/reflectance_helpers.h"
#include "calibration/legacy/ink_adjustments.h"
#include "calibration/legacy/klt_image.h"
#include "caltools/simulation/printing_model.h"
#include "foundation/colour/colour_space.h"
#include "platform/byte_order.h"
#include "tests/support/calibration/synthetic_calibration.h"

namespace calibration_test {

using simulation::PrintingModel;

namespace {

namespace fs = std::filesystem;
using legacy::kColourRecordLength;

// The hue angle in whole degrees the old builder gave a colour (a* first, 6.28 a turn).
std::int32_t AngleOf(const Spectrum& spectrum) {
  float L = 0, a = 0, b = 0;
  SpectrumToLab(spectrum, L, a, b);
  // Adding π makes the atan2 result run from 0 to about 2π, so the angle is never negative. Adding
  // 0.5 before the cast rounds halves up, and the clamp caps the top of the turn at 360.
  auto angle = std::int32_t((std::atan2(a, b) + M_PI) * 360.0 / 6.28 + 0.5);
  return std::clamp(angle < 0 ? angle + 360 : angle, 0, 360);
}

// One colour record as AppendRecord serialises it: a name, a hue angle, the channel indices the
// colour prints with, and one spectrum for each of the 256 levels.
struct Record {
  std::string name;
  std::int32_t angle = 0;
  std::vector<int> channels;  // sub-inks
  std::array<Spectrum, 256> spectra{};
};

// Lays the record out in kColourRecordLength zeroed bytes. The name is cut to 91 bytes at the
// start, so byte 91 stays zero. The angle sits at 92 and the 256 × 16 floats run from 96 to 16479.
// The channel count is at 16481 and the channel bytes start at 16482. From 16485 comes an identity
// level ramp of 256 bytes per channel, so two channels fill bytes 16485 to 16996.
void AppendRecord(std::vector<std::uint8_t>& out, const Record& record) {
  std::vector<std::uint8_t> bytes(kColourRecordLength);
  std::copy_n(record.name.begin(), std::min<std::size_t>(record.name.size(), 91), bytes.begin());
  platform::storeLE<std::int32_t>(bytes, 92, record.angle);
  for (int level = 0; level < 256; ++level)
    for (int i = 0; i < 16; ++i) platform::storeLE<float>(bytes, 96 + 4 * (16 * level + i), record.spectra[level][i]);
  bytes[16481] = std::uint8_t(record.channels.size());
  for (std::size_t t = 0; t < record.channels.size(); ++t) {
    bytes[16482 + t] = std::uint8_t(record.channels[t]);
    for (int level = 0; level < 256; ++level) bytes[16485 + 256 * t + level] = std::uint8_t(level);
  }
  out.insert(out.end(), bytes.begin(), bytes.end());
}

// Prints the channel alone at every level through the model. The angle comes from the
// full-strength spectrum at level 255.
Record InkRecord(const PrintingModel& model, int channel, std::string name) {
  Record record{std::move(name), 0, {channel}, {}};
  for (int level = 0; level < 256; ++level) record.spectra[level] = model.PrintInk(channel, std::uint8_t(level));
  record.angle = AngleOf(record.spectra[255]);
  return record;
}

// The model's colours: the black, the chromatic inks by ascending hue, then the spots.
std::vector<Record> ColourRecords(const PrintingModel& model, const LegacyFolder::Options& options) {
  const int channels = int(options.inks.size());
  std::vector<Record> colours;
  // Only the colour records carry nameSuffix; the per-ink records that ModelImage writes ahead of
  // them use the plain names.
  for (int k = 0; k < channels; ++k) colours.push_back(InkRecord(model, k, options.inks[k] + options.nameSuffix));
  // Record 0, channel 0, stays first, and the last `spots` records stay in channel order. Only the
  // chromatic range between them is sorted, and stable_sort keeps channel order between equal
  // angles.
  const auto chromaticEnd = colours.end() - options.spots;
  std::stable_sort(colours.begin() + 1, chromaticEnd, [](const Record& x, const Record& y) { return x.angle < y.angle; });
  return colours;
}

// The mix of each chromatic colour with the next one (the last with the first).
std::vector<Record> MixRecords(const PrintingModel& model, const std::vector<Record>& colours, int processInks) {
  std::vector<Record> mixes;
  for (int k = 1; k < processInks; ++k) {
    // Neighbours wrap among the chromatic records 1 to processInks − 1. With four inks and no
    // spots the pairs are 1–2, 2–3 and 3–1.
    const int next = k + 1 < processInks ? k + 1 : 1;
    Record mix{"Mix", 0, {colours[k].channels[0], colours[next].channels[0]}, {}};
    // amounts is indexed by channel number, and both inks of the pair get the same level, so each
    // mix spectrum is the pair printed together at equal strength.
    std::vector<std::uint8_t> amounts(colours.size());
    for (int level = 0; level < 256; ++level) {
      amounts[colours[k].channels[0]] = amounts[colours[next].channels[0]] = std::uint8_t(level);
      mix.spectra[level] = model.Print(amounts);
    }
    mix.angle = AngleOf(mix.spectra[255]);
    mixes.push_back(mix);
  }
  return mixes;
}

// Ink combinations as a measured chart would hold them: each ink alone, neighbouring
// pairs of colours over a few black levels.
std::vector<std::vector<std::uint8_t>> SampledCombinations(const std::vector<Record>& colours, int processInks) {
  std::vector<std::vector<std::uint8_t>> combos;
  const std::size_t channels = colours.size();
  // Five black levels, times each neighbouring pair, times a 9 × 9 grid of the two inks. The inner
  // loops run to 256 in steps of 32 and clamp, giving 0, 32, …, 224, 255. Four inks and no spots
  // give 5 × 3 × 81 = 1215 combinations.
  for (int black : {0, 64, 128, 192, 255})
    for (int k = 1; k < processInks; ++k) {
      const int next = k + 1 < processInks ? k + 1 : 1;
      for (int first = 0; first <= 256; first += 32)
        for (int second = 0; second <= 256; second += 32) {
          std::vector<std::uint8_t> amounts(channels);
          // colours[0] is the record ColourRecords never moves, so channel 0 takes the black
          // level.
          amounts[colours[0].channels[0]] = std::uint8_t(black);
          amounts[colours[k].channels[0]] = std::uint8_t(std::min(first, 255));
          amounts[colours[next].channels[0]] = std::uint8_t(std::min(second, 255));
          combos.push_back(amounts);
        }
    }
  return combos;
}

}  // namespace

std::vector<std::uint8_t> LegacyFolder::ModelImage(const Options& options) {
  const std::vector<std::uint8_t> ids = InkIdsOf(options.inks);
  const PrintingModel model(ids);
  const int channels = int(options.inks.size());
  const int processInks = channels - options.spots;
  const bool hueLayout = legacy::HasHueLayout(options.version);
  // Hue layouts take huePlanes and L* layouts take planes. The count goes into the head and sizes
  // both the plane records and the grid.
  const int planes = hueLayout ? options.huePlanes : options.planes;
  const int X = options.columns, Y = options.rows;
  const std::vector<Record> colours = ColourRecords(model, options);

  std::vector<std::uint8_t> image;
  // Below kWideHeadVersion the head is written byte by byte: the version as a little-endian int32,
  // then channels, planes, columns, rows and channels again as single bytes, so each must fit in 0
  // to 255. Other versions go through legacy::EncodeHeader with 16-bit counts and the spot count.
  if (options.version < legacy::kWideHeadVersion) {
    image.resize(legacy::kNarrowHeadLength);
    platform::storeLE<std::int32_t>(image, 0, options.version);
    image[4] = std::uint8_t(channels);
    image[5] = std::uint8_t(planes);
    image[6] = std::uint8_t(X);
    image[7] = std::uint8_t(Y);
    image[8] = std::uint8_t(channels);
  } else {
    legacy::KltImageHeader header{options.version, std::int16_t(channels), std::int16_t(planes), std::int16_t(X),
                                  std::int16_t(Y), std::uint8_t(channels), options.spots};
    const auto head = legacy::EncodeHeader(header);
    image.assign(head.begin(), head.end());
  }
  // Each ink's record comes first in channel order, then the same inks again as colour records in
  // ColourRecords order.
  for (int k = 0; k < channels; ++k) AppendRecord(image, InkRecord(model, k, options.inks[k]));
  for (const Record& colour : colours) AppendRecord(image, colour);

  // Planes: L* planes span a* and b* from -100 to 100; hue planes L* 0..100, C* 0..150.
  std::vector<std::array<float, 6>> planeRecords(planes);
  // CellCentre reads fields 0 and 1 as the column and row origins and fields 4 and 5 as their
  // steps. In the L* layout with 16 columns the step is 200/15 ≈ 13.33, so a* = 0 lands in column
  // lround(7.5) = 8.
  for (auto& record : planeRecords)
    record = hueLayout ? std::array<float, 6>{0, 0, 0, 0, 100.0f / (X - 1), 150.0f / (Y - 1)}
                       : std::array<float, 6>{-100, -100, 100, 100, 200.0f / (X - 1), 200.0f / (Y - 1)};
  // A cell is one occupied flag byte followed by one amount byte per channel, at index ((p·Y +
  // y)·X + x)·cell.
  const std::size_t cell = std::size_t(channels) + 1;
  std::vector<std::uint8_t> grid(std::size_t(planes) * X * Y * cell);
  std::vector<bool> planeUsed(planes);
  // A later combination that lands in an occupied cell overwrites it, so each cell keeps its last
  // sample. Cells that no sample reaches stay all zero.
  for (const auto& amounts : SampledCombinations(colours, processInks)) {
    float L = 0, a = 0, b = 0;
    SpectrumToLab(model.Print(amounts), L, a, b);
    long p = 0, x = 0, y = 0;
    if (hueLayout) {
      float lightness = 0, chroma = 0, hue = 0;
      LabToLCh(L, a, b, lightness, chroma, hue);
      // The plane is the rounded hue. With a 16 × 16 grid, L* = 50 goes to column lround(50 /
      // 6.67) = 8 and C* = 35 goes to row lround(35 / 10) = 4.
      p = std::lround(hue) % 360;
      x = std::lround(lightness / planeRecords[p][4]);
      y = std::lround(chroma / planeRecords[p][5]);
    } else {
      // With 21 planes, L* = 50 lands on plane lround(20 × 0.5) = 10.
      p = std::lround((planes - 1) * L / 100.0);
      x = std::lround((a + 100) / planeRecords[0][4]);
      y = std::lround((b + 100) / planeRecords[0][5]);
    }
    // Samples outside the grid are dropped, not clamped to its edge.
    if (p < 0 || p >= planes || x < 0 || x >= X || y < 0 || y >= Y) continue;
    std::uint8_t* target = &grid[((x + X * (y + std::size_t(Y) * p))) * cell];
    target[0] = 1;
    std::copy(amounts.begin(), amounts.end(), target + 1);
    planeUsed[p] = true;
  }
  for (int p = 0; p < planes; ++p) {
    // Planes that received no sample get 1000 written into field 1 in the hue layout, or field 0
    // otherwise. Every plane's six fields are then stored as little-endian floats.
    if (!planeUsed[p]) planeRecords[p][hueLayout ? 1 : 0] = 1000;
    for (float value : planeRecords[p]) {
      image.resize(image.size() + 4);
      platform::storeLE<float>(image, image.size() - 4, value);
    }
  }
  image.insert(image.end(), grid.begin(), grid.end());
  // Mix records follow the grid only for versions strictly above kWideHeadVersion.
  if (options.version > legacy::kWideHeadVersion)
    for (const Record& mix : MixRecords(model, colours, processInks)) AppendRecord(image, mix);
  return image;
}

std::vector<std::uint8_t> LegacyFolder::AltBlackTable(std::uint8_t amount) {
  std::vector<std::uint8_t> table(legacy::kAltBlackLength);
  for (std::size_t row = 0; row < legacy::kAltBlackRows; ++row) {
    auto candidate = [&](std::size_t i) {
      return std::span(table).subspan((row * legacy::kAltBlackCandidates + i) * legacy::kAltBlackCandidateLength,
                                      legacy::kAltBlackCandidateLength);
    };
    candidate(0)[1] = amount;
    candidate(1)[2] = amount;
    // The third candidate of each row carries FLT_MAX as a float at its byte 24; every byte not
    // set here stays zero.
    platform::storeLE<float>(candidate(2), 24, FLT_MAX);
  }
  return table;
}

std::string LegacyFolder::Write(const Options& options) {
  const fs::path folder = CalibrationFolder(options.name);
  // Removing the whole folder first means no file from an earlier run with other options survives,
  // such as a `klt` left over once spectral is set.
  fs::remove_all(folder);
  fs::create_directories(folder);

  SyntheticCalibration::Options cfg;
  cfg.name = options.name;
  // A cfgVersion of 0 falls back to the image version, so the head and the image agree unless a
  // test sets them apart.
  cfg.version = options.cfgVersion != 0 ? options.cfgVersion : options.version;
  cfg.inks = options.inks;
  cfg.state = 0;
  cfg.writeDensityTest = false;
  WriteBytes(folder / "cfg", SyntheticCalibration::SettingsRecord(cfg));

  const std::vector<std::uint8_t> ids = InkIdsOf(options.inks);
  const PrintingModel model(ids);
  const int channels = int(options.inks.size());
  // data1: the paper, then per ink 16 spectra (drop setting 1) ending at the full ink.
  std::vector<std::uint8_t> data1;
  auto appendSpectrum = [&](const Spectrum& s) {
    for (float value : s) {
      data1.resize(data1.size() + 4);
      platform::storeLE<float>(data1, data1.size() - 4, value);
    }
  };
  appendSpectrum(model.Paper());
  for (int k = 0; k < channels; ++k)
    for (int step = 1; step <= 16; ++step) appendSpectrum(model.PrintInk(k, std::uint8_t(step * 255 / 16)));
  WriteBytes(folder / "data1", data1);

  if (options.spectral) {
    const std::vector<Record> colours = ColourRecords(model, options);
    // Sized for sixteen 262-byte records after the 4-byte channel count, whatever the channel
    // count; unused records stay zero.
    std::vector<std::uint8_t> density(4 + 16 * 262);
    std::vector<std::uint8_t> itab(16 * 4);
    platform::storeLE<std::int32_t>(density, 0, channels);
    for (int k = 0; k < channels; ++k) {
      // itab gives each channel the index of its record in ColourRecords order. The same record's
      // angle is stored as an int16 at byte 260 of the channel's density record.
      const auto at = std::find_if(colours.begin(), colours.end(), [&](const Record& r) { return r.channels[0] == k; });
      const int colour = int(at - colours.begin());
      platform::storeLE<std::int32_t>(itab, 4 * k, colour);
      std::uint8_t* record = &density[4 + std::size_t(k) * 262];
      // Byte 0 is 1, bytes 1 to 256 hold an identity ramp, and byte 257 is 255.
      record[0] = 1;
      for (int level = 0; level < 256; ++level) record[1 + level] = std::uint8_t(level);
      record[257] = 255;
      platform::storeLE<std::int16_t>(std::span(density), 4 + std::size_t(k) * 262 + 260, std::int16_t(at->angle));
    }
    WriteBytes(folder / "density", density);
    WriteBytes(folder / "itab", itab);
    std::string spot;
    // One line per channel: "1" for the last `spots` channels, "0" for the rest.
    for (int k = 0; k < channels; ++k) spot += k >= channels - options.spots ? "1\n" : "0\n";
    WriteText(folder / "spot", spot);
  } else {
    const std::vector<std::uint8_t> image = ModelImage(options);
    WriteBytes(folder / "klt", image);
    // `klt_pos` starts with one little-endian int32 count per plane. After them come the (row,
    // column) byte pairs of occupied cells, plane by plane and row-major within a plane. Cells are
    // found by the flag byte ModelImage sets, read through CheckKltImage's offsets.
    if (options.cellList) {
      auto layout = legacy::CheckKltImage(image);
      std::vector<std::uint8_t> list(std::size_t(layout->header.planes) * 4);
      for (int p = 0; p < layout->header.planes; ++p) {
        std::int32_t count = 0;
        for (int y = 0; y < layout->header.rows; ++y)
          for (int x = 0; x < layout->header.columns; ++x)
            if (image[layout->gridOffset + ((x + layout->header.columns * (y + std::size_t(layout->header.rows) * p))) *
                                               layout->cellLength] != 0) {
              list.push_back(std::uint8_t(y));
              list.push_back(std::uint8_t(x));
              ++count;
            }
        platform::storeLE<std::int32_t>(list, std::size_t(p) * 4, count);
      }
      WriteBytes(folder / "klt_pos", list);
    }
  }

  if (options.labTable) {
    // One 2^24-byte block per process ink plus one, so four inks and no spots give 5 << 24 =
    // 83,886,080 bytes. ftruncate sets that length without writing any data.
    const std::size_t length = std::size_t(channels - options.spots + 1) << 24;
    const int fd = ::open((folder / "labtab").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0 || ftruncate(fd, off_t(length)) != 0) throw std::runtime_error("cannot make labtab");
    ::close(fd);
  }
  if (options.altBlack) WriteBytes(folder / "ablack", AltBlackTable(10));
  if (options.photoProfile) WriteRgbProfile(folder / "photomode");
  return options.name;
}

}  // namespace calibration_test
