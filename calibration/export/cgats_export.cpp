// The measured calibration page as CGATS text for outside colour software: RGB with XYZ,
// RGB with the 36-band extended spectrum, and RGB with XYZ under an instrument header.
// Every patch of the page is a data set, in page order, named by its row letter and
// column number.

#include <charconv>
#include <ctime>
#include <string>
#include <vector>

#include "calibration/colorimetry/reflectance_helpers.h"
#include "calibration/folder/calibration_files.h"
#include "calibration/object/klt_v600.h"
#include "calibration/store/calibration_store.h"
#include "foundation/dates/dates.h"
#include "platform/byte_order.h"
#include "platform/text_numbers.h"

namespace {

// The page must have been measured (step 4 reached) before it is exported.
inline constexpr int kMeasuredPageState = 4;
// A spectrum with more zero samples among its first 35 was never measured whole.
inline constexpr int kMaxZeroSamples = 4;
inline constexpr std::size_t kCheckedSamples = 35;
inline constexpr int kLettersPerBlock = 26;

std::string Int(long value) {
  char digits[24];
  return std::string(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
}

// The patches of the page in page order, and how many a row holds.
struct PagePatches {
  std::vector<const PatchRecord*> patches;
  int perRow = 1;
};

PagePatches PatchesOf(const CalibrationPage& page) {
  PagePatches result;
  result.perRow = std::max(1, page.header.columns - 1);
  for (const PatchRecord& record : page.records)
    if (record.kind() == kPatchColour) result.patches.push_back(&record);
  return result;
}

// A1 .. Z<perRow>, then 2A1 .. 2Z<perRow> for every later row. A name that begins with a
// digit is quoted: CGATS readers (Little CMS among them) take an unquoted token that
// begins with a digit for a number.
std::string SampleName(std::size_t index, int perRow) {
  const std::size_t row = index / static_cast<std::size_t>(perRow);
  std::string name(1, static_cast<char>('A' + row % kLettersPerBlock));
  name += Int(static_cast<long>(index % static_cast<std::size_t>(perRow)) + 1);
  return row >= kLettersPerBlock ? "\"2" + name + "\"" : name;
}

// A text inside a quoted keyword value: a quote would end the value early and a line
// break or tab would break the line structure.
std::string Quoted(std::string_view text) {
  std::string value;
  for (char c : text) value += c == '"' ? '\'' : (c == '\t' || c == '\r' || c == '\n') ? ' ' : c;
  return "\"" + value + "\"";
}

// The date as MM/DD/YY in local time.
std::string ShortDate(std::time_t now) {
  std::tm local{};
  localtime_r(&now, &local);
  auto two = [](int value) { return std::string(1, static_cast<char>('0' + value / 10 % 10)) + char('0' + value % 10); };
  return two(local.tm_mon + 1) + "/" + two(local.tm_mday) + "/" + two(local.tm_year % 100);
}

// Every line ends in CR LF.
class CgatsText {
 public:
  void line(const std::string& text) { text_ += text + "\r\n"; }
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

std::string RgbFields(const PatchRecord& patch) {
  std::array<std::uint8_t, 3> rgb = patch.rgb();
  return platform::formatFixed(rgb[0], 2) + "\t" + platform::formatFixed(rgb[1], 2) + "\t" +
         platform::formatFixed(rgb[2], 2);
}

// The data format, the data sets of RGB and XYZ, and the end of the data.
void WriteXyzData(CgatsText& out, const PagePatches& page) {
  out.line("NUMBER_OF_FIELDS\t8");
  out.line("BEGIN_DATA_FORMAT");
  out.line("SampleID\tSAMPLE_NAME\tRGB_R\tRGB_G\tRGB_B\tXYZ_X\tXYZ_Y\tXYZ_Z");
  out.line("END_DATA_FORMAT");
  out.line("NUMBER_OF_SETS\t" + Int(static_cast<long>(page.patches.size())));
  out.line("BEGIN_DATA");
  for (std::size_t j = 0; j < page.patches.size(); ++j) {
    const PatchRecord& patch = *page.patches[j];
    float X = 0, Y = 0, Z = 0;
    Spectrum spectrum = patch.spectrum();
    SpectrumToXyzD65(spectrum, X, Y, Z);
    out.line(Int(static_cast<long>(j) + 1) + "\t" + SampleName(j, page.perRow) + "\t" + RgbFields(patch) + "\t" +
             platform::formatFixed(X, 2) + "\t" + platform::formatFixed(Y, 2) + "\t" + platform::formatFixed(Z, 2));
  }
  out.line("END_DATA");
}

std::array<float, PatchRecord::kExtendedSpectrumSamples> ExtendedSpectrum(const PatchRecord& patch) {
  std::array<float, PatchRecord::kExtendedSpectrumSamples> samples{};
  for (std::size_t i = 0; i < samples.size(); ++i)
    samples[i] = platform::loadLE<float>(patch.bytes(), PatchRecord::kExtendedSpectrumOffset + 4 * i);
  return samples;
}

bool ExtendedSpectrumMeasured(const PatchRecord& patch) {
  std::array<float, PatchRecord::kExtendedSpectrumSamples> samples = ExtendedSpectrum(patch);
  int zeros = 0;
  for (std::size_t i = 0; i < kCheckedSamples; ++i)
    if (samples[i] == 0.0f) ++zeros;
  return zeros <= kMaxZeroSamples;
}

bool NotReady(const KLT_CLASS& calibration) {
  if (calibration.parms.state >= kMeasuredPageState) return false;
  SetCalibrationError("Calibration not ready (STEP " + Int(calibration.parms.state) + ")");
  return true;
}

int Save(const std::string& path, const CgatsText& out) {
  if (platform::Status written = calibration_files::ReplaceTextFile(path, out.text()); !written) {
    SetCalibrationError("Cannot create file! " + written.error());
    return 0;
  }
  return 1;
}

}  // namespace

int KLT_CLASS_V600::ExportCgatsXYZ(const std::string& path) {
  if (NotReady(*this)) return 0;
  CgatsText out;
  out.line("LGOROWLENGTH\t20");
  out.line("CREATED\t" + Quoted(ShortDate(std::time(nullptr))));
  out.line("INSTRUMENTATION\t\"Tessaro\"");
  out.line("MEASUREMENT_SOURCE\t\"Illumination=Unknown\tObserverAngle=Unknown\tWhiteBase=Abs\tFilter=Unknown\"");
  out.line("ILLUMINATION_NAME\t\"D65\"");
  out.line("OBSERVER_ANGLE\t\"10\"");
  out.line("KEYWORD\t\"SampleID\"");
  WriteXyzData(out, PatchesOf(calibrationPage));
  return Save(path, out);
}

// The option is not used: the error text goes to the last-error channel.
int KLT_CLASS_V600::ExportCgatsSpectral(const std::string& path, int) {
  if (NotReady(*this)) return 0;
  PagePatches page = PatchesOf(calibrationPage);
  for (const PatchRecord* patch : page.patches) {
    if (!ExtendedSpectrumMeasured(*patch)) {
      SetCalibrationError("Incomplete information: extended spectrum not available");
      return 0;
    }
  }
  CgatsText out;
  out.line("LGOROWLENGTH\t20");
  out.line("CREATED\t" + Quoted(ShortDate(std::time(nullptr))));
  out.line("INSTRUMENTATION\t\"Tessaro\"");
  out.line("MEASUREMENT_SOURCE\t\"Illumination=D65\tObserverAngle=10\u00b0\tWhiteBase=Abs\tFilter=No\"");
  out.line("ILLUMINATION_NAME\t\"D65\"");
  out.line("OBSERVER_ANGLE\t\"10\"");
  out.line("KEYWORD\t\"SampleID\"");
  out.line("NUMBER_OF_FIELDS\t41");
  out.line("BEGIN_DATA_FORMAT");
  std::string fields = "SampleID\tSAMPLE_NAME\tRGB_R\tRGB_G\tRGB_B";
  for (int wavelength = 380; wavelength <= 730; wavelength += 10) fields += "\tnm" + Int(wavelength);
  out.line(fields);
  out.line("END_DATA_FORMAT");
  out.line("NUMBER_OF_SETS\t" + Int(static_cast<long>(page.patches.size())));
  out.line("BEGIN_DATA");
  for (std::size_t j = 0; j < page.patches.size(); ++j) {
    const PatchRecord& patch = *page.patches[j];
    std::string data = Int(static_cast<long>(j) + 1) + "\t" + SampleName(j, page.perRow) + "\t" + RgbFields(patch) + "\t";
    // Reflectance 0..1 from percent; every value is followed by a tab.
    for (float value : ExtendedSpectrum(patch)) data += platform::formatFixed(value / 100.0, 4) + "\t";
    out.line(data);
  }
  out.line("END_DATA");
  return Save(path, out);
}

int KLT_CLASS_V600::ExportCgatsInstrument(const std::string& path) {
  if (NotReady(*this)) return 0;
  CgatsText out;
  // Without a first line that names the file's kind, readers such as ArgyllCMS refuse it.
  out.line("CGATS.17");
  out.line("ORIGINATOR\t\"KD\"");
  out.line("INSTRUMENTATION\t\"SpectroPhotometer model ; Serial number 12345678\"");
  out.line("DESCRIPTOR\t" + Quoted(name));
  out.line("MEASUREMENT_SOURCE\t\"MeasurementCondition=M0\tFilter=no\"");
  out.line("ILLUMINATION_NAME\t\"D65\"");
  out.line("OBSERVER_ANGLE\t\"10\"");
  out.line("FILTER\t\"no\"");
  out.line("WEIGHTING_FUNCTION\t\"ILLUMINANT,\tD65\"");
  out.line("WEIGHTING_FUNCTION\t\"OBSERVER,\t10 degree\"");
  out.line("KEYWORD\t\"DEVCALSTD\"");
  out.line("DEVCALSTD\t\"XRGA\"");
  out.line("CREATED\t" + Quoted(FormatDateTime(std::time(nullptr))));
  WriteXyzData(out, PatchesOf(calibrationPage));
  return Save(path, out);
}
