/*
 * Turns a wanted colour into every notation, the ink recipe and the result text through the
 * calibration. `wanted_`, `lab_`, `inks_` and `iccInks_` are the shared state. Every path ends in
 * Evaluate: a mode change, a chart lookup and a measurement tick alike. Evaluate reads the current
 * mode's edits, converts the colour, and refills the fields, the ink texts and the result text.
 * Open must run first, because it sets RGB mode, the stored chart path and, from step 4, the
 * instrument. A successfully calibrated instrument starts a timer whose ticks feed measured Lab
 * values into Lab mode.
 */
#include "caltools/colour_search/colour_search.h"

#include <algorithm>

#include "calibration/colorimetry/colour_difference.h"
#include "calibration/colorimetry/reflectance_helpers.h"
#include "calibration/object/klt_class.h"
#include "caltools/colour_search/workstation_settings.h"
#include "caltools/instrument_calls.h"
#include "foundation/colour/colour_chart_file.h"
#include "foundation/colour/colour_space.h"
#include "foundation/inks/ink_table.h"
#include "foundation/log/debug_log.h"
#include "layout/colour_atlas_page.h"
#include "layout/colour_code_decoding.h"
#include "platform/text_numbers.h"

namespace caltools {
namespace {

constexpr int kReadingsPerCalibration = 385;
constexpr char kLabNotSupported[] = "The requested color is in Lab mode\nbut the calibration is not able to support it.";

// Bounds typed or converted components to a byte: -5 becomes 0 and 300 becomes 255.
int clampByte(int value) { return std::clamp(value, 0, 255); }

}  // namespace

ColourSearch::ColourSearch(KLT_CLASS& calibration, DialogServices& services,
                           std::unique_ptr<SpotInstrument> instrument, AtlasMarker showInAtlas)
    : calibration_(calibration),
      services_(services),
      instrument_(std::move(instrument)),
      showInAtlas_(std::move(showInAtlas)) {}

ColourSearch::~ColourSearch() {
  // Only what SetUpInstrument achieved is undone. An instrument can be open while its calibration
  // was declined, so the two flags are kept apart.
  if (measuring_) services_.StopTimer(kSearchMeasureTimer);
  if (instrumentOpen_) instrument_->Close();
}

int ColourSearch::step() const { return calibration_.parms.state; }
// Further capped to kSearchInks wherever channel edits are involved.
int ColourSearch::inkCount() const { return std::clamp(calibration_.channelCount, 0, kMaxCalibrationChannels); }
// Whether an sRGB-to-profile transform exists decides the ICC ink texts, `iccRgb_` and which
// colour each swatch shows.
bool ColourSearch::hasIccTransform() const { return calibration_.profiles.srgbToProfile != nullptr; }

void ColourSearch::Open() {
  // `wanted_` starts as black, so the first evaluation shows 0, 0, 0 in every notation.
  SetInputMode(SearchMode::kRgb);
  caption_ = "Color search - " + calibration_.name + " (Step " + std::to_string(step()) + ")";
  // Empty when no path has been stored yet.
  fields.chartPath = ReadWorkstationString(kColourSearchPathValue).value_or("");
  if (step() >= kLabCalibrationStep) SetUpInstrument();
  UpdateEnabled();
}

void ColourSearch::SetUpInstrument() {
  // Each early return leaves `measuring_` false, so no timer runs and Tick ignores everything.
  if (!instrument_) return;
  std::string name;
  int port = 0;
  instrument_->ReadSettings(name, port);
  if (name.empty()) return;
  // Table mode when the instrument reports the table capability, otherwise spot mode.
  const int mode = (instrument_->Capabilities(name) & kSpectroTable) != 0 ? kSpectroTable : kSpectroSpot;
  if (!instrument_->Open(name, port, mode)) return;
  instrumentOpen_ = true;
  instrument_->SetReadingsPerCalibration(kReadingsPerCalibration);
  // True only when the operator answers OK to the prompt.
  auto confirmed = [this](const char* question) {
    return services_.ShowMessage(question, "", MessageIcon::kNone, MessageButtons::kOkCancel) == MessageAnswer::kOk;
  };
  if (instrument_->NeedsZeroCalibration()) {
    if (!confirmed("Spectrophotometer zero calibration")) return;
    instrument_->ZeroCalibrate();
  }
  // Asked again until the instrument takes its white calibration or the operator gives up.
  do {
    if (!confirmed("Spectrophotometer calibration")) return;
  } while (!instrument_->Calibrate());
  // The timer starts only after a white calibration succeeded; Tick depends on `measuring_` being
  // set with it.
  services_.StartTimer(kSearchMeasureTimer, kSearchMeasureIntervalMs);
  measuring_ = true;
}

void ColourSearch::UpdateEnabled() {
  // Example: with 6 inks in ink mode, channels 0 to 5 are enabled and 6 and 7 are disabled.
  const int count = std::min(inkCount(), kSearchInks);
  enabled_.rgb = mode_ == SearchMode::kRgb;
  enabled_.code = mode_ == SearchMode::kCode;
  enabled_.hex = mode_ == SearchMode::kHex;
  enabled_.lab = mode_ == SearchMode::kLab;
  enabled_.lch = mode_ == SearchMode::kLch;
  enabled_.name = mode_ == SearchMode::kName;
  for (int i = 0; i < kSearchInks; ++i)
    enabled_.channels[static_cast<std::size_t>(i)] = mode_ == SearchMode::kChannels && i < count;
  enabled_.labMode = enabled_.lchMode = step() >= kLabCalibrationStep;
  enabled_.proofInput = calibration_.parms.iccProfile != 0;
}

void ColourSearch::SetInputMode(SearchMode mode) {
  // A refused mode returns before anything changes, so mode, fields and outputs stay as they were.
  if ((mode == SearchMode::kLab || mode == SearchMode::kLch) && step() < kLabCalibrationStep) return;
  mode_ = mode;
  UpdateEnabled();
  // The RGB edits are reset to the current colour first, so entering RGB mode starts from that
  // colour rather than from stale typing.
  ShowRgbValues(fields, wanted_);
  Evaluate();
}

void ColourSearch::Evaluate() {
  // The RGB edits are read in every mode. Other modes overwrite `wanted_`, and a refused code or
  // hex leaves `wanted_` at this reading.
  wanted_ = {clampByte(LeadingInteger(fields.red)), clampByte(LeadingInteger(fields.green)),
             clampByte(LeadingInteger(fields.blue))};
  // An unreadable code or hexadecimal text leaves everything else as it was.
  if (mode_ == SearchMode::kCode) {
    ColourValues decoded;
    // A zero result means the code could not be decoded.
    if (DecodeColorCode(fields.code, decoded.red, decoded.green, decoded.blue) == 0) {
      fields.code = kWrongValue;
      return;
    }
    wanted_ = decoded;
  } else if (mode_ == SearchMode::kHex) {
    const std::optional<ColourValues> parsed = ParseHexText(fields.hex);
    if (!parsed) {
      fields.hex = kWrongValue;
      return;
    }
    wanted_ = *parsed;
  }
  // Outputs are cleared only after parsing succeeded, so a refusal keeps the previous inks and
  // result text.
  outOfGamut_ = false;
  inks_.fill(0);
  resultText_.clear();

  switch (mode_) {
    case SearchMode::kRgb:
    case SearchMode::kCode:
    case SearchMode::kHex: {
      // The typed code or hexadecimal text is kept over the regenerated one. A typed "ff0000"
      // stays as typed instead of becoming "FF0000".
      const std::string typedCode = fields.code, typedHex = fields.hex;
      FillFromRgb();
      if (mode_ == SearchMode::kCode) fields.code = typedCode;
      if (mode_ == SearchMode::kHex) fields.hex = typedHex;
      break;
    }
    case SearchMode::kLab:
      FillFromLab(static_cast<float>(LeadingNumber(fields.lab[0])), static_cast<float>(LeadingNumber(fields.lab[1])),
                  static_cast<float>(LeadingNumber(fields.lab[2])));
      break;
    case SearchMode::kLch: {
      float L = 0, a = 0, b = 0;
      LChToLab(static_cast<float>(LeadingNumber(fields.lch[0])), static_cast<float>(LeadingNumber(fields.lch[1])),
               static_cast<float>(LeadingNumber(fields.lch[2])), L, a, b);
      // The typed LCh values are restored after FillFromLab, which would otherwise show them
      // recomputed from Lab.
      const std::array<std::string, 3> typedLch = fields.lch;
      FillFromLab(L, a, b);
      fields.lch = typedLch;
      break;
    }
    case SearchMode::kChannels: {
      const int count = std::min(inkCount(), kSearchInks);
      for (int i = 0; i < count; ++i) {
        const auto index = static_cast<std::size_t>(i);
        // The low 8 bits of what was typed: 300 is 44.
        inks_[index] = static_cast<std::uint8_t>(LeadingInteger(fields.channels[index]) & 0xFF);
        // The edit shows the value actually used, such as 44 for a typed 300.
        fields.channels[index] = std::to_string(inks_[index]);
      }
      // In ink mode the inks drive RGB and Lab, the reverse direction of FillFromRgb.
      calibration_.InksToDevice(inks_, wanted_.red, wanted_.green, wanted_.blue);
      calibration_.InksToLab(inks_, lab_[0], lab_[1], lab_[2]);
      float L = 0, C = 0, h = 0;
      LabToLCh(lab_[0], lab_[1], lab_[2], L, C, h);
      fields.hex = HexText(wanted_);
      fields.code = EncodeColorCode(wanted_.red, wanted_.green, wanted_.blue);
      fields.lab = {ValueText(lab_[0]), ValueText(lab_[1]), ValueText(lab_[2])};
      fields.lch = {ValueText(L), ValueText(C), ValueText(h)};
      break;
    }
    case SearchMode::kName:
    case SearchMode::kUnset:
      break;
  }
  // The RGB edits always end on the converted colour, so Lab mode shows the device RGB of the
  // typed Lab.
  ShowRgbValues(fields, wanted_);

  iccInks_.fill(0);
  if (hasIccTransform()) {
    // The wanted RGB goes through the preview transform, and the ICC ink values are derived from
    // that preview colour.
    calibration_.RgbToPreviewRgb(wanted_.red, wanted_.green, wanted_.blue, iccRgb_.red, iccRgb_.green, iccRgb_.blue);
    calibration_.RgbToInks(iccRgb_.red, iccRgb_.green, iccRgb_.blue, iccInks_);
  }
  FillInkTexts();
  FillResultText();
}

void ColourSearch::FillFromRgb() {
  // RGB drives everything here: Lab, LCh, the inks and both code texts. Out of gamut stays false
  // as Evaluate left it.
  calibration_.DeviceToLab(wanted_.red, wanted_.green, wanted_.blue, lab_[0], lab_[1], lab_[2]);
  float L = 0, C = 0, h = 0;
  LabToLCh(lab_[0], lab_[1], lab_[2], L, C, h);
  calibration_.RgbToInks(wanted_.red, wanted_.green, wanted_.blue, inks_);
  fields.hex = HexText(wanted_);
  fields.code = EncodeColorCode(wanted_.red, wanted_.green, wanted_.blue);
  fields.lab = {ValueText(lab_[0]), ValueText(lab_[1]), ValueText(lab_[2])};
  fields.lch = {ValueText(L), ValueText(C), ValueText(h)};
  // All kSearchInks channel texts are written, including those beyond the calibration's inks.
  for (std::size_t i = 0; i < kSearchInks; ++i) fields.channels[i] = std::to_string(inks_[i]);
}

void ColourSearch::FillFromLab(float L, float a, float b) {
  lab_ = {L, a, b};
  float lchL = 0, C = 0, h = 0;
  LabToLCh(L, a, b, lchL, C, h);
  // `lab_` keeps the typed Lab for FillResultText. The device RGB is clamped because the
  // conversion may land outside 0 to 255.
  calibration_.LabToDevice(L, a, b, wanted_.red, wanted_.green, wanted_.blue);
  wanted_ = {clampByte(wanted_.red), clampByte(wanted_.green), clampByte(wanted_.blue)};
  // A non-zero result from the Lab-to-ink conversion marks the colour out of gamut.
  outOfGamut_ = calibration_.LabToInks(L, a, b, inks_) != 0;
  fields.hex = HexText(wanted_);
  fields.code = EncodeColorCode(wanted_.red, wanted_.green, wanted_.blue);
  fields.lab = {ValueText(L), ValueText(a), ValueText(b)};
  fields.lch = {ValueText(lchL), ValueText(C), ValueText(h)};
  for (std::size_t i = 0; i < kSearchInks; ++i) fields.channels[i] = std::to_string(inks_[i]);
}

void ColourSearch::FillInkTexts() {
  const int count = inkCount();
  const bool icc = hasIccTransform();
  for (int i = 0; i < kSearchInks; ++i) {
    const auto index = static_cast<std::size_t>(i);
    // Channels beyond the calibration's inks show "-" in all three columns.
    if (i >= count) {
      inkCodes_[index] = paintTexts_[index] = iccTexts_[index] = "-";
      continue;
    }
    const InkChannel& channel = calibration_.channels[index];
    const std::string code(GetInkCode(channel.name));
    // The ink value, 0 to 255, indexes the channel's curve to give the effective paint percentage.
    const float paint = channel.curve[inks_[index]];
    inkCodes_[index] = code;
    if (code == "T") {
      // The transparent ink prints once per transparent channel.
      const int layers = calibration_.transparentChannelCount;
      // Example: with 2 transparent channels the text shows twice the curve value, over "200%".
      paintTexts_[index] = code + "=" + platform::formatFixed(static_cast<double>(layers) * paint, 3) + "%/" +
                           std::to_string(layers * 100) + "%";
    } else {
      paintTexts_[index] = code + "=" + platform::formatFixed(paint, 3) + "%";
    }
    // Without an ICC transform the ICC column is empty.
    iccTexts_[index] = icc ? code + "=" + platform::formatFixed(channel.curve[iccInks_[index]], 3) + "%" : "";
  }
}

void ColourSearch::FillResultText() {
  auto fixed2 = [](double value) { return platform::formatFixed(value, 2); };
  // For an out-of-gamut Lab or LCh colour, the inks the calibration would print are converted back
  // to Lab. The Delta E is the distance from the wanted Lab to that printable colour.
  if (outOfGamut_ && (mode_ == SearchMode::kLab || mode_ == SearchMode::kLch)) {
    std::array<std::uint8_t, 16> inGamutInks{};
    calibration_.LabToInks(lab_[0], lab_[1], lab_[2], inGamutInks);
    float L = 0, a = 0, b = 0, lchL = 0, C = 0, h = 0;
    calibration_.InksToLab(inGamutInks, L, a, b);
    LabToLCh(L, a, b, lchL, C, h);
    const float deltaE = ColorDistance(lab_[0], lab_[1], lab_[2], L, a, b);
    resultText_ = "In gamut Lab: " + fixed2(L) + " " + fixed2(a) + " " + fixed2(b) + "\nIn gamut LCh: " + fixed2(lchL) +
                  " " + fixed2(C) + " " + fixed2(h) + "\nDelta E: " + fixed2(deltaE);
    return;
  }
  std::uint8_t red = 0, green = 0, blue = 0;
  // Otherwise the text shows the wanted RGB and its preview RGB, for example "RGB ==> RGB_ICC:\n10
  // 20 30 ==> r,g,b".
  calibration_.RgbToPreviewRgb(wanted_.red, wanted_.green, wanted_.blue, red, green, blue);
  resultText_ = "RGB ==> RGB_ICC:\n" + std::to_string(wanted_.red) + " " + std::to_string(wanted_.green) + " " +
                std::to_string(wanted_.blue) + " ==> " + std::to_string(red) + "," + std::to_string(green) + "," +
                std::to_string(blue);
}

SearchSwatch ColourSearch::paintSwatch() const {
  // After a failed name lookup in name mode, the paint swatch shows the not-found pattern. With a
  // transform it shows the preview colour; without one it shows the wanted RGB.
  if (mode_ == SearchMode::kName && chartLookup_ == ChartLookup::kNotFound)
    return {SearchSwatch::Kind::kNotFoundPattern, {}};
  if (hasIccTransform()) return {SearchSwatch::Kind::kColour, iccRgb_};
  return {SearchSwatch::Kind::kColour, RgbColour{static_cast<std::uint8_t>(wanted_.red),
                                                 static_cast<std::uint8_t>(wanted_.green),
                                                 static_cast<std::uint8_t>(wanted_.blue)}};
}

SearchSwatch ColourSearch::iccSwatch() const {
  // The ICC swatch stays empty after a failed name lookup, reports no transform when there is
  // none, and otherwise shows the wanted RGB.
  if (mode_ == SearchMode::kName && chartLookup_ == ChartLookup::kNotFound) return {};
  if (!hasIccTransform()) return {SearchSwatch::Kind::kIccNotAvailable, {}};
  return {SearchSwatch::Kind::kColour, RgbColour{static_cast<std::uint8_t>(wanted_.red),
                                                 static_cast<std::uint8_t>(wanted_.green),
                                                 static_cast<std::uint8_t>(wanted_.blue)}};
}

// ---- Colour names --------------------------------------------------------------------------

bool ColourSearch::LookUpName() {
  // Paths without the chart extension, and charts that cannot be read, count as not found.
  if (!IsColourChartPath(fields.chartPath)) return false;
  const platform::Result<ColorChartFile> chart = ReadColorChart(fields.chartPath);
  if (!chart) return false;
  for (const ColorPatchRecord& patch : chart->patches()) {
    const std::string name = patch.name();
    // Names must match exactly; patches with empty names never match.
    if (name.empty() || name != fields.name) continue;
    // The first patch of the name decides.
    switch (patch.kind()) {
      case colour_chart::kDisplayColourOnly:
        wanted_ = {patch.red(), patch.green(), patch.blue()};
        SetInputMode(SearchMode::kRgb);
        return true;
      case colour_chart::kRgbValues:
        wanted_ = {clampByte(patch.intValue(0)), clampByte(patch.intValue(1)), clampByte(patch.intValue(2))};
        SetInputMode(SearchMode::kRgb);
        return true;
      case colour_chart::kLabValues:
        if (step() < kLabCalibrationStep) {
          services_.ShowMessage(kLabNotSupported, "", MessageIcon::kExclamation, MessageButtons::kOk);
          // Reported as found although the mode and fields stay unchanged.
          return true;
        }
        for (std::size_t i = 0; i < 3; ++i) fields.lab[i] = ValueText(patch.floatValue(i));
        SetInputMode(SearchMode::kLab);
        return true;
      case colour_chart::kInkValues:
        // All kSearchInks ink values are copied. Evaluate then uses only the calibration's inks
        // and keeps the low byte of each.
        for (std::size_t i = 0; i < kSearchInks; ++i) fields.channels[i] = std::to_string(patch.inkValue(i));
        SetInputMode(SearchMode::kChannels);
        return true;
      default:
        return false;
    }
  }
  return false;
}

void ColourSearch::FindChartColour() {
  // Each successful branch of the lookup has already evaluated through SetInputMode. The
  // evaluation here runs again in whatever mode is now set, including name mode after a failed
  // lookup.
  const bool found = LookUpName();
  chartLookup_ = found ? ChartLookup::kFound : ChartLookup::kNotFound;
  statusText_ = found ? "Color found" : "Color NOT found";
  ShowRgbValues(fields, wanted_);
  Evaluate();
  // The path is stored whether or not the name was found; a storage failure is only logged.
  if (platform::Status stored = WriteWorkstationString(kColourSearchPathValue, fields.chartPath); !stored)
    LogPrintf("the colour search's chart path was not stored: %s\r\n", stored.error().c_str());
}

void ColourSearch::ChooseChart() {
  FileRequest request;
  request.caption = "Open";
  request.filter = "Color chart (*.xcd)|*.xcd||";
  request.defaultExtension = ".xcd";
  request.initialName = fields.chartPath;
  // Cancelling yields an empty path. The lookup then reports "Color NOT found", and the empty path
  // is stored.
  fields.chartPath = services_.ChooseFileToOpen(request).value_or("");
  FindChartColour();
}

// ---- Measuring -----------------------------------------------------------------------------

void ColourSearch::Tick(int timerId) {
  // Other timers are ignored, as are ticks after measuring stopped.
  if (timerId != kSearchMeasureTimer || !measuring_) return;
  Spectrum spectrum{};
  const int result = instrument_->Measure(spectrum);
  // Only results from 1 to 39 are taken; any other result, 0 included, leaves the dialog
  // unchanged.
  if (result < 1 || result > 39) return;
  float L = 0, a = 0, b = 0;
  PatchSpectrumToLab(spectrum, L, a, b);
  fields.lab = {ValueText(L), ValueText(a), ValueText(b)};
  // Lab mode is accepted here because measuring only starts from step 4. Switching the mode
  // evaluates the measured colour.
  SetInputMode(SearchMode::kLab);
}

// The atlas callback gets the wanted RGB even when a Lab or ink colour was clamped into it.
void ColourSearch::ShowInAtlas(int atlasKind) { showInAtlas_(wanted_.red, wanted_.green, wanted_.blue, atlasKind); }

}  // namespace caltools
