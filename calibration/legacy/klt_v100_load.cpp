// Loading a legacy calibration folder: the settings head and the small settings files,
// then either the mapped model image or the model built from the measured ink spectra,
// then the hue tables. Everything read from the folder is checked before it is used;
// a damaged model image fails the load before anything is copied or written.

#include <cmath>

#include "calibration/colorimetry/reflectance_helpers.h"
#include "calibration/folder/calibration_files.h"
#include "calibration/legacy/folder_texts.h"
#include "calibration/object/klt_variants.h"
#include "calibration/store/calibration_store.h"
#include "foundation/log/debug_log.h"
#include "platform/byte_order.h"

namespace {

namespace files = calibration_files;

// Calibrations of this version on may have no model image: their model is built from the
// measured ink spectra.
constexpr std::int32_t kFirstSpectralVersion = 562;
// Each density record is 262 bytes: bit 0 of byte 0 marks it usable, byte 257 must be 255, and
// bytes 260 and 261 hold the ink's hue angle as a little-endian int16.
constexpr std::size_t kDensityRecordLength = 262;
// The density file must hold a 4-byte count and then these 12 records, 4 + 12 * 262 = 3148 bytes;
// the ink-colour table is read for at most this many inks too.
constexpr int kDensityRecordsRead = 12;
// A spectrum in data1 is 16 little-endian floats, so 64 bytes per spectrum.
constexpr int kSpectrumFloats = 16;

std::optional<std::vector<std::uint8_t>> ReadBinary(const std::string& folder, std::string_view name) {
  auto read = files::ReadOptionalFile(files::FolderFile(folder, name));
  if (!read) return std::nullopt;
  return std::move(read).value();
}

// Records the error text and returns 0, the failure value of Load and its parts, so each refusal
// can be a single return statement.
int Refuse(std::string_view text) {
  SetCalibrationError(text);
  return 0;
}

// A colour record's sub-inks must name channels of the model, at most three of them.
bool SubInksValid(const legacy::LegacyColorRecord& record, int channels) {
  // More than three sub-inks, or a sub-ink at or beyond the model's channel count, makes the
  // record unusable for the lookups that index channels by it.
  if (record.subInkCount > 3) return false;
  for (int t = 0; t < record.subInkCount; ++t)
    if (record.subInkChannels[t] >= channels) return false;
  return true;
}

// The angles the hue tables start from, and whether the model can have such tables.
bool HueModelValid(const KLT_CLASS_V100& calibration) {
  // The hue tables need at least two process colours, and no more than the version allows; m
  // colour angles and m - 1 mix angles are then checked together.
  const int m = calibration.ProcessInkCount();
  if (m < 2 || m > legacy::MaxProcessInks(calibration.header.version)) return false;
  legacy::HueAngles angles;
  for (int k = 0; k < m; ++k) angles.colours[k] = calibration.klt_col[k].angle;
  for (int j = 0; j + 1 < m; ++j) angles.mixes[j] = calibration.klt_mix[j].angle;
  return legacy::AnglesInRange(angles, m);
}

// The hue of a mix in whole degrees, from its Lab as the old builder computed it (a* first,
// and 6.28 for a full turn).
std::int32_t MixAngle(const Spectrum& spectrum) {
  float L = 0, a = 0, b = 0;
  SpectrumToLab(spectrum, L, a, b);
  // Adding pi moves atan2's range to 0 .. 2 pi; for a = 0 and b = 1 this gives pi * 360 / 6.28 +
  // 0.5, truncated to 180.
  auto angle = std::int32_t((std::atan2(a, b) + M_PI) * 360.0 / 6.28 + 0.5);
  if (angle < 0) angle += 360;
  return angle;
}

}  // namespace

// The three record vectors are sized to their maxima up front, so records indexed by header counts
// up to those maxima have storage before any load.
KLT_CLASS_V100::KLT_CLASS_V100() : klt_ink(legacy::kMaxModelChannels), klt_col(legacy::kMaxColourRecords),
                                   klt_mix(legacy::kMaxMixRecords) {}

KLT_CLASS_V100::~KLT_CLASS_V100() = default;

// labTable is a view into labTableFile_, so it is cleared together with the file it points into.
void KLT_CLASS_V100::Unload() {
  image_.Reset();
  labTableFile_.Reset();
  labTable = {};
}

int KLT_CLASS_V100::Load() {
  // A loaded calibration returns 1 at once; nothing is read again until it is unloaded.
  if (loaded) return 1;
  auto head = ReadSettingsHead(folder);
  if (!head) return Refuse(kCfgNotFoundText);
  settingsHead = *head;
  NormalizeJobSettings(settingsHead);
  DevmodeView(settingsHead).setCalibrationMode(devmode::kModeNormal);

  if (!files::FileExists(files::FolderFile(folder, legacy::file::kData1))) return Refuse(legacy::kDataNotFoundText);
  // Without a klt model image the calibration is spectral (mode 1) and its model is built from
  // data1, which both modes need.
  spectralMode = files::FileExists(files::FolderFile(folder, legacy::file::kKlt)) ? 0 : 1;
  ReadSettingsFiles();

  // The version comes from the settings head because a spectral calibration has no image header to
  // read it from.
  const std::int32_t headVersion = ConstDevmodeView(std::span<const std::uint8_t>(settingsHead)).calibrationVersion();
  if (spectralMode) {
    if (headVersion < kFirstSpectralVersion) return Refuse(legacy::kNotCompletedText);
    return LoadSpectralModel();
  }
  return LoadModelImage();
}

int KLT_CLASS_V100::LoadModelImage() {
  const std::string path = files::FolderFile(folder, legacy::file::kKlt);
  auto mapped = legacy::MappedFile::Open(path);
  // A file that cannot be mapped, or whose layout CheckKltImage rejects, refuses the load with the
  // check's own text.
  if (!mapped) return Refuse(legacy::kKltCorruptedText);
  auto layout = legacy::CheckKltImage(mapped->bytes());
  if (!layout) return Refuse(layout.error());
  const std::span<const std::uint8_t> bytes = mapped->bytes();

  header = layout->header;
  version = header.version;
  // Images older than the wide header also keep their narrow header bytes from the start of the
  // image.
  if (version < legacy::kWideHeadVersion) std::copy_n(bytes.begin(), oldHeader.size(), oldHeader.begin());
  // Decodes the index-th fixed-length record of a table that starts at offset.
  auto record = [&](std::size_t offset, int index) {
    return legacy::DecodeColorRecord(bytes.subspan(offset + index * legacy::kColourRecordLength,
                                                   legacy::kColourRecordLength));
  };
  for (int k = 0; k < header.channels; ++k) klt_ink[k] = record(layout->inkOffset, k);
  for (int k = 0; k < header.colours; ++k) klt_col[k] = record(layout->colourOffset, k);
  for (int k = 0; k < layout->mixCount; ++k) klt_mix[k] = record(layout->mixOffset, k);
  // Colour records are checked before the mapping is kept in image_, so a refused image leaves the
  // object's image as it was.
  for (int k = 0; k < header.colours; ++k)
    if (!SubInksValid(klt_col[k], header.channels)) return Refuse(legacy::kKltCorruptedText);
  if (!HueModelValid(*this)) return Refuse(legacy::kKltCorruptedText);

  image_ = std::move(mapped).value();
  layout_ = *layout;
  const bool hueLayout = legacy::HasHueLayout(version);
  // firstPlane and lastPlane bound the planes in use, both 0 when none is; with planes 3 to 200 in
  // use they become 3 and 200, and lookups outside that range fall back to the nearest-cell
  // search.
  firstPlane = 0;
  lastPlane = 0;
  bool found = false;
  for (int p = 0; p < header.planes; ++p) {
    if (!legacy::PlaneInUse(PlaneRecordOf(p), hueLayout)) continue;
    if (!found) firstPlane = p;
    found = true;
    lastPlane = p;
  }
  // Needs the image and header kept above, since a missing or unfitting cell list is rebuilt by
  // scanning the grid.
  BuildCellLists();

  // The Lab table is only used whole: a table of any other size is no table.
  const std::size_t labLength = std::size_t(header.colours - header.spots + 1) << 24;
  if (auto lab = legacy::MappedFile::Open(files::FolderFile(folder, legacy::file::kLabTable), labLength)) {
    labTableFile_ = std::move(lab).value();
    labTable = labTableFile_.bytes();
  }

  parms.extraBlackLevels = 0;
  // Up to 11 leading integers: the level count (0 .. 256), from version 340 a skipped value, then
  // up to nine densities (0 .. 255); a missing file leaves the level count 0.
  if (auto text = legacy::ReadTextFile(folder, legacy::file::kExtraBlack)) {
    const auto values = legacy::LeadingIntegers(*text, 11);
    std::size_t next = 0;
    if (next < values.size()) parms.extraBlackLevels = std::clamp(values[next++], 0, 256);
    if (version >= 340) ++next;  // a value the old builder wrote as 0 and never read
    for (int j = 0; j < 9 && next < values.size(); ++j)
      parms.extraBlackDensities[j] = std::clamp(values[next++], 0, 255);
  }

  const int hueResult = BuildHueSectorMap();
  BuildHueRingInks();
  // Mode 0 is the nearest-cell search of LabToInks.
  parms.outOfGamutSearchMode = 0;
  // From version 350 a hue-map result of 0 ends the load with 0 while loaded stays false; no error
  // text is set here.
  if (version >= 350 && hueResult == 0) return 0;

  whiteChannels.fill(0);
  whiteChannelCount = 0;
  // White channels are read only from version 420 and stay empty for older images.
  if (version >= 420) ReadWhiteChannels();
  channelCount = header.colours;
  spotChannelCount = header.spots;
  processChannelCount = header.colours - header.spots;

  for (int k = 0; k < header.colours; ++k) {
    std::string colourName(klt_col[k].name.data());
    // Cutting at the last LF and then the last CR turns "Cyan\r\n" into "Cyan\r" and then "Cyan".
    if (auto lf = colourName.rfind('\n'); lf != std::string::npos) colourName.resize(lf);
    if (auto cr = colourName.rfind('\r'); cr != std::string::npos) colourName.resize(cr);
    // The stored name is cleared before the trimmed name is copied back, so no bytes of the old
    // name remain after it.
    klt_col[k].name.fill('\0');
    std::copy(colourName.begin(), colourName.end(), klt_col[k].name.begin());
    channels[k].SetName(colourName);
    // Only the capitalised word marks the black; a name with "black" keeps its hue.
    const bool black = colourName.find("Black") != std::string::npos;
    channels[k].group = black ? -1 : klt_col[k].angle;
    channels[k].hue = black ? -1 : klt_col[k].angle;
  }
  loaded = true;
  return 1;
}

// Builds, per plane, a list of (row, column) byte pairs of filled cells, which the nearest-cell
// search walks instead of the whole grid.
void KLT_CLASS_V100::BuildCellLists() {
  planeCellCount.fill(0);
  for (auto& cells : planeCells) cells.clear();
  const int planes = header.planes;
  const int cellsPerPlane = header.columns * header.rows;

  // The folder's list of filled cells, used only when every count and pair fits the grid.
  if (auto list = ReadBinary(folder, legacy::file::kKltPos)) {
    const std::span<const std::uint8_t> bytes(*list);
    // The file layout is one int32 count per plane and then each plane's pairs; two planes with
    // counts 3 and 1 need 8 + 3 * 2 + 1 * 2 = 16 bytes, no more and no less.
    bool fits = bytes.size() >= std::size_t(planes) * 4;
    std::size_t offset = std::size_t(planes) * 4;
    for (int p = 0; p < planes && fits; ++p) {
      const auto count = platform::loadLE<std::int32_t>(bytes, std::size_t(p) * 4);
      fits = count >= 0 && count <= cellsPerPlane && offset + std::size_t(count) * 2 <= bytes.size();
      if (!fits) break;
      for (int i = 0; i < count && fits; ++i)
        fits = bytes[offset + 2 * i] < header.rows && bytes[offset + 2 * i + 1] < header.columns;
      if (!fits) break;
      planeCellCount[p] = count;
      planeCells[p].assign(bytes.begin() + offset, bytes.begin() + offset + std::size_t(count) * 2);
      offset += std::size_t(count) * 2;
    }
    // Trailing bytes after the last plane's pairs also reject the file, so partial lists are never
    // kept.
    if (fits && offset == bytes.size()) return;
    LogPrintf("Legacy calibration %s: klt_pos does not fit the grid, cells scanned instead\r\n", folder.c_str());
    planeCellCount.fill(0);
    for (auto& cells : planeCells) cells.clear();
  }

  for (int p = 0; p < planes; ++p) {
    auto& cells = planeCells[p];
    for (int y = 0; y < header.rows; ++y)
      for (int x = 0; x < header.columns; ++x)
        if (GridCell(p, x, y)[0] != 0) {
          cells.push_back(std::uint8_t(y));
          cells.push_back(std::uint8_t(x));
        }
    planeCellCount[p] = std::int32_t(cells.size() / 2);
  }
}

int KLT_CLASS_V100::LoadSpectralModel() {
  const ConstDevmodeView head{std::span<const std::uint8_t>(settingsHead)};
  // Maps each head ink to its colour record, -1 for none; a short table leaves the rest at -1.
  std::array<std::int32_t, kDensityRecordsRead> inkColour;
  inkColour.fill(-1);
  const auto itab = ReadBinary(folder, legacy::file::kInkColours);
  const auto density = ReadBinary(folder, legacy::file::kDensity);
  const std::size_t densityLength = 4 + kDensityRecordsRead * kDensityRecordLength;
  // Both files are required, and the density file must reach its twelfth record.
  if (!itab || !density || density->size() < densityLength) return Refuse(legacy::kNotCompletedText);
  for (std::size_t i = 0; i < inkColour.size() && 4 * i + 4 <= itab->size(); ++i)
    inkColour[i] = platform::loadLE<std::int32_t>(*itab, 4 * i);
  const auto count = platform::loadLE<std::int32_t>(*density, 0);
  if (count < 1 || count > legacy::kMaxModelChannels) return Refuse(legacy::kNotCompletedText);
  channelCount = count;

  // The model needs at least one head ink whose colour index lies within the model's colours.
  const int headInks = std::clamp<int>(head.channelCount(), 0, devmode::kMaxChannels);
  auto colourOf = [&](int ink) { return ink < kDensityRecordsRead ? inkColour[ink] : -1; };
  auto hasColour = [&](int ink) { return colourOf(ink) >= 0 && colourOf(ink) < legacy::kMaxModelColours; };
  bool anyColour = false;
  for (int i = 0; i < headInks; ++i) anyColour = anyColour || hasColour(i);
  if (!anyColour) return Refuse(legacy::kNotCompletedText);

  spotChannelCount = 0;
  // The spot count is the number of non-zero values among the first channelCount integers of the
  // spot file.
  if (auto text = legacy::ReadTextFile(folder, legacy::file::kSpot))
    for (std::int32_t value : legacy::LeadingIntegers(*text, std::size_t(channelCount)))
      if (value != 0) ++spotChannelCount;

  // The header is made up for a 256-plane, 256 by 256 grid, with every channel a colour.
  header = {};
  header.version = version = head.calibrationVersion();
  header.channels = std::int16_t(channelCount);
  header.planes = header.columns = header.rows = 256;
  header.colours = std::uint8_t(channelCount);
  header.spots = std::uint8_t(spotChannelCount);

  // The paper, then per ink of the head a block of spectra whose last is the full ink.
  const auto data1 = ReadBinary(folder, legacy::file::kData1);
  if (!data1) return Refuse(legacy::kDataNotFoundText);
  const std::span<const std::uint8_t> spectra(*data1);
  auto spectrumAt = [&](std::size_t index) {
    Spectrum s{};
    for (int i = 0; i < kSpectrumFloats; ++i) s[i] = platform::loadLE<float>(spectra, (index * kSpectrumFloats + i) * 4);
    return s;
  };
  const std::size_t available = spectra.size() / (kSpectrumFloats * 4);
  // Each ink's block holds 16 or 24 spectra after the paper at index 0; with 24 the full inks are
  // at 24, 48, 72 and so on, and the loop stops at the first block past the file's end.
  const std::size_t perInk = head.dotSetting() == 1 ? 16 : 24;
  const Spectrum paper = available > 0 ? spectrumAt(0) : Spectrum{};
  for (int i = 0; i < headInks; ++i) {
    const std::size_t last = 1 + (i + 1) * perInk - 1;
    if (last >= available) break;
    if (!hasColour(i)) continue;
    const auto record = std::span(*density).subspan(4 + std::size_t(i) * kDensityRecordLength, kDensityRecordLength);
    // Inks whose record is not marked usable, or whose byte 257 is not 255, keep their colour
    // record without angle or spectrum.
    if ((record[0] & 1) == 0 || record[257] != 255) continue;
    auto& colour = klt_col[colourOf(i)];
    colour.angle = platform::loadLE<std::int16_t>(record, 260);
    const Spectrum full = spectrumAt(last);
    std::copy(full.begin(), full.end(), colour.spectra[0].begin());
  }

  // In the spectral model each colour prints only through its own channel, with a level map that
  // passes every level unchanged.
  for (int k = 0; k < channelCount; ++k) {
    klt_col[k].subInkCount = 1;
    klt_col[k].subInkChannels[0] = std::uint8_t(k);
    for (int level = 0; level < 256; ++level) klt_col[k].levelMaps[0][level] = std::uint8_t(level);
  }
  // Copying colour 1 past the last lets k + 1 close the circle: with four channels the mixes are
  // of colours 1 and 2, 2 and 3, and 3 and the copy of 1.
  klt_col[channelCount] = klt_col[1];
  for (int k = 1; k < channelCount; ++k) {
    const Spectrum mixed = MixSpectraOverPaper(klt_col[k].spectra[0], klt_col[k + 1].spectra[0], paper);
    std::copy(mixed.begin(), mixed.end(), klt_mix[k - 1].spectra[0].begin());
    klt_mix[k - 1].angle = MixAngle(mixed);
  }
  // The mix angles just computed are checked with the colour angles before the hue map is built
  // from them.
  if (!HueModelValid(*this)) return Refuse(legacy::kNotCompletedText);
  BuildHueSectorMap();

  whiteChannels.fill(0);
  whiteChannelCount = 0;
  ReadWhiteChannels();
  processChannelCount = channelCount - spotChannelCount;
  loaded = true;
  return 1;
}

void KLT_CLASS_V100::ReadWhiteChannels() {
  auto text = legacy::ReadTextFile(folder, legacy::file::kColours);
  if (!text) return;
  const auto lines = legacy::TextLines(*text, 31);
  for (std::size_t k = 0; k < lines.size() && k < std::size_t(header.colours); ++k) {
    // Only a line that is exactly "White" counts, and at most one fewer than the array's size is
    // kept.
    if (lines[k] != "White" || whiteChannelCount + 1 >= std::int32_t(whiteChannels.size())) continue;
    whiteChannels[whiteChannelCount++] = std::uint8_t(k);
  }
}

KLT_CLASS_V100_SPOT::~KLT_CLASS_V100_SPOT() = default;

// The spot-colour variant reads only the settings head; a missing head returns 0 without setting
// an error text.
int KLT_CLASS_V100_SPOT::Load() {
  if (loaded) return 1;
  auto head = ReadSettingsHead(folder);
  if (!head) return 0;
  settingsHead = *head;
  NormalizeJobSettings(settingsHead);
  DevmodeView(settingsHead).setCalibrationMode(devmode::kModeSpotColours);
  channelCount = ConstDevmodeView(std::span<const std::uint8_t>(settingsHead)).channelCount();
  loaded = true;
  return 1;
}
