/*
 * Lets the advanced calibration settings be edited without widgets. Open either borrows the host's
 * current calibration of that name or opens its own copy, then fills the public fields texts,
 * lists and indices and the enabled flags from the calibration's version, channels and parms. The
 * sliders and the ICC import write into parms at once. Accept copies the remaining fields back
 * into parms, saves with step 6 and, for a borrowed calibration, takes the host's reloaded object.
 * Every member that reads calibration_ relies on a successful Open first.
 */
#include "caltools/advanced_settings/advanced_settings.h"

#include <lcms2.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "calibration/factory/calibration_factory.h"
#include "calibration/object/klt_class.h"
#include "calibration/steps/step_results.h"
#include "calibration/store/calibration_store.h"
#include "foundation/gamut/icc_profile_file.h"
#include "foundation/system/folder_listing.h"
#include "platform/byte_order.h"
#include "platform/regular_file.h"
#include "platform/text_numbers.h"

namespace advanced_settings {
namespace {

// The mode passed to OpenCalibration when the dialog has to open the calibration itself.
constexpr int kOpenForSettings = 4;
// Save runs this step and counts only kStepDone as success.
constexpr int kSaveSettingsStep = 6;
// Gamma runs -19..19 and contrast and brightness -10..10; gamma 19 reads "4.80" and -19 reads
// "0.05".
constexpr int kGammaRange = 19, kToneRange = 10;
constexpr int kMaxLevels = 255, kMaxDensity = 255, kMaxSaturation = 100;
constexpr int kInkLimitSteps = 10;  // "290 %" .. "200 %"
// Versions from which a calibration manages ICC profiles, has only the ray-tracing search
// and carries a light cross point.
constexpr int kIccVersion = 550, kRayTracingOnlyVersion = 620, kLightCrossPointVersion = 681;
// Four bytes per curve value, read as little-endian floats by TakeUcrCurve.
constexpr std::size_t kUcrCurveBytes = 4 * kUcrCurveLength;

// The bytes up to the first zero, or the whole field when it holds none.
std::string FixedName(std::span<const std::uint8_t> field) {
  const auto end = std::find(field.begin(), field.end(), std::uint8_t{0});
  return std::string(field.begin(), end);
}

// Zeroes the field, then copies at most size-1 bytes cut at a character boundary, so the last byte
// always stays zero.
void StoreName(std::span<std::uint8_t> field, const std::string& text) {
  std::fill(field.begin(), field.end(), std::uint8_t{0});
  const std::string_view cut = platform::cutAtCharBoundary(text, field.size() - 1);
  std::copy(cut.begin(), cut.end(), field.begin());
}

// 0 for text that does not parse; values outside int32 are clamped to its bounds.
int IntegerOf(const std::string& text) {
  const auto value = platform::parseInteger(text);
  return value ? static_cast<int>(std::clamp<std::int64_t>(*value, INT32_MIN, INT32_MAX)) : 0;
}

// Names of plain files sorted by name; callers put them after a leading "Disable" or "None" item.
std::vector<std::string> CurveFiles(const std::string& folder) {
  std::vector<std::string> names;
  for (const FileListEntry& entry : ListFolderFiles(folder, "*", kListFilesOnly, kSortByName)) names.push_back(entry.name);
  return names;
}

// -1 when absent; callers turn that into 0 with std::max, choosing the first item.
int IndexOf(const std::vector<std::string>& items, const std::string& text) {
  const auto found = std::find(items.begin(), items.end(), text);
  return found == items.end() ? -1 : static_cast<int>(found - items.begin());
}

// An empty string for an index out of range, which matches no name later.
std::string ItemAt(const std::vector<std::string>& items, int index) {
  return index >= 0 && index < static_cast<int>(items.size()) ? items[index] : std::string();
}

}  // namespace

int SliderRange(Slider slider) { return slider == Slider::kGamma ? kGammaRange : kToneRange; }

std::string GammaText(int position) {
  // Position 5 gives 2.00 and -4 gives 0.80.
  const double gamma = position > 0 ? 1 + position * 0.2 : 1 + position * 0.05;
  return platform::formatFixed(gamma, 2);
}

std::string SignedText(int position) { return (position >= 0 ? "+" : "") + platform::formatInteger(position); }

// 250 gives (300-250)/10 = 5, "250 %"; 255 gives 4, "260 %"; 150 gives 15, clamped to 10, "200 %".
int InkLimitIndex(int inkLimit) { return inkLimit == 0 ? 0 : std::clamp((300 - inkLimit) / 10, 0, kInkLimitSteps); }

// Indices above 10 all give 200.
int InkLimitOfIndex(int index) { return index <= 0 ? 0 : 300 - 10 * std::min(index, kInkLimitSteps); }

std::vector<std::string> InkLimitItems() {
  std::vector<std::string> items{kDisable};
  for (int i = 1; i <= kInkLimitSteps; ++i) items.push_back(platform::formatInteger(InkLimitOfIndex(i)) + " %");
  return items;
}

// Text that is not a number is kept as typed.
std::string LimitedFieldText(const std::string& text, int minimum, int maximum) {
  const auto value = platform::parseInteger(text);
  if (!value) return text;
  if (*value > maximum) return platform::formatInteger(maximum);
  if (*value < minimum) return platform::formatInteger(minimum);
  return text;
}

AdvancedSettings::AdvancedSettings(SettingsHost& host, caltools::DialogServices& services)
    : host_(host), services_(services) {}

AdvancedSettings::~AdvancedSettings() {
  // Only an object the dialog opened is closed; a lent one stays with the host.
  if (owned_) CloseCalibration(std::move(owned_));
}

bool AdvancedSettings::Open(const std::string& calibrationName) {
  name_ = calibrationName;
  KLT_CLASS* current = host_.CurrentCalibration();
  // A name match with the host's current calibration shares that object, so slider changes act on
  // it directly.
  if (current != nullptr && current->name == calibrationName) {
    calibration_ = current;
    lent_ = true;
  } else {
    owned_ = OpenCalibration(calibrationName, kOpenForSettings);
    if (!owned_) {
      services_.ShowMessage(kInvalidCalibration, "", caltools::MessageIcon::kError, caltools::MessageButtons::kOk);
      return false;
    }
    calibration_ = owned_.get();
  }
  KLT_CLASS& c = *calibration_;
  const CalibrationParms& p = c.parms;

  fields.levels = platform::formatInteger(p.extraBlackLevels);
  enabled_.printResult = p.extraBlackLevels != 0;
  fields.saturation = platform::formatInteger(p.saturationCompression);
  // Every ink after the first has its density field.
  enabled_.densityFields = std::clamp(c.channelCount - 1, 0, kMaxInks - 1);
  // Field ink maps to stored entry ink-1; with 4 channels, fields 1..3 show
  // extraBlackDensities[0..2].
  for (int ink = 1; ink <= enabled_.densityFields; ++ink) {
    fields.inkLabels[ink] = c.channels[ink].name;
    fields.densities[ink] = platform::formatInteger(p.extraBlackDensities[ink - 1]);
  }

  // ICC import and measure export need version 550, the search mode choice only below 620.
  const bool managesIcc = c.version >= kIccVersion;
  enabled_.importIcc = enabled_.exportMeasures = managesIcc;
  enabled_.searchMode = c.version < kRayTracingOnlyVersion;
  fields.inkLimitIndex = InkLimitIndex(p.rgbInkLimit);

  const std::filesystem::path curves = std::filesystem::path(host_.ProgramFolder()) / "Curves";
  fields.ucrItems = {kDisable};
  for (std::string& name : CurveFiles((curves / "UCR").string())) fields.ucrItems.push_back(std::move(name));
  fields.ucrIndex = 0;
  // The low byte of ucrChoice marks a chosen curve; a stored name not found among the files is
  // appended, so the choice still shows.
  if ((p.ucrChoice & 0xFF) != 0) {
    const std::string name = FixedName(p.ucrCurveName);
    fields.ucrIndex = IndexOf(fields.ucrItems, name);
    if (fields.ucrIndex < 0) {
      fields.ucrItems.push_back(name);
      fields.ucrIndex = static_cast<int>(fields.ucrItems.size()) - 1;
    }
  }
  fields.layerItems = {kNoLayerCurve};
  for (std::string& name : CurveFiles((curves / "layers").string())) fields.layerItems.push_back(std::move(name));
  // A layer name that is absent selects index 0, "None".
  fields.layerIndex = std::max(IndexOf(fields.layerItems, FixedName(p.simulationCurveName)), 0);

  FillModeLists();
  fields.searchMode = p.outOfGamutSearchMode;
  fields.ditherFilter = p.alternativeBlack;
  fields.renderingIntent = p.renderingIntent;
  // ImportIccProfile turns this on as well.
  enabled_.renderingIntent = p.iccProfile != 0;
  enabled_.transparency = c.transparentChannelCount > 0;
  enabled_.lightCrossPoint = c.version >= kLightCrossPointVersion;
  return true;
}

// The stored default indices name an entry in the fixed name lists; that name is looked up in the
// calibration's own lists, and an unknown or missing one selects the first entry.
void AdvancedSettings::FillModeLists() {
  const CalibrationParms& p = calibration_->parms;
  fields.renderingModes = calibration_->renderingMethodNames;
  fields.overlayModes = calibration_->colourModeNames;
  enabled_.renderingModes = fields.renderingModes.size() > 1;
  enabled_.overlayModes = fields.overlayModes.size() > 1;
  static const std::vector<std::string> kRenderingNames{"Paint", "Photo", "ICC"};
  static const std::vector<std::string> kOverlayNames{"Spectrum", "RGB"};
  fields.renderingModeIndex = std::max(IndexOf(fields.renderingModes, ItemAt(kRenderingNames, p.defaultRenderingMethod)), 0);
  fields.overlayModeIndex = std::max(IndexOf(fields.overlayModes, ItemAt(kOverlayNames, p.defaultColourMode)), 0);
}

std::string AdvancedSettings::title() const {
  return "Advanced calibration settings: " + name_ + " (version " + platform::formatInteger(calibration_->version) + ")";
}

int AdvancedSettings::sliderPosition(Slider slider) const {
  const CalibrationParms& p = calibration_->parms;
  return slider == Slider::kGamma ? p.gammaStep : slider == Slider::kContrast ? p.contrast : p.brightness;
}

std::string AdvancedSettings::sliderText(Slider slider) const {
  const int position = sliderPosition(slider);
  return slider == Slider::kGamma ? GammaText(position) : SignedText(position);
}

std::string AdvancedSettings::lightCrossPointText() const {
  // The 0..255 point shown as a whole percent; 128 gives 128*100/255 = 50.
  return "Light cross point " + platform::formatInteger(calibration_->parms.lightCrossPoint * 100 / 255) + "%";
}

// Only values above the cap are rewritten; the print button follows whether the field reads
// non-zero.
void AdvancedSettings::LevelsTyped(const std::string& text) {
  fields.levels = text;
  if (const auto value = platform::parseInteger(text); value && *value > kMaxLevels)
    fields.levels = platform::formatInteger(kMaxLevels);
  enabled_.printResult = IntegerOf(fields.levels) != 0;
}

// Ink 0 has no density field; indices outside 1..15 are ignored.
void AdvancedSettings::DensityTyped(int ink, const std::string& text) {
  if (ink < 1 || ink >= kMaxInks) return;
  fields.densities[ink] = text;
  if (const auto value = platform::parseInteger(text); value && *value > kMaxDensity)
    fields.densities[ink] = platform::formatInteger(kMaxDensity);
}

void AdvancedSettings::SaturationTyped(const std::string& text) {
  fields.saturation = LimitedFieldText(text, 0, kMaxSaturation);
}

void AdvancedSettings::SetSlider(Slider slider, int position) {
  CalibrationParms& p = calibration_->parms;
  // Gamma 25 is stored as 19.
  const int value = std::clamp(position, -SliderRange(slider), SliderRange(slider));
  (slider == Slider::kGamma ? p.gammaStep : slider == Slider::kContrast ? p.contrast : p.brightness) = value;
}

bool AdvancedSettings::ImportIccProfile(const std::string& path) {
  // Only proves the file is a profile; the calibration reads it again when it is saved.
  if (platform::Result<gamut::ProfileHandle> profile = gamut::OpenIccProfileFile(path); !profile) {
    services_.ShowMessage(std::string(kInvalidProfile) + "\n" + profile.error(), "", caltools::MessageIcon::kError,
                          caltools::MessageButtons::kOk);
    return false;
  }
  // The calibration copies the file to its own profile when it is saved.
  calibration_->SetProfileToImport(path);
  calibration_->parms.iccProfile = 1;
  enabled_.renderingIntent = true;
  // The mode lists are read again after the import.
  FillModeLists();
  return true;
}

bool AdvancedSettings::ExportMeasures(const std::string& path) {
  // A non-zero result from ExportCgatsXYZ counts as success.
  if (calibration_->ExportCgatsXYZ(path) != 0) return true;
  services_.ShowMessage(kNotReadyForIcc, "", caltools::MessageIcon::kError, caltools::MessageButtons::kOk);
  return false;
}

// Typed values go in unclamped; text that does not parse becomes 0.
void AdvancedSettings::TakeExtraBlack() {
  CalibrationParms& p = calibration_->parms;
  p.extraBlackLevels = IntegerOf(fields.levels);
  for (int ink = 1; ink <= enabled_.densityFields; ++ink) p.extraBlackDensities[ink - 1] = IntegerOf(fields.densities[ink]);
}

bool AdvancedSettings::PrintResult() {
  const int levels = IntegerOf(fields.levels);
  if (levels == 0) {
    services_.ShowMessage(kNoLevels, "", caltools::MessageIcon::kError, caltools::MessageButtons::kOk);
    return false;
  }
  std::vector<int> densities;
  std::vector<std::string> names;
  // The densities of inks 1.. are clamped to 0..255 for the print, and names include ink 0.
  const int mainInks = std::clamp(calibration_->processChannelCount, 0, kMaxInks);
  for (int ink = 0; ink < mainInks; ++ink) {
    names.push_back(calibration_->channels[ink].name);
    if (ink > 0) densities.push_back(std::clamp(IntegerOf(fields.densities[ink]), 0, kMaxDensity));
  }
  // The typed levels and densities go into parms first, so the saved calibration matches the test
  // page.
  TakeExtraBlack();
  // The test page shows the levels as saved; a calibration that cannot be saved is not
  // printed from.
  if (!Save()) return false;
  if (host_.PrintExtraBlackTest(name_, levels, densities, names)) return true;
  services_.ShowMessage(kCannotPrintTest, "", caltools::MessageIcon::kError, caltools::MessageButtons::kOk);
  return false;
}

bool AdvancedSettings::PrintSamples() {
  std::vector<short> hues;
  std::vector<std::string> names;
  const int mainInks = std::clamp(calibration_->processChannelCount, 0, kMaxInks);
  for (int ink = 0; ink < mainInks; ++ink) {
    // Only the low 16 bits of each hue are passed.
    hues.push_back(static_cast<short>(calibration_->channels[ink].hue & 0xFFFF));
    names.push_back(calibration_->channels[ink].name);
  }
  if (host_.PrintExtraBlackSamples(name_, hues, names, calibration_->channelCount)) return true;
  services_.ShowMessage(kCannotPrintSamples, "", caltools::MessageIcon::kError, caltools::MessageButtons::kOk);
  return false;
}

// Keeps the upper byte of ucrChoice; the low part becomes the selected index only when the curve
// file reads in full. Example: 0x0102 with index 3 readable gives 0x0103, unreadable gives 0x0100.
void AdvancedSettings::TakeUcrCurve() {
  CalibrationParms& p = calibration_->parms;
  const std::int32_t keep = p.ucrChoice & 0xFF00;
  p.ucrChoice = 0;
  p.ucrCurveName.fill(0);
  p.UcrCurve.fill(0);
  const std::string name = ItemAt(fields.ucrItems, fields.ucrIndex);
  // The name is stored even for "Disable"; only the curve and choice stay zero then.
  StoreName(p.ucrCurveName, name);
  if (!name.empty() && name != kDisable) {
    const std::filesystem::path path = std::filesystem::path(host_.ProgramFolder()) / "Curves" / "UCR" / name;
    platform::Result<platform::RegularFileStream> file = platform::RegularFileStream::open(path.string());
    std::vector<std::uint8_t> bytes(kUcrCurveBytes);
    // A missing, irregular or short file leaves no curve chosen and the curve zero.
    if (file && file->stream().read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()))) {
      p.ucrChoice = fields.ucrIndex;
      for (std::size_t i = 0; i < p.UcrCurve.size(); ++i) p.UcrCurve[i] = platform::loadLE<float>(bytes, 4 * i);
    }
  }
  p.ucrChoice |= keep;
}

bool AdvancedSettings::Save() {
  // Cleared so an older failure text is not shown as the reason for this save.
  ClearCalibrationError();
  if (calibration_->RunStep(kSaveSettingsStep, 0) == kStepDone) return true;
  std::string why = GetCalibrationError();
  // The save failed without setting a text.
  if (why.empty()) why = kNotSaved;
  services_.ShowMessage(why, "", caltools::MessageIcon::kError, caltools::MessageButtons::kOk);
  return false;
}

bool AdvancedSettings::Accept() {
  CalibrationParms& p = calibration_->parms;
  // The dither filter is stored as 0 or 1 only.
  p.alternativeBlack = std::clamp(fields.ditherFilter, 0, 1);
  p.saturationCompression = static_cast<std::uint8_t>(IntegerOf(fields.saturation));
  TakeExtraBlack();
  const std::string rendering = ItemAt(fields.renderingModes, fields.renderingModeIndex);
  // Names map back to 0..2; an unknown or empty name becomes 0, and any overlay name but
  // "Spectrum" becomes 1.
  p.defaultRenderingMethod = rendering == "Photo" ? 1 : rendering == "ICC" ? 2 : 0;
  const std::string overlay = ItemAt(fields.overlayModes, fields.overlayModeIndex);
  p.defaultColourMode = overlay == "Spectrum" ? 0 : 1;
  // An unselected list (-1) is stored as 0.
  p.outOfGamutSearchMode = static_cast<std::uint8_t>(std::max(fields.searchMode, 0));
  p.renderingIntent = std::max(fields.renderingIntent, 0);
  p.rgbInkLimit = InkLimitOfIndex(fields.inkLimitIndex);
  TakeUcrCurve();
  const std::string layer = ItemAt(fields.layerItems, fields.layerIndex);
  StoreName(p.simulationCurveName, layer);
  if (!Save()) return false;
  if (lent_) {
    // The application reloads its current calibration; the lent object is gone then.
    calibration_ = host_.ReloadCurrentCalibration(name_);
    // owned_ is empty on this path, so the destructor closes nothing either way.
    if (calibration_ == nullptr) lent_ = false;
  }
  return true;
}

}  // namespace advanced_settings
