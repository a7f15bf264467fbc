#include "app/startup/workstation_settings.h"

#include <cmath>
#include <type_traits>

#include "layout/layout_view.h"

namespace {

constexpr std::string_view kSettings = "Settings";
constexpr std::string_view kPaths = "Paths";

// A length kept in hundredths of a millimetre; the value itself is in millimetres.
template <class Millimetres>
struct Hundredths {
  Millimetres& millimetres;
};
template <class Millimetres>
Hundredths(Millimetres&) -> Hundredths<Millimetres>;

// The values read at start-up and written back at exit, in the order of both. `visit`
// is called with the section, the value name and the member holding the value.
template <class Settings, class Visit>
void VisitStoredSettings(Settings& s, Visit&& visit) {
  visit(kSettings, "Options", s.options);
  visit(kSettings, "Block_x", Hundredths{s.blockWidth});
  visit(kSettings, "Block_y", Hundredths{s.blockHeight});
  visit(kSettings, "Fontsize", s.fontSize);
  visit(kSettings, "Repeat", s.repeat);
  visit(kSettings, "OogNoSigned", s.oogNoSigned);
  visit(kSettings, "Layernum", s.layerNumbers);
  visit(kSettings, "Remarks", s.remarks);
  visit(kSettings, "Band_size_top", Hundredths{s.bandSizeTop});
  visit(kSettings, "Band_size_left", Hundredths{s.bandSizeLeft});
  visit(kSettings, "Band_size_right", Hundredths{s.bandSizeRight});
  visit(kSettings, "Band_space_top", Hundredths{s.bandSpaceTop});
  visit(kSettings, "Band_space_left", Hundredths{s.bandSpaceLeft});
  visit(kSettings, "Band_space_right", Hundredths{s.bandSpaceRight});
  visit(kSettings, "Band_level", s.bandLevel);
  visit(kSettings, "Ruler", s.ruler);
  visit(kPaths, "Logo", s.logoPath);
  visit(kSettings, "LogoDist", Hundredths{s.logoDistance});
  visit(kSettings, "Unit", s.unit);
  visit(kSettings, "LastGuideLine", s.lastGuideLine);
  visit(kSettings, "MaskEnable", s.maskEnable);
  visit(kSettings, "MaskLastName", s.maskLastName);
  visit(kPaths, "NewJobs", s.newJobsFolder);
}

// Reads each value into its member, which keeps its default when the value is missing.
struct Reader {
  const platform::SettingsStore& store;

  std::optional<std::uint32_t> dword(std::string_view section, std::string_view name) const {
    return store.readDword(WorkstationSettingsKey(section), name);
  }
  void operator()(std::string_view section, std::string_view name, std::string& value) const {
    if (auto text = store.readString(WorkstationSettingsKey(section), name)) value = *text;
  }
  void operator()(std::string_view section, std::string_view name, Hundredths<double> length) const {
    if (auto stored = dword(section, name)) length.millimetres = *stored / 100.0;
  }
  template <class Integer>
  void operator()(std::string_view section, std::string_view name, Integer& value) const {
    static_assert(std::is_integral_v<Integer>);
    // Bytes and integers are DWORDs; a byte keeps the low byte, as its field can hold no more.
    if (auto stored = dword(section, name)) value = static_cast<Integer>(*stored);
  }
};

// Writes each value; the first failure is kept, the other values are still written.
struct Writer {
  platform::SettingsStore& store;
  platform::Status& first;

  void keep(platform::Status status) const {
    if (first.ok() && !status.ok()) first = std::move(status);
  }
  void operator()(std::string_view section, std::string_view name, const std::string& value) const {
    keep(store.setString(WorkstationSettingsKey(section), name, value));
  }
  void operator()(std::string_view section, std::string_view name, Hundredths<const double> length) const {
    // Truncated toward zero. The page keeps band lengths as floats, whose error (about
    // 1e-4 hundredths at 1000 mm) the tolerance absorbs, so that a length of whole
    // hundredths comes back as it was stored.
    constexpr double kTolerance = 1e-3;
    const double scaled = length.millimetres * 100.0;
    const double hundredths = std::trunc(scaled + (scaled >= 0 ? kTolerance : -kTolerance));
    keep(store.setDword(WorkstationSettingsKey(section), name,
                        static_cast<std::uint32_t>(static_cast<std::int64_t>(hundredths))));
  }
  template <class Integer>
  void operator()(std::string_view section, std::string_view name, const Integer& value) const {
    static_assert(std::is_integral_v<Integer>);
    // A signed value is stored sign-extended, as the DWORD of its integer.
    keep(store.setDword(WorkstationSettingsKey(section), name,
                        static_cast<std::uint32_t>(static_cast<std::int64_t>(value))));
  }
};

}  // namespace

std::string WorkstationSettingsKey(std::string_view section) {
  return "SOFTWARE\\QVR\\Tessaro II\\" + std::string(section);
}

WorkstationSettings ReadWorkstationSettings(const platform::SettingsStore& store, const std::string& dataFolder) {
  WorkstationSettings settings;
  settings.newJobsFolder = dataFolder;
  VisitStoredSettings(settings, Reader{store});
  if (settings.fontSize < kMinFontSize || settings.fontSize > kMaxFontSize) settings.fontSize = WorkstationSettings{}.fontSize;
  if (settings.unit < 0 || settings.unit > kMaxUnit) settings.unit = WorkstationSettings{}.unit;

  const Reader reader{store};
  if (auto width = reader.dword(kSettings, "PaperWidth")) settings.paperWidth = static_cast<std::int32_t>(*width);
  reader(kSettings, "RepeatPadding", settings.repeatPadding);
  reader(kSettings, "PrinterName", settings.printerName);
  int zoomed = 0;
  reader("MainFrame", "zoomed", zoomed);
  settings.zoomed = zoomed != 0;
  return settings;
}

platform::Status WriteWorkstationSettings(platform::SettingsStore& store, const WorkstationSettings& settings) {
  platform::Status first;
  const Writer writer{store, first};
  VisitStoredSettings(settings, writer);
  if (settings.paperWidth) writer(kSettings, "PaperWidth", *settings.paperWidth);
  return first;
}

void ApplySettingsToPage(const WorkstationSettings& s, LayoutView& page) {
  page.Options = static_cast<int>(s.options);
  page.BlockWidth = s.blockWidth;
  page.BlockHeight = s.blockHeight;
  page.RemarkFontSize = s.fontSize;
  page.RepeatFlag = s.repeat;
  page.OogNoSigned = s.oogNoSigned;
  page.LayerNumbers = s.layerNumbers;
  page.DefaultRemarks = s.remarks;
  page.BandSizeTop = static_cast<float>(s.bandSizeTop);
  page.BandSizeLeft = static_cast<float>(s.bandSizeLeft);
  page.BandSizeRight = static_cast<float>(s.bandSizeRight);
  page.BandSpaceTop = static_cast<float>(s.bandSpaceTop);
  page.BandSpaceLeft = static_cast<float>(s.bandSpaceLeft);
  page.BandSpaceRight = static_cast<float>(s.bandSpaceRight);
  page.BandLevel = static_cast<std::uint8_t>(s.bandLevel);
  page.Ruler = s.ruler;
  page.LogoPath = s.logoPath;
  page.LogoDistance = s.logoDistance;
  page.RepeatPadding = s.repeatPadding;
}

void TakeSettingsFromPage(const LayoutView& page, WorkstationSettings& s) {
  s.options = static_cast<std::uint32_t>(page.Options);
  s.blockWidth = page.BlockWidth;
  s.blockHeight = page.BlockHeight;
  s.fontSize = page.RemarkFontSize;
  s.repeat = page.RepeatFlag;
  s.oogNoSigned = page.OogNoSigned;
  s.layerNumbers = page.LayerNumbers;
  s.remarks = page.DefaultRemarks;
  s.bandSizeTop = page.BandSizeTop;
  s.bandSizeLeft = page.BandSizeLeft;
  s.bandSizeRight = page.BandSizeRight;
  s.bandSpaceTop = page.BandSpaceTop;
  s.bandSpaceLeft = page.BandSpaceLeft;
  s.bandSpaceRight = page.BandSpaceRight;
  s.bandLevel = static_cast<std::int8_t>(page.BandLevel);
  s.ruler = page.Ruler;
  s.logoPath = page.LogoPath;
  s.logoDistance = page.LogoDistance;
  s.paperWidth = static_cast<std::int32_t>(page.PageWidth);
}

double FitPageWidth(std::optional<std::int32_t> paperWidth, double mediaWidth) {
  if (!paperWidth || *paperWidth <= 0 || *paperWidth > mediaWidth) return mediaWidth;
  return *paperWidth;
}
