/*
 * Converts CalibrationParms to and from its fixed 1332-byte little-endian file record, and parses
 * the hand-written manual_settings text. The offsets are named constants, and static_asserts check
 * them against the struct's widths. Encode and Decode visit the same fields at the same offsets.
 * The name and reserved arrays are copied as raw bytes. ReadCalibrationParmsFile checks the length
 * before Decode; ReadManualSettingsFile reads 13 bounded integers by hand.
 */
#include "calibration/folder/calibration_parms.h"

#include <algorithm>

#include "calibration/folder/calibration_files.h"
#include "platform/byte_order.h"
#include "platform/text_numbers.h"

namespace {

// Offsets of the file's fields.
constexpr std::size_t kState = 0;
constexpr std::size_t kRgbInkLimit = 4;
constexpr std::size_t kAlternativeBlack = 8;
constexpr std::size_t kIccProfile = 12;
constexpr std::size_t kRenderingIntent = 16;
constexpr std::size_t kExtraBlackLevels = 20;
// 16 int32 densities fill bytes 24 to 87, ending where ucrChoice starts at 88.
constexpr std::size_t kExtraBlackDensities = 24;
constexpr std::size_t kUcrChoice = 88;
constexpr std::size_t kUcrCurveName = 92;
// 256 floats of 4 bytes fill bytes 156 to 1179.
constexpr std::size_t kUcrCurve = 156;
// These three are single bytes at 1180, 1181 and 1182, so the 65-byte name at 1183 ends at 1247
// and int32 fields resume at 1248.
constexpr std::size_t kDefaultColourMode = 1180;
constexpr std::size_t kDefaultRenderingMethod = 1181;
constexpr std::size_t kOutOfGamutSearchMode = 1182;
constexpr std::size_t kSimulationCurveName = 1183;
constexpr std::size_t kGridSize = 1248;
constexpr std::size_t kGammaStep = 1252;
constexpr std::size_t kContrast = 1256;
constexpr std::size_t kBrightness = 1260;
constexpr std::size_t kReserved1264 = 1264;
// Two single bytes at 1268 and 1269, then 62 reserved bytes, 1270 to 1331, close the record.
constexpr std::size_t kSaturationCompression = 1268;
constexpr std::size_t kLightCrossPoint = 1269;
constexpr std::size_t kReserved = 1270;

// These tie the offsets to the widths: 1270 + 62 = 1332, 156 + 4 × 256 = 1180 and 1183 + 65 =
// 1248. Changing a width without moving the later offsets stops the build.
static_assert(kReserved + CalibrationParms::kReservedLength == CalibrationParms::kLength);
static_assert(kUcrCurve + 4 * kUcrCurveLength == kDefaultColourMode);
static_assert(kSimulationCurveName + CalibrationParms::kSimulationCurveNameWidth == kGridSize);

// No bounds check is made here; the offset layout keeps each copy inside the 1332 bytes.
template <std::size_t N>
void loadBytes(std::span<const std::uint8_t> from, std::size_t offset, std::array<std::uint8_t, N>& to) {
  std::copy_n(from.begin() + static_cast<std::ptrdiff_t>(offset), N, to.begin());
}

template <std::size_t N>
void storeBytes(std::span<std::uint8_t> to, std::size_t offset, const std::array<std::uint8_t, N>& from) {
  std::copy(from.begin(), from.end(), to.begin() + static_cast<std::ptrdiff_t>(offset));
}

}  // namespace

CalibrationParms CalibrationParms::NewObjectDefaults() {
  CalibrationParms parms;
  parms.UcrCurve.fill(1.0F);
  parms.renderingIntent = 0;
  parms.saturationCompression = 100;
  return parms;
}

// Starts from a zeroed array and writes each field at its offset. The raw arrays are written
// whole, including bytes after a name's terminator.
std::array<std::uint8_t, CalibrationParms::kLength> CalibrationParms::Encode() const {
  std::array<std::uint8_t, kLength> bytes{};
  std::span<std::uint8_t> out(bytes);
  using platform::storeLE;
  storeLE(out, kState, state);
  storeLE(out, kRgbInkLimit, rgbInkLimit);
  storeLE(out, kAlternativeBlack, alternativeBlack);
  storeLE(out, kIccProfile, iccProfile);
  storeLE(out, kRenderingIntent, renderingIntent);
  storeLE(out, kExtraBlackLevels, extraBlackLevels);
  for (std::size_t k = 0; k < extraBlackDensities.size(); ++k)
    storeLE(out, kExtraBlackDensities + 4 * k, extraBlackDensities[k]);
  storeLE(out, kUcrChoice, ucrChoice);
  storeBytes(out, kUcrCurveName, ucrCurveName);
  for (std::size_t i = 0; i < UcrCurve.size(); ++i) storeLE(out, kUcrCurve + 4 * i, UcrCurve[i]);
  storeLE(out, kDefaultColourMode, defaultColourMode);
  storeLE(out, kDefaultRenderingMethod, defaultRenderingMethod);
  storeLE(out, kOutOfGamutSearchMode, outOfGamutSearchMode);
  storeBytes(out, kSimulationCurveName, simulationCurveName);
  storeLE(out, kGridSize, gridSize);
  storeLE(out, kGammaStep, gammaStep);
  storeLE(out, kContrast, contrast);
  storeLE(out, kBrightness, brightness);
  storeLE(out, kReserved1264, reserved1264);
  storeLE(out, kSaturationCompression, saturationCompression);
  storeLE(out, kLightCrossPoint, lightCrossPoint);
  storeBytes(out, kReserved, reserved);
  return bytes;
}

// The fixed-extent span makes the length part of the type; ReadCalibrationParmsFile builds it with
// first<kLength>(). Fields are read in Encode's order, and the single-byte fields use
// loadLE<std::uint8_t>.
CalibrationParms CalibrationParms::Decode(std::span<const std::uint8_t, kLength> bytes) {
  std::span<const std::uint8_t> in(bytes);
  using platform::loadLE;
  CalibrationParms parms;
  parms.state = loadLE<std::int32_t>(in, kState);
  parms.rgbInkLimit = loadLE<std::int32_t>(in, kRgbInkLimit);
  parms.alternativeBlack = loadLE<std::int32_t>(in, kAlternativeBlack);
  parms.iccProfile = loadLE<std::int32_t>(in, kIccProfile);
  parms.renderingIntent = loadLE<std::int32_t>(in, kRenderingIntent);
  parms.extraBlackLevels = loadLE<std::int32_t>(in, kExtraBlackLevels);
  for (std::size_t k = 0; k < parms.extraBlackDensities.size(); ++k)
    parms.extraBlackDensities[k] = loadLE<std::int32_t>(in, kExtraBlackDensities + 4 * k);
  parms.ucrChoice = loadLE<std::int32_t>(in, kUcrChoice);
  loadBytes(in, kUcrCurveName, parms.ucrCurveName);
  for (std::size_t i = 0; i < parms.UcrCurve.size(); ++i) parms.UcrCurve[i] = loadLE<float>(in, kUcrCurve + 4 * i);
  parms.defaultColourMode = loadLE<std::uint8_t>(in, kDefaultColourMode);
  parms.defaultRenderingMethod = loadLE<std::uint8_t>(in, kDefaultRenderingMethod);
  parms.outOfGamutSearchMode = loadLE<std::uint8_t>(in, kOutOfGamutSearchMode);
  loadBytes(in, kSimulationCurveName, parms.simulationCurveName);
  parms.gridSize = loadLE<std::int32_t>(in, kGridSize);
  parms.gammaStep = loadLE<std::int32_t>(in, kGammaStep);
  parms.contrast = loadLE<std::int32_t>(in, kContrast);
  parms.brightness = loadLE<std::int32_t>(in, kBrightness);
  parms.reserved1264 = loadLE<std::int32_t>(in, kReserved1264);
  parms.saturationCompression = loadLE<std::uint8_t>(in, kSaturationCompression);
  parms.lightCrossPoint = loadLE<std::uint8_t>(in, kLightCrossPoint);
  loadBytes(in, kReserved, parms.reserved);
  return parms;
}

std::string CalibrationParms::UcrCurveNameText() const {
  return platform::loadFixedText(ucrCurveName, 0, ucrCurveName.size());
}

void CalibrationParms::SetUcrCurveName(std::string_view name) {
  platform::storeFixedText(ucrCurveName, 0, ucrCurveName.size(), name);
}

std::string CalibrationParms::SimulationCurveNameText() const {
  return platform::loadFixedText(simulationCurveName, 0, simulationCurveName.size());
}

void CalibrationParms::SetSimulationCurveName(std::string_view name) {
  platform::storeFixedText(simulationCurveName, 0, simulationCurveName.size(), name);
}

platform::Result<CalibrationParms> ReadCalibrationParmsFile(std::span<const std::uint8_t> file) {
  // Bytes after 1332 are ignored. A short file is refused with its size: a 1000-byte file gives
  // "it holds 1000 bytes of a 1332-byte record".
  if (file.size() < CalibrationParms::kLength)
    return platform::Error{calibration_files::CorruptedFileText(
        calibration_files::kParms, "it holds " + std::to_string(file.size()) + " bytes of a " +
                                       std::to_string(CalibrationParms::kLength) + "-byte record")};
  return CalibrationParms::Decode(file.first<CalibrationParms::kLength>());
}

platform::Result<ManualExtraBlack> ReadManualSettingsFile(std::span<const std::uint8_t> file) {
  // The bytes are viewed as text without copying. A NUL byte is not a blank, so it stays inside a
  // token.
  std::string_view text(reinterpret_cast<const char*>(file.data()), file.size());
  auto isBlank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; };
  std::array<std::int32_t, 1 + kManualExtraBlackDensities> numbers{};
  std::size_t pos = 0;
  // Reads exactly 13 tokens separated by the six C whitespace characters; anything after the 13th
  // is ignored. A file with fewer tokens hands an empty text to parseInteger for the next number.
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    while (pos < text.size() && isBlank(text[pos])) ++pos;
    std::size_t end = pos;
    while (end < text.size() && !isBlank(text[end])) ++end;
    std::optional<std::int64_t> number = platform::parseInteger(text.substr(pos, end - pos));
    // Each number must parse and lie between 0 and 255. Example: "300" as the fifth token fails
    // with "number 5 of its 13".
    if (!number || *number < 0 || *number > 255)
      return platform::Error{calibration_files::CorruptedFileText(
          calibration_files::kManualSettings,
          "number " + std::to_string(i + 1) + " of its 13 is not a whole number from 0 to 255")};
    numbers[i] = static_cast<std::int32_t>(*number);
    pos = end;
  }
  ManualExtraBlack extraBlack;
  // Token 1 is the levels, and tokens 2 to 13 fill densities 0 to 11, the densities of channels 1
  // to 12.
  extraBlack.levels = numbers[0];
  std::copy(numbers.begin() + 1, numbers.end(), extraBlack.densities.begin());
  return extraBlack;
}
