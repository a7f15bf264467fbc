// The measured calibration page as CGATS text for outside colour software: RGB with XYZ,
// RGB with the 36-band extended spectrum, and RGB with XYZ under an instrument header.
// Every patch of the page is a data set, in page order, named by its row letter and
// column number.

#include <ctime>
#include <string>
#include <vector>

#include "calibration/colorimetry/reflectance_helpers.h"
#include "calibration/export/cgats_text.h"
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

std::string RgbFields(const PatchRecord& patch) {
  std::array<std::uint8_t, 3> rgb = patch.rgb();
  return platform::formatFixed(rgb[0], 2) + "\t" + platform::formatFixed(rgb[1], 2) + "\t" +
         platform::formatFixed(rgb[2], 2);
}

// The data sets of RGB and XYZ.
void WriteXyzData(cgats::Text& out, const PagePatches& page) {
  std::vector<cgats::XyzSet> sets;
  for (const PatchRecord* patch : page.patches) {
    cgats::XyzSet set;
    const std::array<std::uint8_t, 3> rgb = patch->rgb();
    set.rgb = {double(rgb[0]), double(rgb[1]), double(rgb[2])};
    Spectrum spectrum = patch->spectrum();
    SpectrumToXyzD65(spectrum, set.xyz[0], set.xyz[1], set.xyz[2]);
    sets.push_back(set);
  }
  cgats::WriteXyzSets(out, sets, page.perRow);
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
  SetCalibrationError("Calibration not ready (STEP " + cgats::Integer(calibration.parms.state) + ")");
  return true;
}

}  // namespace

int KLT_CLASS_V600::ExportCgatsXYZ(const std::string& path) {
  if (NotReady(*this)) return 0;
  cgats::Text out;
  cgats::WriteXyzKeywords(out, std::time(nullptr));
  WriteXyzData(out, PatchesOf(calibrationPage));
  return cgats::Save(path, out);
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
  cgats::Text out;
  out.line("LGOROWLENGTH\t20");
  out.line("CREATED\t" + cgats::Quoted(cgats::ShortDate(std::time(nullptr))));
  out.line("INSTRUMENTATION\t\"Tessaro\"");
  out.line("MEASUREMENT_SOURCE\t\"Illumination=D65\tObserverAngle=10\u00b0\tWhiteBase=Abs\tFilter=No\"");
  out.line("ILLUMINATION_NAME\t\"D65\"");
  out.line("OBSERVER_ANGLE\t\"10\"");
  out.line("KEYWORD\t\"SampleID\"");
  out.line("NUMBER_OF_FIELDS\t41");
  out.line("BEGIN_DATA_FORMAT");
  std::string fields = "SampleID\tSAMPLE_NAME\tRGB_R\tRGB_G\tRGB_B";
  for (int wavelength = 380; wavelength <= 730; wavelength += 10) fields += "\tnm" + cgats::Integer(wavelength);
  out.line(fields);
  out.line("END_DATA_FORMAT");
  out.line("NUMBER_OF_SETS\t" + cgats::Integer(static_cast<long>(page.patches.size())));
  out.line("BEGIN_DATA");
  for (std::size_t j = 0; j < page.patches.size(); ++j) {
    const PatchRecord& patch = *page.patches[j];
    std::string data = cgats::Integer(static_cast<long>(j) + 1) + "\t" + cgats::SampleName(j, page.perRow) + "\t" + RgbFields(patch) + "\t";
    // Reflectance 0..1 from percent; every value is followed by a tab.
    for (float value : ExtendedSpectrum(patch)) data += platform::formatFixed(value / 100.0, 4) + "\t";
    out.line(data);
  }
  out.line("END_DATA");
  return cgats::Save(path, out);
}

int KLT_CLASS_V600::ExportCgatsInstrument(const std::string& path) {
  if (NotReady(*this)) return 0;
  cgats::Text out;
  // Without a first line that names the file's kind, readers such as ArgyllCMS refuse it.
  out.line("CGATS.17");
  out.line("ORIGINATOR\t\"KD\"");
  out.line("INSTRUMENTATION\t\"SpectroPhotometer model ; Serial number 12345678\"");
  out.line("DESCRIPTOR\t" + cgats::Quoted(name));
  out.line("MEASUREMENT_SOURCE\t\"MeasurementCondition=M0\tFilter=no\"");
  out.line("ILLUMINATION_NAME\t\"D65\"");
  out.line("OBSERVER_ANGLE\t\"10\"");
  out.line("FILTER\t\"no\"");
  out.line("WEIGHTING_FUNCTION\t\"ILLUMINANT,\tD65\"");
  out.line("WEIGHTING_FUNCTION\t\"OBSERVER,\t10 degree\"");
  out.line("KEYWORD\t\"DEVCALSTD\"");
  out.line("DEVCALSTD\t\"XRGA\"");
  out.line("CREATED\t" + cgats::Quoted(FormatDateTime(std::time(nullptr))));
  WriteXyzData(out, PatchesOf(calibrationPage));
  return cgats::Save(path, out);
}
