/*
 * Turns the serial instruments' reply text into codes, error numbers, colour values and 16-sample
 * spectra, each scanned with ScanCLocale against a fixed format. Each reader fills locals first.
 * It gives a result only when every expected field was scanned and every value is finite. A
 * partial or garbled reply therefore yields nothing or kRefused, never a half-filled reading.
 */
#include "caltools/instrument_replies.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "caltools/c_locale_scan.h"

namespace caltools {
namespace {

constexpr int kGretagSpectrumCode = 16;
constexpr int kGretagSpectrumSubCode = 9;
constexpr int kGretagColourCode = 17;
// The spectrum reply carries 36 factors for 380..730 nm; the scan keeps every second one
// from 400 nm, the layer's 16 samples.
constexpr char kGretagSpectrumScan[] =
    "%d %d %*d %*f %*f %f %*f %f %*f %f %*f %f %*f %f %*f %f %*f %f %*f %f %*f %f %*f %f %*f %f %*f %f %*f %f %*f %f "
    "%*f %f %*f %f %*f %*f %*f %d %d";
constexpr int kGretagSpectrumFields = 20;
constexpr char kGretagColourScan[] = "%d %*d %d %f %f %f %d %d";

// The Minolta reading keeps every second value from 400 nm; its values start after "OK"
// and three more characters.
constexpr char kMinoltaReadingScan[] =
    "%*f,%*f,%*f,%*f,%f,%*f,%f,%*f,%f,%*f,%f,%*f,%f,%*f,%f,%*f,%f,%*f,%f,%*f,%f,%*f,%f,%*f,%f,%*f,%f,%*f,%f,%*f,%f,"
    "%*f,%f,%*f,%f,%*f,%*f,%*f,%*f";
constexpr std::size_t kMinoltaValuesAt = 5;

constexpr int kXriteFieldSpacing = 22;

bool allFinite(const Spectrum& spectrum) {
  return std::all_of(spectrum.begin(), spectrum.end(), [](float value) { return std::isfinite(value); });
}

// A Gretag reply's numbers, after its first character.
const char* gretagNumbers(const char* reply) { return reply[0] == '\0' ? reply : reply + 1; }

}  // namespace

int GretagReplyCode(const char* reply) {
  int code = -1;
  // code keeps -1 when the scan converts nothing.
  ScanCLocale(gretagNumbers(reply), "%d", &code);
  return code;
}

std::optional<std::pair<int, int>> GretagCodeAndStatus(const char* reply) {
  int code = -1, status = -1;
  if (ScanCLocale(gretagNumbers(reply), "%d %d", &code, &status) != 2) return std::nullopt;
  return std::pair{code, status};
}

GretagSpectrumReply ReadGretagSpectrum(const char* reply, Spectrum& spectrum) {
  int code = -1, subCode = -1, ignored = 0, error = -1;
  // Scanned into a local copy, so the caller's spectrum changes only on kSpectrum.
  Spectrum read{};
  float* v = read.data();
  const int scanned = ScanCLocale(gretagNumbers(reply), kGretagSpectrumScan, &code, &subCode, &v[0], &v[1], &v[2],
                                  &v[3], &v[4], &v[5], &v[6], &v[7], &v[8], &v[9], &v[10], &v[11], &v[12], &v[13],
                                  &v[14], &v[15], &ignored, &error);
  if (code == kGretagSpectrumCode && subCode == kGretagSpectrumSubCode) {
    if (scanned != kGretagSpectrumFields) return GretagSpectrumReply::kRefused;
    // Factors become percent: 0.5 reads as 50.
    for (float& value : read) value *= 100.0f;
    if (!allFinite(read)) return GretagSpectrumReply::kRefused;
    spectrum = read;
    return GretagSpectrumReply::kSpectrum;
  }
  // A line with another code counts as an unasked line only when it scans all 20 fields with error
  // 0; anything else is refused.
  if (scanned != kGretagSpectrumFields || error != 0) return GretagSpectrumReply::kRefused;
  return GretagSpectrumReply::kOtherLine;
}

std::optional<std::array<float, 3>> ReadGretagColour(const char* reply, int space) {
  int code = -1, gotSpace = -1, ignored = 0, error = -1;
  std::array<float, 3> values{};
  // Seven conversions are counted: code, space, the three values, the ignored number and the
  // error; %*d fields are skipped and not counted.
  if (ScanCLocale(gretagNumbers(reply), kGretagColourScan, &code, &gotSpace, &values[0], &values[1], &values[2],
                  &ignored, &error) != 7 ||
      code != kGretagColourCode || gotSpace != space || error != 0)
    return std::nullopt;
  if (!std::all_of(values.begin(), values.end(), [](float value) { return std::isfinite(value); }))
    return std::nullopt;
  return values;
}

std::optional<Spectrum> ReadMinoltaReading(const char* reply) {
  // The length check makes sure the text reaches the values' offset, so reply + kMinoltaValuesAt
  // never points past its end.
  if (std::strncmp(reply, "OK", 2) != 0 || std::strlen(reply) < kMinoltaValuesAt) return std::nullopt;
  Spectrum spectrum{};
  float* v = spectrum.data();
  const int scanned = ScanCLocale(reply + kMinoltaValuesAt, kMinoltaReadingScan, &v[0], &v[1], &v[2], &v[3], &v[4],
                                  &v[5], &v[6], &v[7], &v[8], &v[9], &v[10], &v[11], &v[12], &v[13], &v[14], &v[15]);
  if (scanned != kSpectrumSamples || !allFinite(spectrum)) return std::nullopt;
  return spectrum;
}

std::optional<int> MinoltaErrorNumber(const char* reply) {
  int error = -1;
  // ER must be followed by a number; otherwise the reply is no error.
  if (std::strncmp(reply, "ER", 2) != 0 || ScanCLocale(reply + 2, "%d", &error) != 1) return std::nullopt;
  return error;
}

std::optional<Spectrum> ReadXriteReading(const char* text, int length) {
  Spectrum spectrum{};
  for (int i = 0; i < kSpectrumSamples; ++i) {
    // A field past the end of the text would read what an older reply left behind.
    const int position = i * kXriteFieldSpacing;
    // Example: the 16th value is read at 15 × 22 = 330, so length must exceed 330 for a full
    // reading.
    if (position >= length || ScanCLocale(text + position, "%f", &spectrum[static_cast<std::size_t>(i)]) != 1)
      return std::nullopt;
  }
  if (!allFinite(spectrum)) return std::nullopt;
  return spectrum;
}

std::optional<int> XriteErrorNumber(const char* reply) {
  int error = -1;
  // %2d reads at most two digits, so a reply whose digits are 123 gives 12.
  if (reply[0] == '\0' || ScanCLocale(reply + 1, "%2d", &error) != 1) return std::nullopt;
  return error;
}

}  // namespace caltools
