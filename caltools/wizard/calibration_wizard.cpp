/*
 * Holds the wizard's state over a lent KLT_CLASS and turns the operator's field texts into
 * calibration parameters. Open runs first: it backs up the files for Cancel, loads one curve block
 * per ink, reads the extra-black levels, ink limit and UCR level, applies the detail preset from
 * the grid size and clamps the working step. Enables derives the controls' states from the working
 * step alone. The field stores write straight into the calibration's parameters or its
 * density-test headers. StoreSettings, the OK path, rebuilds the UCR choice and curve, runs the
 * density steps while the calibration is before the chart, and saves through RunStep 0.
 */
#include "caltools/wizard/calibration_wizard.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <utility>

#include "foundation/log/debug_log.h"
#include "platform/byte_order.h"
#include "platform/regular_file.h"

namespace caltools {

namespace {

// These bounds are the range SetXSize and SetYSize accept, in millimetres.
constexpr int kMinChartSize = 1;
constexpr int kMaxChartSize = 50;
// The X margin that Open sets, whatever margin the calibration was last printed with.
constexpr int kOpeningXMargin = 15;
constexpr char kUcrCurveName[] = "10-Gamma2+70";
// Four bytes per little-endian float sample of the UCR curve.
constexpr std::size_t kUcrCurveBytes = 4 * kUcrCurveLength;

// The leading integer of an edit field's text (the first `width` characters), 0 when it
// has none, as the fields have always read it.
int LeadingInteger(std::string_view text, std::size_t width) {
  // Only the first `width` characters count. After that, leading spaces and tabs and one plus sign
  // are skipped.
  text = text.substr(0, std::min(text.size(), width));
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  int value = 0;
  // from_chars stops at the first non-digit and leaves value at 0 on failure or overflow: " +42mm"
  // gives 42, "-7" gives -7, and "abc" or "" give 0.
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

// Keeps extra-black densities within 0..100, so "150" stores 100 and "-3" stores 0.
int ClampPercent(int value) { return std::clamp(value, 0, 100); }

std::string Format(const char* format, int value) {
  char text[64];
  // snprintf cuts the text to 63 characters and always terminates it.
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// The first 1024 bytes of a UCR curve file, from the data folder or else the program
// folder; empty when neither holds a whole curve.
std::vector<std::uint8_t> ReadUcrCurve(const std::filesystem::path& dataFolder,
                                       const std::filesystem::path& programFolder, std::string_view name) {
  // The data folder is tried first. A folder whose file cannot be opened is skipped, but a file
  // that opens and is too short ends the search empty, without trying the program folder.
  for (const std::filesystem::path& root : {dataFolder, programFolder}) {
    const std::filesystem::path path = root / "Curves" / "UCR" / std::string(name);
    platform::Result<platform::RegularFileStream> file = platform::RegularFileStream::open(path.string());
    if (!file) continue;
    std::istream& in = file->stream();
    std::vector<std::uint8_t> bytes(kUcrCurveBytes);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // gcount is the number of bytes actually read, so any shortfall from the full curve counts as
    // a short file.
    if (static_cast<std::size_t>(in.gcount()) == bytes.size()) return bytes;
    LogPrintf("UCR curve %s is shorter than %zu bytes: no curve applied\r\n", path.string().c_str(), kUcrCurveBytes);
    return {};
  }
  LogPrintf("UCR curve %s not found in %s or %s: no curve applied\r\n", std::string(name).c_str(),
            dataFolder.string().c_str(), programFolder.string().c_str());
  return {};
}

}  // namespace

std::string_view LinearisationLabel(std::uint8_t type) {
  switch (type) {
    case 0: return "Sampled";
    case 1: return "Linear";
    default: return "Custom";
  }
}

// Grid sizes 4, 5, 6, 7 and 9 open as details 0 to 4; grid size 8, or any other value, opens as
// detail 1.
int DetailForGridSize(int gridSize) {
  switch (gridSize) {
    case 4: return 0;
    case 5: return 1;
    case 6: return 2;
    case 7: return 3;
    case 9: return 4;
    default: return 1;
  }
}

DetailPreset DetailPresetFor(int detail, int pageWidthMm) {
  DetailPreset preset;
  switch (detail) {
    case 0: preset = {4, 16, 22, 16}; break;
    // Detail 2 has a variant for wide pages: above 600 mm it puts 36 patches per row at 16 x 16
    // mm, and otherwise 18 per row at 20 x 14 mm.
    case 2: preset = pageWidthMm > 600 ? DetailPreset{6, 36, 16, 16} : DetailPreset{6, 18, 20, 14}; break;
    case 3: preset = {7, 28, 18, 13}; break;
    case 4: preset = {9, 27, 18, 12}; break;
    default: preset = {5, 25, 20, 16}; break;
  }
  // A row needs patchesPerRow + 1 cells, one of them for the label. Detail 1 on a 500 mm page
  // needs 26 x 20 = 520 mm, so xSize becomes 500 / 26 = 19.
  if ((preset.patchesPerRow + 1) * preset.xSize > pageWidthMm) preset.xSize = pageWidthMm / (preset.patchesPerRow + 1);
  return preset;
}

ExtraBlackRamp ExtraBlackRampFor(int levelsPercent, int inkPercent) {
  // Integer arithmetic throughout: levels 40 and ink 50 give x {0, 153, 255} and y {0, 0, 127}.
  return {{0, 255 - levelsPercent * 255 / 100, 255}, {0, 0, inkPercent * 255 / 100}};
}

std::vector<std::uint8_t> EncodeCurveBlocks(std::span<const CurveBlock> blocks) {
  // Always 16 zero-filled blocks, so blocks past the span and bytes 1..3 of each block stay zero.
  std::vector<std::uint8_t> buffer(kWizardMaxInks * kCurveBlockLength, 0);
  for (std::size_t ink = 0; ink < blocks.size() && ink < kWizardMaxInks; ++ink) {
    const std::span<std::uint8_t> block(buffer.data() + ink * kCurveBlockLength, kCurveBlockLength);
    block[0] = blocks[ink].type;
    // Each sample is rescaled from 0..255 to percent, so 255 stores 100.0 and 127.5 stores 50.0;
    // 256 floats from byte 4 end at byte 1028 of the 1280-byte block.
    for (std::size_t i = 0; i < blocks[ink].values.size(); ++i)
      platform::storeLE(block, 4 + 4 * i, blocks[ink].values[i] * 100.0f / 255.0f);
  }
  return buffer;
}

CalibrationWizard::CalibrationWizard(KLT_CLASS& calibration, int pageWidthMm)
    : calibration_(&calibration), pageWidthMm_(pageWidthMm) {}

// channelCount is clamped to 0..16 so that every per-ink array index stays in range; a negative
// count means no inks.
int CalibrationWizard::inkCount() const { return std::clamp(calibration_->channelCount, 0, kWizardMaxInks); }

bool CalibrationWizard::NameEditable(int ink) const {
  return ink >= 0 && ink < inkCount() && calibration_->channels[static_cast<std::size_t>(ink)].spot != 0;
}

bool CalibrationWizard::OffersMixing(int ink) const {
  return ink >= 0 && ink < inkCount() && calibration_->channels[static_cast<std::size_t>(ink)].toneInkCount > 1;
}

void CalibrationWizard::Open() {
  // The backup comes before anything touches the calibration, so that Cancel restores the files
  // exactly as they were when the wizard opened.
  calibration_->BackupFiles();
  LoadCurveBlocks();
  extraBlackLevels_ = calibration_->parms.extraBlackLevels;
  xMargin_ = kOpeningXMargin;
  inkLimitText = Format("%d", calibration_->parms.rgbInkLimit);
  // Only the low byte of ucrChoice is the level; the second byte holds the level StoreSettings
  // moved there on an earlier save.
  ucrLevel = calibration_->parms.ucrChoice & 0xFF;
  // ApplyDetail also calls SetGridSize, so opening rewrites the grid from the preset: a stored
  // grid size of 8 comes back as detail 1's grid size 5.
  ApplyDetail(DetailForGridSize(calibration_->parms.gridSize));
  // A stored state outside 0..5 is clamped, so the working step always stays within the range the
  // enables expect.
  workingStep_ = std::clamp(static_cast<int>(calibration_->parms.state), 0, kWizardLastStep);
}

void CalibrationWizard::ReplaceCalibration(KLT_CLASS& calibration) {
  calibration_ = &calibration;
  LoadCurveBlocks();
}

bool CalibrationWizard::ReopenAfterReading(std::unique_ptr<KLT_CLASS>& held, const CalibrationOpener& open,
                                           const CalibrationCloser& close) {
  // The name is read from the old object, which stays alive until close receives it.
  std::unique_ptr<KLT_CLASS> reopened = open(calibration_->name);
  if (!reopened) {
    calibrationMissing_ = true;
    return false;
  }
  calibrationMissing_ = false;
  ReplaceCalibration(*reopened);
  // ReplaceCalibration has already pointed the wizard at the new object. exchange then puts that
  // object in the caller's slot and hands the old one to close, so the wizard never points at a
  // closed object.
  close(std::exchange(held, std::move(reopened)));
  return true;
}

// Locking raises the working step by one, up to 5, and unlocking lowers it, down to 0. Neither
// changes the calibration's own state.
void CalibrationWizard::LockStep() { workingStep_ = std::min(workingStep_ + 1, kWizardLastStep); }
void CalibrationWizard::UnlockStep() { workingStep_ = std::max(workingStep_ - 1, 0); }

WizardEnables CalibrationWizard::Enables() const {
  const int w = workingStep_;
  WizardEnables enables;
  // A missing calibration leaves every enable false, OK included.
  if (calibrationMissing_) return enables;
  enables.ok = true;
  enables.lockSteps = true;
  // At working step 2 the density test can be read but not printed, and from step 4 on neither
  // colour-page button is usable.
  enables.printDensityTest = w < 2;
  enables.readDensityTest = w < 3;
  enables.colourPage = w < 4;
  enables.chartSettings = w < 3;
  for (int ink = 0; ink < inkCount(); ++ink) {
    const auto i = static_cast<std::size_t>(ink);
    // Only a sampled curve (type 0) takes a typed maximum density; linear and custom curves show a
    // derived value.
    enables.maxDensity[i] = w < 3 && blocks_[i].type == 0;
    enables.mixing[i] = w < 1;
    // Ink 0 never gets an extra-black field.
    enables.extraBlack[i] = ink >= 1 && w < 3;
  }
  return enables;
}

void CalibrationWizard::ApplyDetail(int detail) {
  detail_ = detail;
  const DetailPreset preset = DetailPresetFor(detail, pageWidthMm_);
  xSize_ = preset.xSize;
  ySize_ = preset.ySize;
  calibration_->SetGridSize(preset.gridSize, preset.patchesPerRow);
}

bool CalibrationWizard::SetXSize(int millimetres) {
  if (millimetres < kMinChartSize || millimetres > kMaxChartSize) return false;
  xSize_ = millimetres;
  return true;
}

bool CalibrationWizard::SetYSize(int millimetres) {
  if (millimetres < kMinChartSize || millimetres > kMaxChartSize) return false;
  ySize_ = millimetres;
  return true;
}

std::string CalibrationWizard::TotalSizeText() const {
  const CalibrationPageHeader& chart = calibration_->calibrationPage.header;
  char text[96];
  // Each patch takes its size plus 1 mm, and the margin is added once across the width: 10 columns
  // of 20 mm with margin 15 give 225 mm.
  std::snprintf(text, sizeof text, "Total size %dx%d mm", (xSize_ + 1) * chart.columns + xMargin_,
                (ySize_ + 1) * chart.rows);
  return text;
}

std::string CalibrationWizard::MaximumWidthText() const { return Format("Maximum printing witdh %d mm", pageWidthMm_); }

std::string CalibrationWizard::TitleText() const {
  char text[128];
  // The version is stored in hundredths: 312 shows as "(V 3.12)".
  std::snprintf(text, sizeof text, "Calibration %s (V%5.2f)", calibration_->name.c_str(),
                static_cast<double>(calibration_->version) / 100.0);
  return text;
}

int CalibrationWizard::MaxDensityPercent(int ink) const {
  // An ink's density-test header is record (ink + 1, 0); when there is none, the percentage reads
  // 0.
  const PatchRecord* header = calibration_->densityTest.record(ink + 1, 0);
  return header ? header->inkLimit() : 0;
}

void CalibrationWizard::SetMaxDensityPercent(int ink, int percent) {
  PatchRecord* header = calibration_->densityTest.record(ink + 1, 0);
  if (!header) return;
  // The percentage goes unclamped into the record's bytes at the ink-limit offset, as a
  // little-endian 32-bit integer; a missing header makes the store a no-op.
  platform::storeLE(std::span<std::uint8_t>(header->mutableBytes()), PatchRecord::kInkLimitOffset,
                    static_cast<std::int32_t>(percent));
}

std::string CalibrationWizard::MaxDensityText(int ink) const {
  const CurveBlock& block = blocks_.at(static_cast<std::size_t>(ink));
  // A linear curve always shows 100, and a sampled curve shows the header's stored percentage.
  if (block.type == 1) return "100";
  if (block.type == 0) return Format("%d", MaxDensityPercent(ink));
  int largest = 0;
  // A custom curve shows its largest sample as a percentage. Each sample is truncated first, so a
  // peak of 200.9 counts as 200, and (200 + 0.5) x 100 / 255 gives 78.
  for (float value : block.values) largest = std::max(largest, static_cast<int>(value));
  return Format("%d", static_cast<int>((static_cast<float>(largest) + 0.5f) * 100.0f) / 255);
}

void CalibrationWizard::StoreMaxDensity(int ink, std::string_view text) {
  // Reads at most 20 characters and stores the number unclamped.
  SetMaxDensityPercent(ink, LeadingInteger(text, 20));
}

void CalibrationWizard::StoreExtraBlack(int ink, std::string_view text) {
  if (ink < 1 || ink >= inkCount()) return;
  // Extra-black densities are indexed from ink 1, so ink 1 writes slot 0.
  calibration_->parms.extraBlackDensities[static_cast<std::size_t>(ink - 1)] = ClampPercent(LeadingInteger(text, 100));
}

void CalibrationWizard::StoreExtraBlackLevels(std::string_view text) {
  // The levels are stored unclamped, both in the wizard, where RampOf reads them, and in the
  // calibration's parameters.
  extraBlackLevels_ = LeadingInteger(text, 100);
  calibration_->parms.extraBlackLevels = extraBlackLevels_;
}

ExtraBlackRamp CalibrationWizard::RampOf(int ink) const {
  // Ink 0 always gets a zero ink percentage.
  const int percent = ink >= 1 ? calibration_->parms.extraBlackDensities.at(static_cast<std::size_t>(ink - 1)) : 0;
  return ExtraBlackRampFor(extraBlackLevels_, percent);
}

void CalibrationWizard::LoadCurveBlocks() {
  // Receives the sample positions, which the wizard does not keep.
  std::array<float, kCurveBlockSamples> xs{};
  for (int ink = 0; ink < inkCount(); ++ink) {
    CurveBlock& block = blocks_[static_cast<std::size_t>(ink)];
    // The curve type is the channel's curveState, and the values are the calibration's linear
    // curve at 256 sample points.
    block.type = calibration_->channels[static_cast<std::size_t>(ink)].curveState;
    calibration_->GetLinearCurveSamples(ink, kCurveBlockSamples, xs, block.values);
  }
}

int CalibrationWizard::ApplyCurveEdit(int ink, const CurveBlock& result) {
  blocks_.at(static_cast<std::size_t>(ink)) = result;
  // Only the first inkCount blocks are encoded; the remaining blocks of the 16 go out as zeros.
  const std::vector<std::uint8_t> buffer =
      EncodeCurveBlocks(std::span<const CurveBlock>(blocks_.data(), static_cast<std::size_t>(inkCount())));
  return calibration_->WriteCurves(buffer);
}

int CalibrationWizard::StoreSettings(const std::filesystem::path& dataFolder,
                                     const std::filesystem::path& programFolder) {
  CalibrationParms& parms = calibration_->parms;
  // The ink limit comes from at most 20 characters of the combo's text, so a text without a number
  // stores 0.
  parms.rgbInkLimit = LeadingInteger(inkLimitText, 20);
  // A working step below the calibration's keeps the UCR level it was made with.
  const std::int32_t keep =
      workingStep_ < parms.state ? (parms.ucrChoice & 0xFF00) : static_cast<std::int32_t>((ucrLevel & 0xFF) << 8);
  // keep is worked out before ucrChoice is cleared. Below the calibration's state it is the stored
  // second byte; otherwise it is the current level moved into the second byte. Level 3 with its
  // curve file read ends as 0x0303, and without the file as 0x0300.
  parms.ucrChoice = 0;
  parms.ucrCurveName.fill(0);
  parms.UcrCurve.fill(0.0f);
  // Level 0 leaves the name, curve and low byte at zero. A higher level names the curve even when
  // its file is missing, but sets the low byte only when the whole curve was read.
  if (ucrLevel != 0) {
    parms.SetUcrCurveName(kUcrCurveName);
    const std::vector<std::uint8_t> curve = ReadUcrCurve(dataFolder, programFolder, kUcrCurveName);
    if (!curve.empty()) {
      parms.ucrChoice = ucrLevel;
      // Sample i is the little-endian float at byte 4 x i of the file's bytes.
      for (std::size_t i = 0; i < kUcrCurveLength; ++i) parms.UcrCurve[i] = platform::loadLE<float>(curve, 4 * i);
    }
  }
  parms.ucrChoice |= keep;
  // Before the chart step, the density steps 1 and 2 run first, and a negative result from step 1
  // stops before the save.
  if (parms.state < kWizardFirstChartStep) {
    const int densityResult = calibration_->RunStep(1, 0);
    if (densityResult < 0) return densityResult;
    calibration_->RunStep(2, 0);  // -2 (nothing measured yet) is no fault here
  }
  // The save's result goes back to the dialog, which stays open on a negative value.
  return calibration_->RunStep(0, 0);
}

// Restores the files from the backup Open made.
void CalibrationWizard::Cancel() { calibration_->RestoreBackup(); }

}  // namespace caltools
