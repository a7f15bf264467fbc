// The serial instruments' replies: the input is one reply as it lands in the layer's
// reply buffer (at most 399 bytes, ended by a zero; a zero byte inside ends the text the
// scans see, though the X-Rite reading counts the bytes received). Every reader of every
// family takes it; a reading it gives holds finite numbers only. Besides, the input's
// first bytes are the reflectances of a patch, and the reading each simulated instrument
// sends of that patch reads back as the patch.

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "caltools/instrument_replies.h"
#include "caltools/instrument_state.h"
#include "caltools/simulation/instrument_dialect.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

template <typename Values>
void expectFinite(const Values& values, std::string_view what) {
  fuzz::expect(std::all_of(values.begin(), values.end(), [](float value) { return std::isfinite(value); }), what);
}

// Within the decimals the instruments write.
constexpr float kReadBackTolerance = 0.01f;

void expectReadBack(const std::optional<Spectrum>& read, const Spectrum& patch, std::string_view family) {
  fuzz::expect(read.has_value(), std::string(family) + " reading of a patch is not read");
  for (std::size_t i = 0; i < patch.size(); ++i)
    fuzz::expect(std::fabs((*read)[i] - patch[i]) <= kReadBackTolerance, std::string(family) + " reading reads back another patch");
}

// Each family's reading of the patch, as the layer's buffer holds it.
void readPatchBack(const Spectrum& patch) {
  simulation::SheetCursor sheet({patch});
  sheet.measureNext();
  const std::optional<std::string> gretag = simulation::GretagDialect()->answer("; 5 9 0", sheet);
  fuzz::expect(gretag.has_value(), "the simulated Gretag gives no spectrum");
  Spectrum read{};
  fuzz::expect(caltools::ReadGretagSpectrum(gretag->c_str(), read) == caltools::GretagSpectrumReply::kSpectrum,
               "the Gretag spectrum of a patch is not read");
  expectReadBack(read, patch, "the Gretag");
  const std::optional<std::string> minolta = simulation::MinoltaDialect()->press(sheet);
  expectReadBack(caltools::ReadMinoltaReading(minolta->c_str()), patch, "the Minolta");
  const std::optional<std::string> xrite = simulation::XriteDialect()->press(sheet);
  expectReadBack(caltools::ReadXriteReading(xrite->c_str(), static_cast<int>(xrite->size())), patch, "the X-Rite");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::array<char, caltools::kSpectroReplySize> buffer{};
  const std::size_t length = std::min(size, buffer.size() - 1);
  std::copy_n(data, length, buffer.begin());
  const char* reply = buffer.data();

  (void)caltools::GretagReplyCode(reply);
  (void)caltools::GretagCodeAndStatus(reply);
  Spectrum spectrum{};
  if (caltools::ReadGretagSpectrum(reply, spectrum) == caltools::GretagSpectrumReply::kSpectrum)
    expectFinite(spectrum, "a Gretag spectrum holds a value that is no number");
  for (int space : {0, 1, 4})
    if (const auto colour = caltools::ReadGretagColour(reply, space))
      expectFinite(*colour, "a Gretag colour holds a value that is no number");

  if (const auto reading = caltools::ReadMinoltaReading(reply))
    expectFinite(*reading, "a Minolta reading holds a value that is no number");
  (void)caltools::MinoltaErrorNumber(reply);

  if (const auto reading = caltools::ReadXriteReading(reply, static_cast<int>(length)))
    expectFinite(*reading, "an X-Rite reading holds a value that is no number");
  (void)caltools::XriteErrorNumber(reply);

  Spectrum patch{};
  for (std::size_t i = 0; i < std::min(size, patch.size()); ++i) patch[i] = data[i] * 100.0f / 255.0f;
  readPatchBack(patch);
  return 0;
}
