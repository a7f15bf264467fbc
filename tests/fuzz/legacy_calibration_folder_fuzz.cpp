// Loading a calibration folder of the older versions (below 600) and using it. The first
// input byte chooses one of five legacy folders (model images with L* or hue planes, 12-
// and 16-byte heads, spot inks, and the spectral form without an image) and the mode it
// is opened in; the rest is laid over that folder's files (folder_overlay.h), so any of
// them can be replaced, patched, added or removed. The folder's file names and the head
// fields worth patching are in its dictionary (tests/fuzz/dict/legacy_calibration_folder.dict).
//
// The folder opens, or is refused with a text (calibration_fuzzing.h). An opened calibration
// has counts that fit its tables; it then separates RGB and Lab colours, previews ink
// combinations, builds the colour maps of the designs the print server maps (palettes,
// colour groups, channel designs with colourways of every colour kind, layered designs)
// and the driver's separation record, and every result it hands on lies in range.

#include <array>
#include <filesystem>
#include <numeric>
#include <span>
#include <string>
#include <vector>

#include "calibration/conversion/screening_matrices.h"
#include "calibration/factory/calibration_factory.h"
#include "calibration/legacy/klt_image.h"
#include "calibration/object/klt_variants.h"
#include "calibration/store/calibration_store.h"
#include "foundation/records/driver_devmode.h"
#include "tests/fuzz/calibration_fuzzing.h"
#include "tests/fuzz/folder_overlay.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/support/calibration/legacy_folder.h"

namespace {

namespace ct = calibration_test;
namespace fs = std::filesystem;

constexpr int kBaseCount = 5;
constexpr int kModes[] = {4, -1};  // normal, spot colours
constexpr std::int32_t kDefaultDataFlag = 2;

ct::LegacyFolder::Options baseOptions(int index) {
  ct::LegacyFolder::Options o;
  o.name = "Legacy" + std::to_string(index);
  o.planes = 6;
  o.columns = 8;
  o.rows = 8;
  switch (index) {
    case 0:
      o.version = 300;
      o.cellList = true;
      break;
    case 1:
      o.version = 340;
      o.photoProfile = true;
      break;
    case 2:
      o.version = 420;
      o.inks = {"Black", "Cyan", "Magenta", "Yellow", "Spot1"};
      o.spots = 1;
      o.altBlack = true;
      break;
    case 3:
      o.version = 500;
      o.cellList = true;
      o.nameSuffix = "\r\n";
      break;
    default:
      o.version = 584;
      o.spectral = true;
      break;
  }
  return o;
}

// The folders are written once; each input starts again from their files.
const std::vector<fuzz::CalibrationBase>& bases() {
  static const std::vector<fuzz::CalibrationBase> made = [] {
    fuzz::privateFolder();  // before anything resolves the calibration root
    // The separation record needs a growth order: the cells in reading order.
    std::vector<std::uint8_t> order(kGrowthOrderBytes);
    for (int k = 0; k < kScreenCells; ++k) {
      order[std::size_t(k)] = std::uint8_t(k / kScreenSide);
      order[std::size_t(kScreenCells + k)] = std::uint8_t(k % kScreenSide);
    }
    const fs::path matrices = fuzz::writeFile("matrices/" + std::string(kScreeningMatrixFile), order);
    SetScreeningMatrixFolderForTesting(matrices.parent_path().string());
    std::vector<fuzz::CalibrationBase> list;
    for (int index = 0; index < kBaseCount; ++index) {
      const std::string name = ct::LegacyFolder::Write(baseOptions(index));
      list.push_back(fuzz::keepCalibrationBase(name));
    }
    return list;
  }();
  return made;
}

void checkCounts(const KLT_CLASS& calibration) {
  const auto* legacyModel = dynamic_cast<const KLT_CLASS_V100*>(&calibration);
  if (legacyModel == nullptr) {
    fuzz::expect(calibration.channelCount >= 0 && calibration.channelCount <= kMaxCalibrationChannels,
                 "a spot calibration opened with an ink count outside 0..16");
    return;
  }
  fuzz::expect(calibration.channelCount >= 1 && calibration.channelCount <= legacy::kMaxModelChannels,
               "a legacy calibration opened with a channel count outside 1..12");
  fuzz::expect(calibration.processChannelCount >= 2 && calibration.spotChannelCount >= 0 &&
                   calibration.processChannelCount + calibration.spotChannelCount == calibration.channelCount,
               "a legacy calibration opened with process and spot inks that do not make its channels");
  fuzz::expect(calibration.whiteChannelCount >= 0 && calibration.whiteChannelCount < kMaxCalibrationChannels,
               "a legacy calibration opened with more white inks than channels");
}

void checkDeviceColour(int red, int green, int blue) {
  auto inRange = [](int v) { return v >= 0 && v <= 255; };
  fuzz::expect(inRange(red) && inRange(green) && inRange(blue), "an ink combination previews outside 0..255");
}

// Colours round the hue circle, the grey axis and beyond the gamut.
constexpr std::array<std::array<int, 3>, 9> kRgbColours{{
    {0, 0, 0}, {255, 255, 255}, {128, 128, 128}, {255, 0, 0}, {0, 255, 0},
    {0, 0, 255}, {255, 255, 0}, {40, 200, 180}, {20, 10, 30},
}};
constexpr std::array<std::array<float, 3>, 6> kLabColours{{
    {50, 20, -30}, {0, 0, 0}, {100, 0, 0}, {60, -80, 70}, {30, 120, -120}, {-5, 300, 300},
}};

void separate(KLT_CLASS& calibration) {
  const std::size_t c = std::size_t(calibration.channelCount);
  // Exactly the calibration's channels: a separation that writes past them is caught.
  std::vector<std::uint8_t> inks(c);
  for (std::size_t i = 0; i < kRgbColours.size(); ++i) {
    const auto& [red, green, blue] = kRgbColours[i];
    calibration.whiteMode = int(i % 4);
    calibration.RgbToInks(red, green, blue, inks);
    calibration.RgbToInksB(red, green, blue, inks);
    int r = 0, g = 0, b = 0;
    calibration.InksToDevice(inks, r, g, b);
    checkDeviceColour(r, g, b);
  }
  for (int search : {0, 1}) {
    calibration.parms.outOfGamutSearchMode = std::uint8_t(search);
    for (const auto& [L, a, b] : kLabColours) {
      const int found = calibration.LabToInks(L, a, b, inks);
      fuzz::expect(found == 0 || found == 1, "a Lab colour separated with a result other than 0 or 1");
      float l2 = 0, a2 = 0, b2 = 0;
      calibration.InksToLab(inks, l2, a2, b2);
      int red = 0, green = 0, blue = 0;
      calibration.LabToDevice(L, a, b, red, green, blue);
      checkDeviceColour(red, green, blue);
    }
  }
}

// ---- The designs the print server maps ----------------------------------------------

constexpr std::size_t kDesignEntries = 8;
// Ink mix, RGB through either image stream, added inks: the renderings a layout asks for.
constexpr int kRenderWords[] = {0x000, 0x100, 0x110, 0x200};

// A design channel of `levels` levels rising to full tint, with its level in each entry.
PxfChannel designChannel(std::string name, std::array<std::uint8_t, 3> rgb, int levels, int weight,
                         std::vector<std::uint8_t> entryLevels) {
  PxfChannel channel;
  channel.name = std::move(name);
  channel.red = rgb[0], channel.green = rgb[1], channel.blue = rgb[2];
  channel.levelCount = std::uint16_t(levels);
  for (int l = 0; l < levels; ++l) channel.opacity[l] = channel.tint[l] = std::uint8_t(l * 255 / (levels - 1));
  channel.weight = std::int8_t(weight);
  channel.entryLevels = std::move(entryLevels);
  return channel;
}

// A colourway colour of the kind, its values drawn from `seed`.
ColorwayColor colourOfKind(std::uint8_t kind, int seed) {
  ColorwayColor colour;
  colour.kind = kind;
  colour.red = std::uint8_t(40 * seed);
  colour.green = std::uint8_t(255 - 30 * seed);
  colour.blue = std::uint8_t(90 + 20 * seed);
  colour.ownRgb = {std::uint8_t(200 - 20 * seed), std::uint8_t(60 + 10 * seed), 128};
  colour.lab = {float(30 + 8 * seed), float(50 - 15 * seed), float(-40 + 12 * seed)};
  std::array<float, 16> reflectance{};
  for (std::size_t band = 0; band < reflectance.size(); ++band)
    reflectance[band] = float((band * 7 + std::size_t(seed) * 13) % 90 + 5);
  colour.spectra = {reflectance};
  for (std::size_t ink = 0; ink < colour.inks.size(); ++ink)
    colour.inks[ink] = std::uint8_t((ink * 50 + std::size_t(seed) * 70) % 256);
  return colour;
}

constexpr std::uint8_t kEveryKind[] = {kColorKindRgb,      kColorKindOwnRgb, kColorKindLab,
                                       kColorKindSpectrum, kColorKindInks,   kColorKindNone};

PxfColorway colourwayOfKinds(std::size_t records, std::size_t firstKind) {
  PxfColorway colourway{"Fuzz", {}};
  for (std::size_t i = 0; i < records; ++i)
    colourway.colors.push_back(colourOfKind(kEveryKind[(firstKind + i) % std::size(kEveryKind)], int(i)));
  return colourway;
}

PxfImageInfo palette() {
  PxfImageInfo info;
  info.entryCount = int(kDesignEntries);
  info.palette.resize(kDesignEntries);
  for (std::size_t e = 0; e < kDesignEntries; ++e)
    info.palette[e] = {255, std::uint8_t(30 * e), std::uint8_t(255 - 30 * e), std::uint8_t(90 + 20 * e)};
  return info;
}

// A ground and four channels of every weight sign, one named like the spot ink of the
// spot base, one a special layer; the entries hold them in every pairing.
std::vector<PxfChannel> designChannels() {
  return {designChannel("Ground", {250, 240, 220}, 2, 0, {1, 1, 1, 1, 1, 1, 1, 1}),
          designChannel("Red", {200, 30, 40}, 3, 0, {0, 1, 2, 0, 2, 1, 0, 2}),
          designChannel("Blue", {20, 60, 180}, 4, 50, {0, 0, 3, 1, 2, 0, 3, 3}),
          designChannel("Spot1", {0, 150, 80}, 2, -40, {0, 0, 0, 1, 1, 1, 0, 1}),
          designChannel("@white", {255, 255, 255}, 2, 0, {0, 1, 0, 0, 0, 1, 1, 1})};
}

struct Design {
  PxfImageInfo info;
  int colourway;
  int layered;
};

// What the print server maps: palettes as they are, recoloured by groups or entry by entry;
// channel designs in their own colours, in a colourway of every colour kind or of measured
// colours; layered designs.
std::vector<Design> designs() {
  std::vector<Design> list;
  list.push_back({palette(), -1, 0});

  PxfImageInfo grouped = palette();
  grouped.groups = {{30, 225, 90, {0, 2, 4}}, {120, 135, 170, {1, 5, 7}}};
  grouped.colorways = {colourwayOfKinds(grouped.groups.size(), 0)};
  list.push_back({grouped, 0, 0});

  PxfImageInfo perEntry = palette();
  perEntry.colorways = {colourwayOfKinds(kDesignEntries, 0)};
  list.push_back({perEntry, 0, 0});

  PxfImageInfo channels;
  channels.imageType = kPxfTypeMultiChannel;
  channels.entryCount = int(kDesignEntries);
  channels.channels = designChannels();
  channels.colorways = {colourwayOfKinds(channels.channels.size(), 0), colourwayOfKinds(channels.channels.size(), 3)};
  for (int colourway : {-1, 0, 1}) {
    list.push_back({channels, colourway, 0});
    list.push_back({channels, colourway, 1});
  }

  PxfImageInfo measured = channels;
  measured.colorways = {{"Measured", {}}};
  for (std::size_t ch = 0; ch < measured.channels.size(); ++ch)
    measured.colorways[0].colors.push_back(colourOfKind(kColorKindSpectrum, int(ch)));
  list.push_back({measured, 0, 0});
  return list;
}

void buildColourMaps(KLT_CLASS& calibration) {
  static const std::vector<Design> kDesigns = designs();
  std::array<std::uint8_t, 256> tone{};
  std::iota(tone.begin(), tone.end(), 0);
  // A spot calibration's pixels carry device inks: its maps have a row an entry, layered or not.
  const bool mixesLayers = dynamic_cast<const KLT_CLASS_V100*>(&calibration) != nullptr;
  for (const Design& design : kDesigns) {
    // A layered map has a row for every set of the channels after the first.
    const std::size_t rows = design.layered != 0 && mixesLayers
                                 ? std::size_t{1} << (design.info.channels.size() - 1)
                                 : std::size_t(design.info.entryCount);
    // The rendering makes no layered map of its own.
    const std::span<const int> renderWords =
        std::span(kRenderWords).first(design.layered != 0 ? 1 : std::size(kRenderWords));
    for (const int renderWord : renderWords) {
      // The builders rewrite the description: each map starts from the design.
      PxfImageInfo info = design.info;
      ClearCalibrationError();
      const ColourMap map =
          calibration.CreateImageColormap(info, design.colourway, tone, design.layered, renderWord, nullptr);
      if (!map) {
        fuzz::expect(!GetCalibrationError().empty(), "a colour map was refused without a text");
        continue;
      }
      fuzz::expect(map->size() >= rows * std::size_t(calibration.channelCount),
                   "a colour map holds fewer rows than the design has entries");
    }
  }
}

// The driver reads each printed ink's matrix rows from the block: they must be there.
void buildSeparationRecord(KLT_CLASS& calibration) {
  const int drops = ConstDevmodeView(std::span<const std::uint8_t>(calibration.settingsHead)).dotSetting();
  const std::size_t rows = drops == 1 ? 1 : 3;
  for (std::int32_t flags : {0, kDefaultDataFlag}) {
    ClearCalibrationError();
    const ColorSepData* record = calibration.GetColorSepData(flags);
    if (record == nullptr) {
      fuzz::expect(!GetCalibrationError().empty(), "a separation record was refused without a text");
      continue;
    }
    const std::size_t inksHeld = calibration.colourSepMatrices.size() / (rows * kScreenCells);
    fuzz::expect(record->channelCount >= 0 && record->channelCount <= kColorSepInks,
                 "a separation record with more channels than a pixel holds");
    for (int i = 0; i < kColorSepInks; ++i) {
      const std::int32_t channel = record->inkChannels[std::size_t(i)];
      if (channel == kInkNotPrinted) continue;
      fuzz::expect(channel >= 0 && channel < kColorSepInks, "a printed ink fed from no channel of a pixel");
      fuzz::expect(record->matrices != nullptr && std::size_t(i) < inksHeld, "a printed ink without its matrices");
    }
  }
  std::array<std::uint8_t, 2 * kColorSepInks> map{};
  const int inks = calibration.GetInkChannelMap(map);
  fuzz::expect(inks >= 0 && inks <= kColorSepInks, "an ink channel map of more inks than a record holds");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const fuzz::CalibrationBase& base = bases()[data[0] % bases().size()];
  const int mode = kModes[(data[0] / bases().size()) % std::size(kModes)];
  const fs::path folder = fuzz::restoreCalibrationBase(base);
  fuzz::LayOverFolder(folder, {data + 1, size - 1});

  ClearCalibrationError();
  std::unique_ptr<KLT_CLASS> calibration = OpenCalibration(base.name, mode);
  if (!calibration) {
    fuzz::expectRefusalExplained(folder);
    return 0;
  }
  checkCounts(*calibration);
  separate(*calibration);
  buildColourMaps(*calibration);
  buildSeparationRecord(*calibration);
  CloseCalibration(std::move(calibration));
  return 0;
}
