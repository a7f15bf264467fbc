// The colour of an ink combination on a legacy calibration. The spectral model mixes the
// channels' measured ramps over the paper; the hue model, which previews use for black
// with at most two neighbouring colours, turns the colours' hue angles and amounts back
// into HSV.

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>

#include "calibration/colorimetry/reflectance_helpers.h"
#include "calibration/object/klt_variants.h"
#include "foundation/colour/colour_space.h"

namespace {

constexpr int kHueModel = 0;
constexpr int kSpectralModel = 4;
// From this version on the neighbour test looks at the process colours only.
constexpr std::int32_t kFirstProcessNeighbourVersion = 584;
// Below this version colours print through sub-inks and the black through its level map.
constexpr std::int32_t kFirstDirectChannelVersion = 340;
// The one version whose brightness follows a gamma of 2.2222.
constexpr std::int32_t kGammaVersion = 420;

using InkVector = std::array<std::uint8_t, kChannelSlots>;

InkVector Padded(std::span<const std::uint8_t> inks) {
  InkVector v{};
  std::copy_n(inks.begin(), std::min(inks.size(), v.size()), v.begin());
  return v;
}

// Whether the two chromatic inks set, the first at j, are neighbours on a hue circle of
// channels 1 .. last (last and 1 meet).
bool NeighbouringPair(const InkVector& v, int last) {
  int j = 1;
  while (j < last && v[j] == 0) ++j;
  if (j >= last) return false;
  if (j == 1) return v[2] != 0 || v[last] != 0;
  return v[j + 1] != 0;
}

bool UsesSpectralModel(const KLT_CLASS_V100& calibration, const InkVector& v) {
  const int c = std::clamp<int>(calibration.header.channels, 1, kChannelSlots);
  int chromatic = 0;
  for (int j = 1; j < c; ++j) chromatic += v[j] != 0;
  if (calibration.version < kFirstProcessNeighbourVersion) {
    int all = chromatic + (v[0] != 0);
    if (chromatic == 2 && !NeighbouringPair(v, c - 1)) all = 4;
    return all > 3;
  }
  if (chromatic > 2) return true;
  return chromatic == 2 && !NeighbouringPair(v, calibration.ProcessInkCount() - 1);
}

}  // namespace

void KLT_CLASS_V100::InksToSpectrum(std::span<const std::uint8_t> inks, Spectrum& spectrum) {
  const SpectrumView paper(klt_ink[0].spectra[0]);
  const int c = std::min<int>(std::clamp<int>(header.channels, 0, legacy::kMaxModelChannels), int(inks.size()));
  bool first = true;
  for (int i = 0; i < c; ++i) {
    if (inks[i] == 0) continue;
    const SpectrumView ink(klt_ink[i].spectra[inks[i]]);
    if (first)
      std::copy(ink.begin(), ink.end(), spectrum.begin());
    else
      spectrum = MixSpectraOverPaper(spectrum, ink, paper);
    first = false;
  }
  if (first) std::copy(paper.begin(), paper.end(), spectrum.begin());
}

int KLT_CLASS_V100::InksToLab(std::span<const std::uint8_t> inks, float& L, float& a, float& b) {
  Spectrum spectrum{};
  InksToSpectrum(inks, spectrum);
  PatchSpectrumToLab(spectrum, L, a, b);
  return kSpectralModel;
}

void KLT_CLASS_V100::InkSpectraToXYZ(std::span<const std::uint8_t> inks, float& X, float& Y, float& Z) {
  Spectrum spectrum{};
  InksToSpectrum(inks, spectrum);
  SpectrumToXyzD65(spectrum, X, Y, Z);
}

int KLT_CLASS_V100::InksToDevice(std::span<const std::uint8_t> inks, int& red, int& green, int& blue) {
  const InkVector v = Padded(inks);
  if (UsesSpectralModel(*this, v)) {
    float L = 0, a = 0, b = 0, X = 0, Y = 0, Z = 0;
    InksToLab(v, L, a, b);
    LabToXYZ(L, a, b, X, Y, Z);
    XYZToRGB(X, Y, Z, red, green, blue);
    return kSpectralModel;
  }

  const int c = std::clamp<int>(header.channels, 1, kChannelSlots);
  const int m = ProcessInkCount();
  const legacy::LegacyColorRecord& black = klt_col[0];
  const int k1 = black.subInkChannels[0];
  int p = 0;   // first colour, 0 for none
  int d = -1;  // second colour, -1 for none
  int V = 255;
  int firstAmount = 0;  // the amount of the only colour
  if (version >= kFirstDirectChannelVersion) {
    for (int j = 1; j < m && j < c; ++j) {
      if (v[j] == 0 || j == k1) continue;
      if (p == 0)
        p = j;
      else if (d < 0)
        d = j;
    }
    if (p == 1 && d == m - 1) std::swap(p, d);
    V = 255 - v[0];
    firstAmount = v[p];
  } else {
    const int k2 = black.subInkCount >= 2 ? black.subInkChannels[1] : -1;
    int first = -1, second = -1;
    for (int j = 0; j < c; ++j) {
      if (v[j] == 0 || j == k1 || j == k2) continue;
      if (first < 0)
        first = j;
      else if (second < 0)
        second = j;
    }
    // The colour printed with a channel: the last colour whose first sub-ink it is.
    auto colourOf = [&](int channel) {
      int colour = -1;
      for (int j = 0; j < m && j < legacy::kMaxColourRecords; ++j)
        if (klt_col[j].subInkCount > 0 && klt_col[j].subInkChannels[0] == channel) colour = j;
      return colour;
    };
    if (first >= 0) p = std::max(colourOf(first), 0);
    if (second >= 0) {
      d = colourOf(second);
      if (p == 1 && d == m - 1) {
        p = m - 1;
        d = m;
      } else if (d == 1 && p == m - 1) {
        d = m;
      }
      if (d >= 0 && p > d) std::swap(p, d);
    }
    // The brightness of the black's level: the last level whose map gives the black's
    // values; a combination no level gives takes the black channel's own amount.
    int level = -1;
    for (int t = 0; t < 256; ++t)
      if (black.levelMaps[0][t] == v[k1] && (k2 < 0 || black.levelMaps[1][t] == v[k2])) level = t;
    V = 255 - (level >= 0 ? level : v[k1]);
    firstAmount = first >= 0 ? v[first] : 0;
  }

  if (p <= 0) {
    red = green = blue = V;
    return kHueModel;
  }

  int h = 0;
  double S = 0;
  const auto angleOf = [&](int colour) { return klt_col[std::clamp(colour, 0, legacy::kMaxColourRecords - 1)].angle; };
  if (d >= 0) {
    // The hue between the two colours whose weights hold the amounts' ratio.
    const double ratio = (v[p] / 255.0) / (v[std::min<int>(d, kChannelSlots - 1)] / 255.0);
    const int start = angleOf(p) * 10;
    int end = angleOf(d) * 10;
    if (end < start) end += legacy::kHueSteps;
    double best = DBL_MAX;
    h = start;
    for (int t = start; t <= end; ++t) {
      const auto& w = HueSectors.weights[((t % legacy::kHueSteps) + legacy::kHueSteps) % legacy::kHueSteps];
      const double gap = w[1] == 0 ? double(INT_MAX) : std::fabs(ratio - w[0] / w[1]);
      if (gap < best) {
        best = gap;
        h = t;
      }
    }
    const double w1 = HueSectors.weights[((h % legacy::kHueSteps) + legacy::kHueSteps) % legacy::kHueSteps][0];
    S = w1 == 0 ? 255 : std::min(255.0, v[p] / w1);
  } else {
    h = angleOf(p) * 10;
    S = firstAmount;
  }
  if (version == kGammaVersion) V = int(std::trunc(std::pow(V / 255.0, 2.2222222222222223) * 255));

  const int hue = (((6000 - h) % legacy::kHueSteps) + legacy::kHueSteps) % legacy::kHueSteps;
  float r = 0, g = 0, b = 0;
  HSVToRGB(float(hue) / legacy::kHueSteps, float(S / 255), float(V / 255.0), r, g, b);
  red = int(std::trunc(r * 255));
  green = int(std::trunc(g * 255));
  blue = int(std::trunc(b * 255));
  return kHueModel;
}
