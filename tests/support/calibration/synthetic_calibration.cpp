/*
 * Writes synthetic calibration folders for tests from a list of ink names. InkIdsOf resolves the
 * names to ink ids, and PlanChannels groups ink positions into channels. SettingsRecord, Parms,
 * MeasuredDensityTest and MeasuredCalibrationPage build the contents of `cfg`, `parms`,
 * `density_test` and `calibration_page`. The last two print their spectra through a PrintingModel
 * built from the same ids. Write removes any folder of that name and writes the files the Options
 * ask for. The helpers at the end locate folders under the calibration root and read, write and
 * snapshot their bytes.
 */
#include "tests/support/calibration/synthetic_calibration.h"

#include <algorithm>
#include <fstream>
#include <numeric>
#include <stdexcept>

#include "calibration/folder/mix_parms.h"
#include "calibration/colorimetry/reflectance_helpers.h"
#include "calibration/store/calibration_store.h"
#include "foundation/inks/ink_table.h"
#include "foundation/records/driver_devmode.h"

namespace calibration_test {

using simulation::PrintingModel;

namespace {

namespace fs = std::filesystem;

const InkTableRow& ink(std::uint8_t id) {
  const InkTableRow* row = FindInk(id);
  // An unknown id throws invalid_argument, so each ink lookup in this file stops there instead of
  // using a null row.
  if (row == nullptr) throw std::invalid_argument("no ink with id " + std::to_string(id));
  return *row;
}

// The amounts per ink position that print the given channel values: each channel through
// its dark ink.
std::vector<std::uint8_t> amountsOf(const std::vector<PlannedChannel>& plan, std::size_t inkCount,
                                    std::span<const std::uint8_t> channelValues) {
  std::vector<std::uint8_t> amounts(inkCount);
  for (std::size_t c = 0; c < plan.size() && c < channelValues.size(); ++c)
    amounts[static_cast<std::size_t>(plan[c].inkPositions.front())] = channelValues[c];
  return amounts;
}

// A plain separation for the synthetic page: black from the darkness, each colour channel
// from the primaries its ink absorbs.
std::vector<std::uint8_t> separate(const std::vector<PlannedChannel>& plan, const std::vector<std::uint8_t>& inkIds,
                                   int red, int green, int blue) {
  std::vector<std::uint8_t> values(plan.size());
  // Black takes 255 minus the brightest primary. A colour ink takes the smallest gap between the
  // brightest primary and each primary its display colour is dark in (below 128). For RGB (255,
  // 128, 0), black is 0, an ink dark only in blue gets 255 and one dark only in green gets 127.
  // Other ink kinds stay 0.
  int max = std::max({red, green, blue});
  std::array<int, 3> rgb = {red, green, blue};
  for (std::size_t c = 0; c < plan.size(); ++c) {
    const InkTableRow& row = ink(inkIds[static_cast<std::size_t>(plan[c].inkPositions.front())]);
    if (row.kind == InkKind::Black) {
      values[c] = static_cast<std::uint8_t>(255 - max);
    } else if (row.kind == InkKind::Colour) {
      std::array<std::uint8_t, 3> display = {row.red(), row.green(), row.blue()};
      int amount = 255;
      for (std::size_t p = 0; p < 3; ++p)
        if (display[p] < 128) amount = std::min(amount, max - rgb[p]);
      values[c] = static_cast<std::uint8_t>(std::clamp(amount, 0, 255));
    }
  }
  return values;
}

void labelRow(CalibrationPage& page, int row) {
  // Column 0 of a header row reads "--" and each later column carries its own number.
  page.record(row, 0)->makeLabel("--");
  for (int column = 1; column < page.header.columns; ++column)
    page.record(row, column)->makeLabel(std::to_string(column));
}

std::string rowLabel(int patchRow) {
  // Rows 0 to 25 are single letters A to Z. From 26 on, two letters: 26 gives "AA", 27 gives "AB"
  // and 52 gives "BA".
  if (patchRow <= 25) return std::string(1, static_cast<char>('A' + patchRow));
  return {static_cast<char>(patchRow / 26 + 64), static_cast<char>(patchRow % 26 + 65)};
}

}  // namespace

std::vector<std::uint8_t> InkIdsOf(const std::vector<std::string>& inkNames) {
  std::vector<std::uint8_t> ids;
  for (const std::string& name : inkNames) {
    std::optional<std::uint8_t> id = FindInkId(name);
    // Throws on the first unknown name, so a returned list has one id per name, in order.
    if (!id) throw std::invalid_argument("no ink named " + name);
    ids.push_back(*id);
  }
  return ids;
}

std::vector<PlannedChannel> PlanChannels(const std::vector<std::uint8_t>& inkIds) {
  std::vector<PlannedChannel> plan;
  auto channelOf = [&](std::int32_t group) -> PlannedChannel* {
    for (PlannedChannel& channel : plan)
      if (channel.group == group) return &channel;
    return nullptr;
  };
  // One channel per hue group among Black and Colour inks. A later ink of a group already seen
  // replaces the channel's first position, so the last such ink in ink order becomes the dark ink.
  for (std::size_t position = 0; position < inkIds.size(); ++position) {
    const InkTableRow& row = ink(inkIds[position]);
    if (row.kind != InkKind::Black && row.kind != InkKind::Colour) continue;
    if (PlannedChannel* channel = channelOf(row.hue)) {
      channel->inkPositions.front() = static_cast<int>(position);
    } else {
      plan.push_back({std::string(row.name), {static_cast<int>(position)}, row.hue});
    }
  }
  // Grey and light inks then join the channel of their hue group, after the dark ink and in ink
  // order. A group with no dark ink has no channel, so its light inks get none.
  for (PlannedChannel& channel : plan)
    for (std::size_t position = 0; position < inkIds.size(); ++position)
      if (ink(inkIds[position]).kind == InkKind::GreyOrLight && ink(inkIds[position]).hue == channel.group)
        channel.inkPositions.push_back(static_cast<int>(position));
  // The sort comes before the shared kinds are added, so spot, transparent, white and glossy
  // channels follow the sorted ones in the order they are added.
  std::stable_sort(plan.begin(), plan.end(),
                   [](const PlannedChannel& a, const PlannedChannel& b) { return a.group < b.group; });

  auto addShared = [&](InkKind kind, const std::string& name) {
    for (std::size_t position = 0; position < inkIds.size(); ++position) {
      const InkTableRow& row = ink(inkIds[position]);
      if (row.kind != kind) continue;
      std::string channelName = name.empty() ? std::string(row.name) : name;
      auto found = std::find_if(plan.begin(), plan.end(), [&](const PlannedChannel& channel) {
        // Spots match by name, the ink table's own since the name passed is empty, so spots with
        // the same name share a channel. The other kinds join any channel whose group equals the
        // ink's hue, or else open one under the fixed name.
        return kind == InkKind::Spot ? channel.name == channelName : channel.group == row.hue;
      });
      if (found == plan.end())
        plan.push_back({channelName, {static_cast<int>(position)}, row.hue});
      else
        found->inkPositions.push_back(static_cast<int>(position));
    }
  };
  addShared(InkKind::Spot, "");
  addShared(InkKind::Transparent, "Transparent");
  addShared(InkKind::White, "White");
  addShared(InkKind::Glossy, "Glossy");
  return plan;
}

std::vector<std::uint8_t> SyntheticCalibration::SettingsRecord(const Options& options) {
  // More than 16 inks throw before anything is built; unknown names throw later, from InkIdsOf.
  if (options.inks.size() > 16) throw std::invalid_argument("at most 16 inks");
  std::vector<std::uint8_t> bytes(options.recordLength);
  // The driver's part: recognisable bytes that must survive every load and save.
  for (std::size_t i = devmode::kHeadLength; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + 3);
  DevmodeView head(bytes);
  head.setModelName("Synthetic printer");
  head.setCalibrationVersion(options.version);
  head.setDotSetting(options.dotSetting);
  platform::storeLE(bytes, devmode::kHorizontalResolutionOffset, std::int16_t{720});
  platform::storeLE(bytes, devmode::kVerticalResolutionOffset, std::int16_t{720});
  head.setChannelCount(static_cast<std::int8_t>(options.inks.size()));
  head.setCalibrationMode(options.mode);
  head.setCalibrationName(options.name);
  std::vector<std::uint8_t> ids = InkIdsOf(options.inks);
  for (std::size_t position = 0; position < ids.size(); ++position) head.setInkId(position, ids[position]);
  head.setModelGroup(1);
  return bytes;
}

CalibrationParms SyntheticCalibration::Parms(const Options& options) {
  CalibrationParms parms = CalibrationParms::NewObjectDefaults();
  parms.state = options.state;
  parms.rgbInkLimit = 260;
  parms.iccProfile = options.profile == ProfileKind::kNone ? 0 : 1;
  parms.renderingIntent = 1;
  parms.SetUcrCurveName("Soft");
  // The curve falls by 1/1024 per entry from 1, so entry 512 holds 0.5.
  for (std::size_t i = 0; i < parms.UcrCurve.size(); ++i) parms.UcrCurve[i] = 1.0F - static_cast<float>(i) / 1024.0F;
  parms.defaultColourMode = 1;
  // A grid of zero or less falls back to 9 here, although Write then writes no calibration page.
  parms.gridSize = options.calibrationPageGrid > 0 ? options.calibrationPageGrid : 9;
  parms.lightCrossPoint = 170;
  // Reserved bytes that are not zero show that a record is kept byte for byte.
  std::iota(parms.reserved.begin(), parms.reserved.end(), std::uint8_t{1});
  return parms;
}

DensityTest SyntheticCalibration::MeasuredDensityTest(const Options& options) {
  std::vector<std::uint8_t> ids = InkIdsOf(options.inks);
  std::vector<PlannedChannel> plan = PlanChannels(ids);
  PrintingModel model(ids);
  // Density patches count as measured from state 2 on; calibration page patches only from state 4.
  bool measured = options.state >= 2;

  DensityTest test;
  test.header.stepsPerRow = kDensityStepsPerRow;
  // One row for the paper plus one per planned channel. Row 0 holds the paper patch at column 0
  // and the step labels after it.
  test.header.rows = static_cast<std::int32_t>(plan.size()) + 1;
  std::copy(kDensityStepPercentages.begin(), kDensityStepPercentages.end(), test.header.stepTable.begin());
  test.header.recordsSlot = {0x10, 0x20, 0x30, 0x40};
  test.records.resize(static_cast<std::size_t>(test.header.rows * test.header.stepsPerRow));

  PatchRecord& paper = *test.record(0, 0);
  paper.setKind(kPatchPaper);
  paper.setSpectrum(model.Paper());
  paper.setMeasured(measured);
  for (int step = 1; step <= kDensityStepCount; ++step)
    test.record(0, step)->makeLabel(std::to_string(kDensityStepPercentages[static_cast<std::size_t>(step - 1)]) + "%");

  std::size_t spotIndex = 0;
  for (std::size_t c = 0; c < plan.size(); ++c) {
    int position = plan[c].inkPositions.front();
    const InkTableRow& row = ink(ids[static_cast<std::size_t>(position)]);
    PatchRecord& header = *test.record(static_cast<int>(c) + 1, 0);
    std::string name = plan[c].name;
    // Spot channels take names from spotNames in plan order; once the list runs out, the plan's
    // name stays.
    if (row.kind == InkKind::Spot) {
      if (spotIndex < options.spotNames.size()) name = options.spotNames[spotIndex];
      ++spotIndex;
    }
    header.makeInkHeader(100, static_cast<std::int32_t>(row.kind), name);
    if (row.kind == InkKind::Spot) {
      int red = 0, green = 0, blue = 0;
      SpectrumToRgb(model.PrintInk(position, 255), red, green, blue);
      std::span<std::uint8_t, kPatchRecordLength> bytes = header.mutableBytes();
      bytes[PatchRecord::kSpotColourOffset] = static_cast<std::uint8_t>(red);
      bytes[PatchRecord::kSpotColourOffset + 1] = static_cast<std::uint8_t>(green);
      bytes[PatchRecord::kSpotColourOffset + 2] = static_cast<std::uint8_t>(blue);
    }
    for (int step = 1; step <= kDensityStepCount; ++step) {
      int percent = kDensityStepPercentages[static_cast<std::size_t>(step - 1)];
      // percent × 255 / 100 in integers, so 50 % gives 127. lighten moves the display colour
      // toward white by the missing share: component 0 at 50 % becomes 255 × 50 / 100 = 127, and
      // at 100 % the display colour is kept.
      auto value = static_cast<std::uint8_t>(percent * 255 / 100);
      std::vector<std::uint8_t> channelValues(plan.size());
      channelValues[c] = value;
      PatchRecord& patch = *test.record(static_cast<int>(c) + 1, step);
      patch.makePatch(channelValues);
      auto lighten = [percent](std::uint8_t component) {
        return static_cast<std::uint8_t>(component + (255 - component) * (100 - percent) / 100);
      };
      patch.setRgb(lighten(row.red()), lighten(row.green()), lighten(row.blue()));
      // The spectrum is the channel's first ink printed alone through the model at the patch's
      // level.
      patch.setSpectrum(model.PrintInk(position, value));
      patch.setMeasured(measured);
    }
  }
  return test;
}

CalibrationPage SyntheticCalibration::MeasuredCalibrationPage(const Options& options) {
  const int n = options.calibrationPageGrid;
  // Sides outside 2 to 9 throw; the levels below divide by n − 1.
  if (n < 2 || n > 9) throw std::invalid_argument("a synthetic calibration page has a grid side of 2 to 9");
  std::vector<std::uint8_t> ids = InkIdsOf(options.inks);
  std::vector<PlannedChannel> plan = PlanChannels(ids);
  PrintingModel model(ids);
  bool measured = options.state >= 4;
  auto channels = static_cast<int>(plan.size());

  CalibrationPage page;
  page.header.recordsSlot = {0x50, 0x60, 0x70, 0x80};
  auto placePatch = [&](PatchRecord& patch, const std::vector<std::uint8_t>& values) {
    patch.makePatch(values);
    // Each spectrum is the model's print of the patch's channel values as mapped by amountsOf, so
    // only dark inks print.
    patch.setSpectrum(model.Print(amountsOf(plan, ids.size(), values)));
    patch.setMeasured(measured);
  };

  if (options.version >= 700) {
    // The mixing chart: for every pair of neighbouring hue channels a cube of black and
    // the two channels, 24 patches a row and a header row before every ten patch rows.
    constexpr int kPerRow = 24;
    std::vector<std::vector<std::uint8_t>> patches;
    // Pairs run (1, 2), (2, 3), …, (channels − 1, 1), giving channels − 1 cubes of n³ patches with
    // channel 0 as the black axis. Levels are k × 255 / (n − 1) in integers: 0, 31, 63, …, 255 for
    // n = 9.
    for (int i = 0; i + 1 < channels; ++i) {
      int first = i + 1;
      int second = channels == i + 2 ? 1 : i + 2;
      for (int k = 0; k < n; ++k)
        for (int l = 0; l < n; ++l)
          for (int m = 0; m < n; ++m) {
            std::vector<std::uint8_t> values(static_cast<std::size_t>(channels));
            values[0] = static_cast<std::uint8_t>(k * 255 / (n - 1));
            values[static_cast<std::size_t>(first)] = static_cast<std::uint8_t>(l * 255 / (n - 1));
            values[static_cast<std::size_t>(second)] = static_cast<std::uint8_t>(m * 255 / (n - 1));
            patches.push_back(values);
          }
    }
    // With four channels and n = 9 there are 3 × 729 = 2187 patches in 92 rows of 24, and 92 + 91
    // / 10 + 1 = 102 rows in all. The header rows fall at y = 0, 11, …, 99, which matches y % 11
    // below.
    int patchRows = static_cast<int>((patches.size() + kPerRow - 1) / kPerRow);
    page.header.columns = kPerRow + 1;
    page.header.rows = patchRows + (patchRows - 1) / 10 + 1;
    page.records.resize(static_cast<std::size_t>(page.header.columns * page.header.rows));
    std::size_t next = 0;
    int patchRow = 0;
    for (int y = 0; y < page.header.rows; ++y) {
      if (y % 11 == 0) {
        labelRow(page, y);
        continue;
      }
      page.record(y, 0)->makeLabel(rowLabel(patchRow++));
      // The last patch row may be partly filled; its remaining records stay as the resize left
      // them.
      for (int column = 1; column < page.header.columns && next < patches.size(); ++column)
        placePatch(*page.record(y, column), patches[next++]);
    }
    return page;
  }

  // The RGB grid: a 3 x 3 arrangement of n x n blocks, red down and green across each
  // block, blue by block; a header row before every n patch rows.
  page.header.columns = 3 * n + 1;
  page.header.rows = 3 * (n + 1);
  page.records.resize(static_cast<std::size_t>(page.header.columns * page.header.rows));
  const float step = 255.0F / static_cast<float>(n - 1);
  int k = 0;
  for (int y = 0; y < page.header.rows; ++y) {
    if (y % (n + 1) == 0) {
      labelRow(page, y);
      continue;
    }
    page.record(y, 0)->makeLabel(rowLabel(k));
    for (int column = 1; column < page.header.columns; ++column) {
      // k counts patch rows only, skipping header rows. At n = 9, patch row k = 10 and column 12
      // get red from 10 % 9 = 1 (31), green from 11 % 9 = 2 (63) and blue from 10 / 9 + 3 × (11 /
      // 9) = 4 (127), each truncated after multiplying by the float step.
      auto red = static_cast<std::uint8_t>(static_cast<int>(static_cast<float>(k % n) * step));
      auto green = static_cast<std::uint8_t>(static_cast<int>(static_cast<float>((column - 1) % n) * step));
      // Blue level k / n within the block, three levels a block across.
      auto blue = static_cast<std::uint8_t>(static_cast<int>(static_cast<float>(k / n + 3 * ((column - 1) / n)) * step));
      PatchRecord& patch = *page.record(y, column);
      placePatch(patch, separate(plan, ids, red, green, blue));
      // The requested RGB is stored next to the separated channel values.
      patch.setRgb(red, green, blue);
    }
    ++k;
  }
  return page;
}

std::string SyntheticCalibration::Write(const Options& options) {
  fs::path folder = CalibrationFolder(options.name);
  fs::remove_all(folder);
  fs::create_directories(folder);
  // `cfg` is always written first; `heads` lists the ink names one per line with CRLF endings.
  WriteBytes(folder / "cfg", SettingsRecord(options));

  std::string heads;
  for (const std::string& name : options.inks) heads += name + "\r\n";
  WriteText(folder / "heads", heads);

  // `parms` exists only from state 1 on.
  if (options.state > 0) {
    std::array<std::uint8_t, CalibrationParms::kLength> parms = Parms(options).Encode();
    WriteBytes(folder / "parms", std::vector<std::uint8_t>(parms.begin(), parms.end()));
  }
  if (options.writeDensityTest) WriteBytes(folder / "density_test", EncodeDensityTest(MeasuredDensityTest(options)));
  // Any positive grid writes a page, and MeasuredCalibrationPage throws for sides above 9.
  if (options.calibrationPageGrid > 0)
    WriteBytes(folder / "calibration_page", EncodeCalibrationPage(MeasuredCalibrationPage(options)));
  if (options.writeMixParms) {
    std::vector<std::uint8_t> ids = InkIdsOf(options.inks);
    MixParmsTable table{};
    for (std::size_t position = 0; position < ids.size(); ++position) {
      // Each ink's defaults get peak output + 5 and padding bytes A5 5A, so the stored table
      // differs from the kind's plain defaults.
      table[position] = MixParms::DefaultsFor(ink(ids[position]).kind);
      table[position].peakOutput += 5.0F;
      table[position].padding = {0xA5, 0x5A};
    }
    std::array<std::uint8_t, kMixParmsFileLength> bytes = EncodeMixParms(table);
    WriteBytes(folder / "mix_parms", std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
  }
  // kNone writes no profile; both the RGB and the CMYK kind write to `profile.icc`.
  if (options.profile == ProfileKind::kRgb) WriteRgbProfile(folder / "profile.icc");
  if (options.profile == ProfileKind::kCmyk) WriteDeviceProfile(folder / "profile.icc", 4);
  return options.name;
}

// Every folder path hangs off GetCalibrationRoot, so RemoveAllCalibrations deletes all of them at
// once.
fs::path CalibrationRoot() { return fs::path(GetCalibrationRoot()); }

fs::path CalibrationFolder(std::string_view name) { return CalibrationRoot() / name; }

void RemoveAllCalibrations() { fs::remove_all(CalibrationRoot()); }

std::vector<std::uint8_t> ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  // Throws runtime_error when the file cannot be opened; otherwise returns its whole content.
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void WriteBytes(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
  // Parent folders are created first, an existing file is truncated, and a failed write throws.
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

void WriteText(const fs::path& path, std::string_view text) {
  WriteBytes(path, std::vector<std::uint8_t>(text.begin(), text.end()));
}

std::map<std::string, std::vector<std::uint8_t>> SnapshotFolder(const fs::path& folder) {
  std::map<std::string, std::vector<std::uint8_t>> files;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
    // Keys are paths relative to the folder. Directories map to empty contents, just as empty
    // files do.
    std::string key = fs::relative(entry.path(), folder).string();
    files[key] = entry.is_directory() ? std::vector<std::uint8_t>{} : ReadBytes(entry.path());
  }
  return files;
}

}  // namespace calibration_test
