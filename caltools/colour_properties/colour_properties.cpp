/*
 * Backs the colour properties dialog. It holds the edit texts in fields, a single display colour
 * in colour_, and a mode naming the notation being typed. Open loads an entry into the fields and
 * picks the mode. Each change of mode ends in Recompute, which reads the mode's own fields, turns
 * them into a display colour through the calibration, and rewrites every other notation from that
 * colour. Accept checks the name, recomputes once more, then writes the entry with a kind chosen
 * by the mode. NameMayBeStored decides the OK state, and ShowOriginalUsage fills the chart ink
 * fields from a record of the same name in another chart.
 */
#include "caltools/colour_properties/colour_properties.h"

#include <algorithm>

#include "calibration/object/klt_class.h"
#include "foundation/colour/colour_chart_file.h"
#include "foundation/colour/colour_space.h"
#include "layout/colour_atlas_page.h"
#include "layout/colour_code_decoding.h"

namespace caltools {
namespace {

// The name as the entry stores it: at most 31 bytes, cut at a character boundary.
std::string storedName(const std::string& name) {
  // Going through a record makes comparisons see the name exactly as Accept will store it through
  // setName.
  ColorPatchRecord record;
  record.setName(name);
  return record.name();
}

bool inByteRange(int value) { return value >= 0 && value <= 255; }

}  // namespace

ColourProperties::ColourProperties(KLT_CLASS& calibration, ColorPatchRecord* entry, DialogServices& services)
    : calibration_(calibration), entry_(entry), services_(services),
      openingName_(entry != nullptr ? entry->name() : "") {}

int ColourProperties::step() const { return calibration_.parms.state; }
// Clamping keeps every index into the fixed ink arrays in range; a negative channel count gives no
// inks.
int ColourProperties::inkCount() const { return std::clamp(calibration_.channelCount, 0, kPropertiesInks); }
std::string ColourProperties::inkName(int ink) const {
  return ink >= 0 && ink < inkCount() ? calibration_.channels[static_cast<std::size_t>(ink)].name : "";
}

void ColourProperties::Open() {
  for (int i = 0; i < inkCount(); ++i) {
    fields.inks[static_cast<std::size_t>(i)] = "0";
    // Chart inks stay blank (" ") until a chart lookup finds the name.
    fields.chartInks[static_cast<std::size_t>(i)] = " ";
  }
  enabled_.labMode = enabled_.lchMode = step() >= kLabCalibrationStep;
  // A null or absent entry opens as a new black colour, with OK disabled until a name that may be
  // stored is typed.
  if (entry_ != nullptr && entry_->present()) {
    enabled_.ok = true;
    fields.name = entry_->name();
    switch (entry_->kind()) {
      case colour_chart::kDisplayColourOnly:
        // colour_ is set before ChangeMode, which copies it into the RGB fields that Recompute
        // then reads.
        colour_ = {entry_->red(), entry_->green(), entry_->blue()};
        ChangeMode(PropertiesMode::kRgb);
        break;
      case colour_chart::kRgbValues:
        // The stored integer words are clamped, since they may hold values outside a byte.
        colour_ = {std::clamp(entry_->intValue(0), 0, 255), std::clamp(entry_->intValue(1), 0, 255),
                   std::clamp(entry_->intValue(2), 0, 255)};
        ChangeMode(PropertiesMode::kRgb);
        break;
      case colour_chart::kLabValues:
        // The entry's own notation, even where the calibration could not convert into it.
        for (std::size_t i = 0; i < 3; ++i) fields.lab[i] = ValueText(entry_->floatValue(i));
        ChangeMode(PropertiesMode::kLab);
        break;
      case colour_chart::kInkValues:
        for (int i = 0; i < inkCount(); ++i)
          fields.inks[static_cast<std::size_t>(i)] = std::to_string(entry_->inkValue(static_cast<std::size_t>(i)));
        ChangeMode(PropertiesMode::kInks);
        break;
      // Other kinds load only the name and set no mode.
      default:
        break;
    }
  } else {
    enabled_.ok = false;
    fields.hex = "000000";
    fields.code = "00000";
    ChangeMode(PropertiesMode::kRgb);
  }
}

void ColourProperties::SetInputMode(PropertiesMode mode) {
  // Lab and LCh are refused below the Lab calibration step, and the mode stays as it was.
  if ((mode == PropertiesMode::kLab || mode == PropertiesMode::kLch) && step() < kLabCalibrationStep) return;
  ChangeMode(mode);
}

void ColourProperties::ChangeMode(PropertiesMode mode) {
  mode_ = mode;
  // Only the edits of the chosen mode are enabled.
  enabled_.rgb = mode == PropertiesMode::kRgb;
  enabled_.code = mode == PropertiesMode::kCode;
  enabled_.hex = mode == PropertiesMode::kHex;
  enabled_.lab = mode == PropertiesMode::kLab;
  enabled_.lch = mode == PropertiesMode::kLch;
  enabled_.inks = mode == PropertiesMode::kInks;
  // Showing colour_ first lets a switch to RGB mode start from the current colour.
  ShowRgbValues(fields, colour_);
  Recompute();
}

bool ColourProperties::Recompute() {
  // typed starts from the RGB fields; every mode other than RGB replaces it.
  ColourValues typed{LeadingInteger(fields.red), LeadingInteger(fields.green), LeadingInteger(fields.blue)};
  bool labOwn = false;  // Lab and LCh were typed and stay as typed
  switch (mode_) {
    case PropertiesMode::kRgb:
      // One channel outside 0..255 blackens the whole colour; for example, red "300" gives 0, 0,
      // 0.
      if (!inByteRange(typed.red) || !inByteRange(typed.green) || !inByteRange(typed.blue)) typed = {};
      break;
    case PropertiesMode::kCode:
      if (DecodeColorCode(fields.code, typed.red, typed.green, typed.blue) == 0) {
        // A code that cannot be decoded is replaced by kWrongValue, and colour_ and the other
        // notations keep their values.
        fields.code = kWrongValue;
        return false;
      }
      break;
    case PropertiesMode::kHex:
      if (const std::optional<ColourValues> parsed = ParseHexText(fields.hex)) {
        typed = *parsed;
      } else {
        fields.hex = kWrongValue;
        return false;
      }
      break;
    case PropertiesMode::kLab:
    case PropertiesMode::kLch: {
      float L = 0, a = 0, b = 0;
      // In Lab mode the LCh fields follow the typed Lab; in LCh mode the Lab fields are derived
      // from it.
      if (mode_ == PropertiesMode::kLab) {
        L = static_cast<float>(LeadingNumber(fields.lab[0]));
        a = static_cast<float>(LeadingNumber(fields.lab[1]));
        b = static_cast<float>(LeadingNumber(fields.lab[2]));
        float lchL = 0, C = 0, h = 0;
        LabToLCh(L, a, b, lchL, C, h);
        fields.lch = {ValueText(lchL), ValueText(C), ValueText(h)};
      } else {
        LChToLab(static_cast<float>(LeadingNumber(fields.lch[0])), static_cast<float>(LeadingNumber(fields.lch[1])),
                 static_cast<float>(LeadingNumber(fields.lch[2])), L, a, b);
      }
      fields.lab = {ValueText(L), ValueText(a), ValueText(b)};
      // A non-zero result from LabToDevice marks the colour out of gamut, and typed still takes
      // the device values.
      outOfGamut_ = calibration_.LabToDevice(L, a, b, typed.red, typed.green, typed.blue) != 0;
      // Keeps the typed Lab from being replaced by its round trip through the device colour, and
      // keeps the gamut flag.
      labOwn = true;
      break;
    }
    case PropertiesMode::kInks: {
      std::array<std::uint8_t, kPropertiesInks> inks{};
      for (int i = 0; i < inkCount(); ++i) {
        const auto index = static_cast<std::size_t>(i);
        // Ink texts are clamped and written back; "300" shows as "255" and "-5" as "0".
        inks[index] = static_cast<std::uint8_t>(std::clamp(LeadingInteger(fields.inks[index]), 0, 255));
        fields.inks[index] = std::to_string(inks[index]);
      }
      calibration_.InksToDevice(inks, typed.red, typed.green, typed.blue);
      break;
    }
    case PropertiesMode::kUnset:
      typed = colour_;
      break;
  }
  // Only the Lab and LCh modes can leave the gamut flag set.
  if (!labOwn) outOfGamut_ = false;
  // Clamping keeps colour_ within bytes whatever a conversion returned.
  colour_ = {std::clamp(typed.red, 0, 255), std::clamp(typed.green, 0, 255), std::clamp(typed.blue, 0, 255)};
  ShowRgbValues(fields, colour_);

  // Every notation other than the mode's own follows the colour.
  if (mode_ != PropertiesMode::kCode) fields.code = EncodeColorCode(colour_.red, colour_.green, colour_.blue);
  if (mode_ != PropertiesMode::kHex) fields.hex = HexText(colour_);
  // Below the Lab step the Lab and LCh texts are not rewritten.
  if (!labOwn && step() >= kLabCalibrationStep) {
    float L = 0, a = 0, b = 0, lchL = 0, C = 0, h = 0;
    calibration_.DeviceToLab(colour_.red, colour_.green, colour_.blue, L, a, b);
    LabToLCh(L, a, b, lchL, C, h);
    fields.lab = {ValueText(L), ValueText(a), ValueText(b)};
    fields.lch = {ValueText(lchL), ValueText(C), ValueText(h)};
  }
  // In ink mode the typed recipe stays; in every other mode the inks follow the colour.
  if (mode_ != PropertiesMode::kInks) {
    std::array<std::uint8_t, kPropertiesInks> inks{};
    calibration_.RgbToInks(colour_.red, colour_.green, colour_.blue, inks);
    for (int i = 0; i < inkCount(); ++i)
      fields.inks[static_cast<std::size_t>(i)] = std::to_string(inks[static_cast<std::size_t>(i)]);
  }
  return true;
}

bool ColourProperties::NameMayBeStored() const {
  const std::string name = storedName(fields.name);
  if (name.empty()) return false;
  if (name == openingName_) return true;
  // Without a list, any non-empty name may be stored; otherwise no record of the list may already
  // carry the same stored name.
  if (!calibration_.spotChart) return true;
  const auto& patches = calibration_.spotChart->patches();
  return std::none_of(patches.begin(), patches.end(), [&](const ColorPatchRecord& p) { return p.name() == name; });
}

void ColourProperties::NameChanged() {
  enabled_.ok = NameMayBeStored();
  ShowOriginalUsage();
}

std::optional<ColourValues> ColourProperties::FindOriginalColour() const {
  // A path that is not a colour chart, or a chart that cannot be read, gives no original colour.
  if (!IsColourChartPath(fields.chartPath)) return std::nullopt;
  const platform::Result<ColorChartFile> chart = ReadColorChart(fields.chartPath);
  if (!chart) return std::nullopt;
  const std::string name = storedName(fields.name);
  for (const ColorPatchRecord& patch : chart->patches()) {
    // The first record of the same name decides; a kind not handled below gives nothing, without
    // searching further.
    if (patch.name().empty() || patch.name() != name) continue;
    ColourValues found;
    switch (patch.kind()) {
      case colour_chart::kDisplayColourOnly:
        return ColourValues{patch.red(), patch.green(), patch.blue()};
      case colour_chart::kRgbValues:
        return ColourValues{std::clamp(patch.intValue(0), 0, 255), std::clamp(patch.intValue(1), 0, 255),
                            std::clamp(patch.intValue(2), 0, 255)};
      case colour_chart::kLabValues:
        // Here the gamut result of LabToDevice is ignored.
        calibration_.LabToDevice(patch.floatValue(0), patch.floatValue(1), patch.floatValue(2), found.red,
                                 found.green, found.blue);
        return found;
      case colour_chart::kInkValues: {
        std::array<std::uint8_t, kPropertiesInks> inks{};
        // Every one of the kPropertiesInks values is read, not only the calibration's inks.
        for (std::size_t i = 0; i < inks.size(); ++i) inks[i] = patch.inkValue(i);
        calibration_.InksToDevice(inks, found.red, found.green, found.blue);
        return found;
      }
      default:
        return std::nullopt;
    }
  }
  return std::nullopt;
}

void ColourProperties::ShowOriginalUsage() {
  const std::optional<ColourValues> original = FindOriginalColour();
  std::array<std::uint8_t, kPropertiesInks> inks{};
  // The original is shown as this calibration's recipe for its display colour, even when the chart
  // record held inks itself.
  if (original) calibration_.RgbToInks(original->red, original->green, original->blue, inks);
  for (int i = 0; i < inkCount(); ++i) {
    const auto index = static_cast<std::size_t>(i);
    fields.chartInks[index] = original ? std::to_string(inks[index]) : " ";
  }
}

void ColourProperties::ChooseChart() {
  FileRequest request;
  request.caption = "Open";
  request.filter = "Color chart (*.xcd)|*.xcd||";
  request.defaultExtension = ".xcd";
  request.initialName = fields.chartPath;
  // Cancelling the file dialog clears the path, which blanks the chart ink fields.
  fields.chartPath = services_.ChooseFileToOpen(request).value_or("");
  ShowOriginalUsage();
}

bool ColourProperties::Accept() {
  // The last Recompute takes in typed values that have not yet been recomputed; a wrong code or
  // hex text leaves the entry untouched.
  if (entry_ == nullptr || !NameMayBeStored() || !Recompute()) return false;
  ColorPatchRecord& entry = *entry_;
  entry.setName(fields.name);
  entry.setPresent(true);
  // The display colour is always stored, so the list can show a swatch for every kind.
  entry.setDisplayColour(static_cast<std::uint8_t>(colour_.red), static_cast<std::uint8_t>(colour_.green),
                         static_cast<std::uint8_t>(colour_.blue));
  // Every value word is zeroed before the kind's values are written, so no values of a former kind
  // remain.
  auto clearValues = [&entry] {
    for (std::size_t word = 0; word < colour_chart::kValueWords; ++word) entry.setIntValue(word, 0);
  };
  switch (mode_) {
    case PropertiesMode::kRgb:
    // Code and hex entries are stored as RGB values.
    case PropertiesMode::kCode:
    case PropertiesMode::kHex:
      clearValues();
      entry.setKind(colour_chart::kRgbValues);
      entry.setIntValue(0, colour_.red);
      entry.setIntValue(1, colour_.green);
      entry.setIntValue(2, colour_.blue);
      break;
    case PropertiesMode::kLab:
    case PropertiesMode::kLch: {
      std::array<float, 3> lab{};
      for (std::size_t i = 0; i < 3; ++i) lab[i] = static_cast<float>(LeadingNumber(fields.lab[i]));
      // From LCh the unrounded Lab, not the two decimals its edits show.
      if (mode_ == PropertiesMode::kLch)
        LChToLab(static_cast<float>(LeadingNumber(fields.lch[0])), static_cast<float>(LeadingNumber(fields.lch[1])),
                 static_cast<float>(LeadingNumber(fields.lch[2])), lab[0], lab[1], lab[2]);
      clearValues();
      entry.setKind(colour_chart::kLabValues);
      for (std::size_t i = 0; i < 3; ++i) entry.setFloatValue(i, lab[i]);
      break;
    }
    case PropertiesMode::kInks:
      clearValues();
      entry.setKind(colour_chart::kInkValues);
      // Only the calibration's inks are written, and the rest stay zero. Recompute has already
      // clamped the ink texts to 0..255.
      for (int i = 0; i < inkCount(); ++i)
        entry.setInkValue(static_cast<std::size_t>(i),
                          static_cast<std::uint8_t>(LeadingInteger(fields.inks[static_cast<std::size_t>(i)])));
      break;
    // An unset mode stores only the name, the present bit and the display colour; the kind and the
    // values stay as they were.
    case PropertiesMode::kUnset:
      break;
  }
  return true;
}

}  // namespace caltools
