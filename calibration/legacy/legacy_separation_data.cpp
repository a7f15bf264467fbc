// The colour-separation record of a legacy calibration: per ink its output channel, a
// byte screening matrix per drop size spread over the levels by the ink's measured curve
// (`linear`), the level and drop size of each ink value (`density`, `V_density`), and for
// the normal class a linearisation table. Without measured curves every ink gets the even
// matrix and straight levels.
//
// The record and its matrices block belong to the calibration object and are rebuilt in
// place on each call. What can fail (an unloaded object, a print mode with drop sizes the
// record cannot hold, a missing or damaged Tessaro.mtx) is found before the record is
// touched; the call then returns null with the text in the last-error channel.
//
// The matrices are laid out as the halftoner reads byte matrices: per ink and line R rows
// of 256 cells, the row R - u holding drop size u. One drop size is screened at 1 bit per
// pixel (R = 1), two and three at 2 bits (R = 3; with two, the top row is never read and
// never prints).

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

#include "calibration/conversion/screening_matrices.h"
#include "calibration/folder/calibration_files.h"
#include "calibration/legacy/folder_texts.h"
#include "calibration/object/klt_variants.h"
#include "calibration/store/calibration_store.h"
#include "foundation/records/queue_texts.h"
#include "platform/byte_order.h"

namespace {

namespace files = calibration_files;

constexpr std::int32_t kDefaultDataFlag = 2;
constexpr int kMaxDropSizes = 3;
constexpr std::size_t kDensityRecordLength = 262;
constexpr std::size_t kDropLevelsLength = kColorSepInks * 256 * 2;
constexpr int kNormalClassInkColours = 16;
constexpr int kSpotClassInkColours = 12;
// The offset a measured curve starts from before any record sets one.
constexpr int kFirstCurveOffset = 3;
// Knots of the linearisation ramp: 16 less the curve offset.
constexpr int kRampSteps = 16;

// One ink's density record: in use, its level map (input level to measured level) and
// whether it is screened in the file's dot order or the reverse.
struct InkDensity {
  bool inUse = false;
  std::array<std::uint8_t, 256> levels{};
  bool forward = true;
};

InkDensity IdentityDensity() {
  InkDensity d;
  d.inUse = true;
  for (int v = 0; v < 256; ++v) d.levels[v] = std::uint8_t(v);
  return d;
}

struct SeparationFiles {
  bool densityRead = false;
  int channelCount = 0;
  std::array<InkDensity, kColorSepInks> inks{};
  std::array<std::int32_t, kColorSepInks> channels{};
  // Per ink and measured level, the (level, drop size) pair; absent without V_density.
  std::optional<std::vector<std::uint8_t>> dropLevels;
};

std::optional<std::vector<std::uint8_t>> ReadFile(const std::string& folder, std::string_view name) {
  auto read = files::ReadOptionalFile(files::FolderFile(folder, name));
  if (!read || !*read) return std::nullopt;
  return std::move(**read);
}

// The density records, the output channel of each ink and the drop-level pairs. An `itab`
// entry outside -1..15 means the ink is not printed; without `itab` ink i prints on
// channel i. Without `density` every ink is in use with the identity map.
SeparationFiles ReadSeparationFiles(const std::string& folder, int inkCount, int inkColours) {
  SeparationFiles f;
  for (int i = 0; i < kColorSepInks; ++i) f.channels[i] = i;
  const auto density = ReadFile(folder, legacy::file::kDensity);
  if (!density) {
    f.channelCount = inkCount;
    f.inks.fill(IdentityDensity());
    return f;
  }
  f.densityRead = true;
  const std::span<const std::uint8_t> bytes(*density);
  f.channelCount = bytes.size() >= 4 ? std::clamp(platform::loadLE<std::int32_t>(bytes, 0), 0, kColorSepInks) : 0;
  for (int i = 0; i < kColorSepInks; ++i) {
    const std::size_t at = 4 + std::size_t(i) * kDensityRecordLength;
    if (at + kDensityRecordLength > bytes.size()) break;  // a short file: the rest are not in use
    InkDensity& ink = f.inks[i];
    ink.inUse = (bytes[at] & 1) != 0;
    std::copy_n(bytes.begin() + at + 1, 256, ink.levels.begin());
    ink.forward = bytes[at + 257] == 255;
  }
  if (auto drops = ReadFile(folder, legacy::file::kDropLevels); drops && drops->size() >= kDropLevelsLength)
    f.dropLevels = std::move(drops);
  if (const auto itab = ReadFile(folder, legacy::file::kInkColours)) {
    for (int i = 0; i < inkColours && 4 * std::size_t(i) + 4 <= itab->size(); ++i) {
      const auto channel = platform::loadLE<std::int32_t>(*itab, 4 * std::size_t(i));
      f.channels[i] = channel >= -1 && channel < kColorSepInks ? channel : kInkNotPrinted;
    }
  }
  return f;
}

// The matrices block in the halftoner's layout for D drop sizes.
class MatrixBlock {
 public:
  MatrixBlock(std::vector<std::uint8_t>& block, int inks, int dropSizes)
      : block_(block), rows_(dropSizes == 1 ? 1 : 3) {
    // 255 never prints: the rows no drop size fills stay blank.
    block_.assign(std::size_t(inks) * rows_ * kScreenCells, 255);
  }

  // Drop size `drop` (1..D) of ink `ink`.
  void Put(int ink, int drop, std::span<const std::uint8_t> matrix) {
    for (int line = 0; line < kScreenSide; ++line) {
      const std::size_t row = (std::size_t(ink) * kScreenSide + line) * rows_ + std::size_t(rows_ - drop);
      std::memcpy(block_.data() + row * kScreenSide, matrix.data() + std::size_t(line) * kScreenSide, kScreenSide);
    }
  }

 private:
  std::vector<std::uint8_t>& block_;
  int rows_;
};

// Item v of the even screen for D drop sizes: identity for one, else the values split in
// D equal runs, each climbing through its drop size's levels.
void FillDefaultItems(std::array<LevelItem, kInkValues>& items, int D) {
  for (int v = 0; v < kInkValues; ++v) items[v] = {std::uint16_t(v), 0, 0};
  if (D == 1) return;
  items[0] = {0, 1, 0};
  const float step = 255.0f / float(D);
  const int run = int(step) + (step != std::trunc(step) ? 1 : 0);
  for (int d = 0; d < D; ++d)
    for (int j = 1; j <= run; ++j) {
      const int item = run * d + j;
      if (item > 255) break;
      items[item] = {std::uint16_t(std::min(D * j, 255)), std::uint8_t(d + 1), 0};
    }
}

// A curve the matrices cannot be spread by (flat, say) leaves the ink its even screen.

// One `linear` record: its curve offset and the S + 1 values of the ink's measured curve.
struct CurveRecord {
  std::int32_t offset = 0;
  std::vector<double> values;
};

class CurveReader {
 public:
  CurveReader(std::optional<std::vector<std::uint8_t>> bytes, int S) : bytes_(std::move(bytes)), S_(S) {}
  bool Opened() const { return bytes_.has_value(); }

  // The next ink's record, or nothing when it cannot be read whole.
  std::optional<CurveRecord> Next() {
    const std::size_t length = 4 + std::size_t(S_ + 1) * 8;
    if (!bytes_ || offset_ + length > bytes_->size()) return std::nullopt;
    CurveRecord record;
    record.offset = platform::loadLE<std::int32_t>(*bytes_, offset_);
    for (int j = 0; j <= S_; ++j) record.values.push_back(platform::loadLE<double>(*bytes_, offset_ + 4 + 8 * j));
    offset_ += length;
    return record;
  }

 private:
  std::optional<std::vector<std::uint8_t>> bytes_;
  int S_;
  std::size_t offset_ = 0;
};

// The linearisation ramp of a curve (values as read) for a curve offset: a straight line
// through K = 16 - offset knots, scaled so the curve's whole range spans 0..255. An
// offset outside 0..15 or a curve without range gives the identity.
std::array<std::int32_t, 256> LinearisationRamp(const std::vector<double>& values, int offset) {
  std::array<std::int32_t, 256> ramp;
  for (int v = 0; v < 256; ++v) ramp[v] = v;
  if (offset < 0 || offset >= kRampSteps) return ramp;
  const int K = kRampSteps - offset;
  if (std::size_t(K) >= values.size()) return ramp;
  const float range = float(values[K]) - float(values[0]);
  if (range == 0 || !std::isfinite(range)) return ramp;
  std::array<int, kRampSteps + 1> knots{};
  for (int j = 1; j < K; ++j) knots[j] = (256 / K) * j;
  knots[K] = 255;
  float acc = 0;
  for (int j = 0; j < K; ++j) {
    const float increment = float(values[j + 1] - values[j]) / float(knots[j + 1] - knots[j]);
    for (int v = knots[j]; v < knots[j + 1]; ++v) {
      // Held to 0..255 before it becomes a whole number: a reading far off the curve's
      // range scales beyond what an int holds.
      const float scaled = 255 * acc / range;
      ramp[v] = std::isfinite(scaled) ? int(std::clamp(std::trunc(scaled), 0.0f, 255.0f)) : v;
      acc += increment;
    }
  }
  ramp[255] = 255;
  return ramp;
}

ColorSepData* Refuse(std::string text) {
  SetCalibrationError(text);
  return nullptr;
}

ColorSepData* BuildSeparation(KLT_CLASS& calibration, std::int32_t flags, bool spotClass) {
  if (!calibration.loaded) return Refuse("The calibration is not loaded.");
  const ConstDevmodeView head{std::span<const std::uint8_t>(calibration.settingsHead)};
  const int D = head.dotSetting();
  // From four drop sizes on, the last one's curve would start before the measured curve.
  if (D < 1 || D > kMaxDropSizes)
    return Refuse(FillQueueText(legacy::kTooManyDropSizesText, {std::to_string(D), std::to_string(kMaxDropSizes)}));
  const int inkCount = std::clamp<int>(head.channelCount(), 0, kColorSepInks);
  const int S = D == 1 ? 16 : 24;
  const bool linearInks = !spotClass;

  auto even = BuildLevelMatrix(kScreeningMatrixFile, {}, {}, 0, kForwardOrder, false);
  if (!even) return Refuse(even.error());

  CurveReader linear((flags & kDefaultDataFlag) != 0
                         ? std::nullopt
                         : ReadFile(calibration.folder, legacy::file::kLinear),
                     S);
  ColorSepData& record = calibration.colourSepData;
  record = ColorSepData{};
  record.matrixKind = kByteMatrices;
  record.inkChannels.fill(kInkNotPrinted);
  MatrixBlock matrices(calibration.colourSepMatrices, inkCount, D);
  record.matrices = calibration.colourSepMatrices.empty() ? nullptr : calibration.colourSepMatrices.data();
  auto putEven = [&](int ink) {
    for (int drop = 1; drop <= D; ++drop) matrices.Put(ink, drop, *even);
  };

  if (!linear.Opened()) {
    record.channelCount = inkCount;
    for (int q = 0; q < inkCount; ++q) {
      record.inkChannels[q] = q;
      FillDefaultItems(record.levelItems[q], D);
      putEven(q);
      if (linearInks)
        for (int v = 0; v < kInkValues; ++v) record.levelTable[q][v] = v;
    }
    return &record;
  }

  SeparationFiles f = ReadSeparationFiles(calibration.folder, inkCount,
                                          spotClass ? kSpotClassInkColours : kNormalClassInkColours);
  record.channelCount = f.channelCount;
  if (spotClass) {
    // Every ink in use prints on its own channel, straight through.
    record.channelCount = 0;
    for (int i = 0; i < kColorSepInks; ++i) {
      if (f.densityRead && !f.inks[i].inUse) {
        f.channels[i] = kInkNotPrinted;
        continue;
      }
      f.inks[i] = IdentityDensity();
      f.channels[i] = i;
      if (i < inkCount) ++record.channelCount;
    }
  }
  for (int i = 0; i < inkCount; ++i) record.inkChannels[i] = f.channels[i];

  // First pass: the screens. A record whose first value is 0 (or that cannot be read)
  // leaves the previous ink's curve and offset in force; before any usable record an ink
  // gets the even screen.
  int offset = kFirstCurveOffset;
  std::optional<std::vector<double>> curve;  // reversed: from the paper to the full ink
  for (int i = 0; i < inkCount; ++i) {
    if (auto next = linear.Next(); next && next->values[0] != 0) {
      offset = next->offset;
      curve = std::vector<double>(next->values.rbegin(), next->values.rend());
    }
    const InkDensity& ink = f.inks[i];
    auto& items = record.levelItems[i];
    if (!curve) {
      FillDefaultItems(items, D);
      putEven(i);
      continue;
    }
    const int order = ink.forward ? kForwardOrder : kReverseOrder;
    if (D == 1) {
      if (!ink.inUse) continue;
      for (int v = 0; v < kInkValues; ++v) items[v] = {ink.levels[v], 0, 0};
      auto matrix = BuildLevelMatrix(kScreeningMatrixFile, {}, *curve, offset, order, f.densityRead);
      matrices.Put(i, 1, matrix ? *matrix : *even);
      continue;
    }
    for (int d = 0; d < D; ++d) {
      const bool last = d == D - 1;
      const int steps = last ? 12 : 6;
      const int subOffset = 6 * d < offset && offset <= 6 * d + 6 ? offset - 6 * d : 0;
      const int from = last ? S - 6 * d - 12 : S - 6 * (d + 1);
      std::vector<double> readings(curve->begin() + from, curve->begin() + from + steps + 1);
      if (!ink.inUse) continue;
      auto matrix = BuildLevelMatrixN(kScreeningMatrixFile, {}, std::move(readings), subOffset, order, steps);
      matrices.Put(i, d + 1, matrix ? *matrix : *even);
    }
    if (!f.dropLevels) {
      FillDefaultItems(items, D);
      continue;
    }
    for (int v = 0; v < kInkValues; ++v) {
      const std::size_t pair = (std::size_t(i) * 256 + ink.levels[v]) * 2;
      items[v] = {(*f.dropLevels)[pair], (*f.dropLevels)[pair + 1], 0};
    }
  }
  if (!linearInks) return &record;

  // Second pass: the linearisation of each ink in use. Records are taken as in the first
  // pass, the offset carrying on from it; each ink in use lowers it by one.
  CurveReader again(ReadFile(calibration.folder, legacy::file::kLinear), S);
  std::optional<std::vector<double>> values;
  for (int i = 0; i < inkCount; ++i) {
    if (auto next = again.Next(); next && next->values[0] != 0) {
      offset = next->offset;
      values = next->values;
    }
    for (int v = 0; v < kInkValues; ++v) record.levelTable[i][v] = v;
    if (!f.inks[i].inUse) continue;
    if (offset > 0) --offset;
    if (!values) continue;
    const auto ramp = LinearisationRamp(*values, offset);
    for (int v = 0; v < kInkValues; ++v) record.levelTable[i][v] = ramp[f.inks[i].levels[v]];
  }
  return &record;
}

int InkChannelMap(const KLT_CLASS& calibration, std::span<std::uint8_t> map) {
  const ConstDevmodeView head{std::span<const std::uint8_t>(calibration.settingsHead)};
  const int inkCount = std::clamp<int>(head.channelCount(), 0, kColorSepInks);
  const std::size_t entries = std::min<std::size_t>(std::size_t(inkCount), map.size() / 2);
  std::fill_n(map.begin(), 2 * entries, std::uint8_t{0});
  if (!files::FileExists(files::FolderFile(calibration.folder, legacy::file::kDensity))) {
    for (std::size_t i = 0; i < entries; ++i) {
      map[2 * i] = 1;
      map[2 * i + 1] = 255;
    }
    return inkCount;
  }
  const SeparationFiles f = ReadSeparationFiles(calibration.folder, inkCount, kNormalClassInkColours);
  for (std::size_t i = 0; i < entries; ++i) {
    const InkDensity& ink = f.inks[i];
    if (!ink.inUse) {
      map[2 * i] = std::uint8_t(kInkNotPrinted);
      continue;
    }
    map[2 * i] = std::uint8_t(f.channels[i]);
    // The first input level at which the measured level is highest.
    map[2 * i + 1] = std::uint8_t(std::max_element(ink.levels.begin(), ink.levels.end()) - ink.levels.begin());
  }
  return inkCount;
}

}  // namespace

ColorSepData* KLT_CLASS_V100::GetColorSepData(std::int32_t flags) { return BuildSeparation(*this, flags, false); }

int KLT_CLASS_V100::GetInkChannelMap(std::span<std::uint8_t> map) { return InkChannelMap(*this, map); }

ColorSepData* KLT_CLASS_V100_SPOT::GetColorSepData(std::int32_t flags) { return BuildSeparation(*this, flags, true); }

int KLT_CLASS_V100_SPOT::GetInkChannelMap(std::span<std::uint8_t> map) { return InkChannelMap(*this, map); }
