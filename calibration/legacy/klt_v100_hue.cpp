// The hue tables and ink adjustments of a loaded legacy calibration, and the walk through
// its grid that the hue ring is sampled with.

#include <cmath>

#include "calibration/folder/calibration_files.h"
#include "calibration/legacy/folder_texts.h"
#include "calibration/object/klt_variants.h"
#include "foundation/colour/colour_space.h"
#include "foundation/log/debug_log.h"

namespace {

namespace files = calibration_files;

// Calibrations from this version on may carry an alternative-black table.
constexpr std::int32_t kFirstAltBlackVersion = 410;
constexpr int kWalkSteps = 1000;

// The hue ring: 24 Lab colours once around the hue circle, starting at blue.
constexpr std::array<std::array<float, 3>, 24> kRingColours{{
    {28.53f, 16.57f, -45.44f}, {35.00f, 14.27f, -47.08f}, {45.79f, 4.33f, -48.34f},  {63.47f, -25.12f, -42.00f},
    {72.88f, -37.30f, -27.00f}, {66.96f, -52.09f, 11.00f}, {63.97f, -53.83f, 24.60f}, {61.39f, -52.65f, 33.53f},
    {60.91f, -51.90f, 35.50f}, {61.50f, -51.15f, 36.21f}, {65.99f, -44.90f, 45.20f}, {72.91f, -33.52f, 56.00f},
    {88.37f, 1.37f, 82.76f},    {75.31f, 19.49f, 69.28f}, {61.38f, 49.31f, 55.73f},  {52.31f, 61.46f, 42.00f},
    {49.99f, 64.22f, 39.17f},   {49.98f, 65.25f, 31.44f}, {51.71f, 67.40f, 10.98f},  {53.98f, 65.23f, 0.20f},
    {56.71f, 67.57f, -10.71f},  {42.21f, 32.12f, -37.59f}, {37.38f, 23.98f, -42.24f}, {30.84f, 16.97f, -45.25f},
}};
// The ring's ink values are raised a little: the walk lands on cells short of the ring.
constexpr double kRingGain = 1.15;

}  // namespace

int KLT_CLASS_V100::BuildHueSectorMap() {
  const int m = ProcessInkCount();
  legacy::HueAngles angles;
  for (int k = 0; k < m; ++k) angles.colours[k] = klt_col[k].angle;
  for (int j = 0; j + 1 < m; ++j) angles.mixes[j] = klt_mix[j].angle;
  std::string listing;
  const int result = legacy::BuildHueSectorTables(header.version, m, angles, HueSectors, &listing);
  for (int k = 0; k < m; ++k) klt_col[k].angle = angles.colours[k];
  for (int j = 0; j + 1 < m; ++j) klt_mix[j].angle = angles.mixes[j];
  klt_col[m] = klt_col[1];

  // The listing is only a diagnosis: a folder that cannot take it still loads.
  const platform::Status written =
      files::ReplaceTextFile(files::FolderFile(folder, legacy::file::kHueListing), listing);
  if (!written) LogPrintf("Legacy calibration %s: %s\r\n", folder.c_str(), written.error().c_str());
  LoadInkAdjustments();
  return result;
}

void KLT_CLASS_V100::LoadInkAdjustments() {
  if (header.version >= kFirstAltBlackVersion) {
    // Only a whole table is used: a short one would hold no end markers.
    auto table = files::ReadOptionalFile(files::FolderFile(folder, legacy::file::kAltBlack), legacy::kAltBlackLength);
    if (table && *table && (*table)->size() == legacy::kAltBlackLength) {
      std::copy((*table)->begin(), (*table)->end(), AltBlackTable.begin());
      parms.alternativeBlack = 1;
    }
  }
  parms.rgbInkLimit = 0;
  if (auto text = legacy::ReadTextFile(folder, legacy::file::kInkLimit))
    parms.rgbInkLimit = legacy::InkLimitFromWord(legacy::FirstWord(*text));
  legacy::BuildExtraBlackRows(parms.extraBlackLevels, parms.extraBlackDensities, header.channels, ExtraBlackTable);
}

void KLT_CLASS_V100::SubstituteBlack(int channel, std::span<std::uint8_t> inks) const {
  legacy::SubstituteBlack(AltBlackTable, header.channels, channel, inks);
}

void KLT_CLASS_V100::ApplyWhiteInk(RgbInkCache& entry) const {
  legacy::ApplyWhiteInk(whiteMode, whiteChannels, ProcessInkCount(), entry);
}

std::span<const std::uint8_t> KLT_CLASS_V100::GridCell(int plane, int column, int row) const {
  if (image_.empty() || plane < 0 || plane >= header.planes || column < 0 || column >= header.columns || row < 0 ||
      row >= header.rows)
    return {};
  const std::size_t index = std::size_t(column) + std::size_t(header.columns) * (row + std::size_t(header.rows) * plane);
  return image_.bytes().subspan(layout_.gridOffset + index * layout_.cellLength, layout_.cellLength);
}

legacy::PlaneRecord KLT_CLASS_V100::PlaneRecordOf(int plane) const {
  // The spectral form has no image, yet plane 0 counts as in use there as it does in an
  // image without planes in use: the lookups of near-black colours ask for its record.
  if (image_.empty() || plane < 0 || plane >= header.planes) return legacy::kUnusedPlaneRecord;
  return legacy::DecodePlaneRecord(image_.bytes(), layout_, plane);
}

int KLT_CLASS_V100::LabToInksWalk(float L, float a, float b, std::span<std::uint8_t> inks) const {
  if (image_.empty()) return 1;
  const double dL = (L - (firstPlane + lastPlane) / 5.1) / 100.0;
  const double da = a / 100.0;
  const double db = b / 100.0;
  const bool hueLayout = legacy::HasHueLayout(header.version);
  const bool rangeTested = header.version > legacy::kLastClampedGridVersion;

  for (int i = 0; i < kWalkSteps; ++i) {
    std::optional<long> plane, x, y;
    legacy::PlaneRecord R{};
    if (hueLayout) {
      float lightness = 0, chroma = 0, hue = 0;
      LabToLCh(L, a, b, lightness, chroma, hue);
      plane = legacy::RoundedIndex(hue);
      if (plane && *plane >= firstPlane && *plane <= lastPlane) {
        R = PlaneRecordOf(int(*plane));
        x = legacy::RoundedIndex((lightness - R[0]) / R[4]);
        y = legacy::RoundedIndex((chroma - R[1]) / R[5]);
      }
    } else {
      plane = legacy::RoundedIndex((header.planes - 1) * L / 100.0);
      if (plane && *plane >= firstPlane && *plane <= lastPlane) {
        R = PlaneRecordOf(int(*plane));
        const bool inRange = !rangeTested || (R[0] <= a && a <= R[2] && R[1] <= b && b <= R[3]);
        if (inRange) {
          x = legacy::RoundedIndex((a - R[0]) / R[4]);
          y = legacy::RoundedIndex((b - R[1]) / R[5]);
          if (x && rangeTested) x = std::min(*x, 255L);
          if (y && rangeTested) y = std::min(*y, 255L);
        }
      }
    }
    if (x && y) {
      const auto cell = GridCell(int(*plane), int(std::max(*x, 0L)), int(std::max(*y, 0L)));
      if (!cell.empty() && cell[0] == 1) {
        std::copy_n(cell.begin() + 1, std::min(std::size_t(header.channels), inks.size()), inks.begin());
        return i == 0 ? 0 : 1;
      }
    }
    L = float(L - dL);
    a = float(a - da);
    b = float(b - db);
  }
  return 1;
}

int KLT_CLASS_V100::BuildHueRingInks() {
  std::array<std::array<std::uint8_t, 12>, kRingColours.size()> ring{};
  for (std::size_t i = 0; i < kRingColours.size(); ++i)
    LabToInksWalk(kRingColours[i][0], kRingColours[i][1], kRingColours[i][2], ring[i]);

  const int m = std::min(ProcessInkCount(), 12);
  constexpr int kStep = legacy::kHueSteps / int(kRingColours.size());
  for (std::size_t i = 0; i < ring.size(); ++i) {
    const auto& from = ring[i];
    const auto& to = ring[(i + 1) % ring.size()];
    for (int j = 0; j < m; ++j) {
      const double d = (double(to[j]) - from[j]) / kStep;
      for (int t = 0; t < kStep; ++t) {
        const double v = std::clamp((from[j] + t * d) * kRingGain, 0.0, 255.0);
        HueRingInks[(kStep * i + t) % legacy::kHueSteps][j] = std::uint8_t(v);
      }
    }
  }
  return 1;
}
