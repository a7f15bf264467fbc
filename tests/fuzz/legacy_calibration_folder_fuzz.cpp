// Loading a calibration folder of the older versions (below 600) and using it. The first
// input byte chooses one of five legacy folders (model images with L* or hue planes, 12-
// and 16-byte heads, spot inks, and the spectral form without an image) and the mode it
// is opened in; the rest is laid over that folder's files (folder_overlay.h), so any of
// them can be replaced, patched, added or removed. The folder's file names and the head
// fields worth patching are in its dictionary (tests/fuzz/dict/legacy_calibration_folder.dict).
//
// The folder opens, or is refused with a text (calibration_fuzzing.h). An opened calibration
// has counts that fit its tables; it then separates RGB and Lab colours, previews ink
// combinations, builds a palette's colour maps and the driver's separation record, and
// every result it hands on lies in range.

#include <array>
#include <filesystem>
#include <numeric>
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
constexpr int kRgbRenderingKinds = 3;  // colour-map kinds 0 (ink mix), 1 (RGB), 2 (added inks)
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

void buildColourMaps(KLT_CLASS& calibration) {
  std::array<std::uint8_t, 256> tone{};
  std::iota(tone.begin(), tone.end(), 0);
  for (int kind = 0; kind < kRgbRenderingKinds; ++kind) {
    PxfImageInfo palette;
    palette.entryCount = 4;
    palette.palette.resize(4);
    for (std::size_t e = 0; e < palette.palette.size(); ++e) {
      palette.palette[e].red = std::uint8_t(60 * e);
      palette.palette[e].green = std::uint8_t(255 - 60 * e);
      palette.palette[e].blue = std::uint8_t(90 + 30 * e);
    }
    ClearCalibrationError();
    const ColourMap map = calibration.CreateImageColormap(palette, -1, tone, 0, kind << 8, nullptr);
    if (!map) {
      fuzz::expect(!GetCalibrationError().empty(), "a colour map was refused without a text");
      continue;
    }
    fuzz::expect(map->size() >= std::size_t(palette.entryCount) * std::size_t(calibration.channelCount),
                 "a colour map holds fewer rows than the palette has entries");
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
