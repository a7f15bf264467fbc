// Colour into ink and back through the calibration's device model and its ICC profile:
// Lab and spectra through the gamut handle, RGB through the profile's transforms, the
// version-700 path through XYZ, Lab and the channel gamut, and the calibrations whose
// pixels already carry device values (channel mode and spot colours).
//
// Like the RGB separation these run per pixel: no allocation, no exceptions, and every
// output is bounded by both the calibration's channels and the caller's vector.

#include <algorithm>
#include <array>
#include <cmath>

#include "calibration/conversion/cube_root.h"
#include "calibration/object/gamut_link.h"
#include "calibration/object/klt_variants.h"
#include "calibration/colorimetry/reflectance_helpers.h"

namespace {

// The channels of a vector of `size` bytes that the calibration fills.
std::size_t channelsIn(const KLT_CLASS& calibration, std::size_t size) {
  return static_cast<std::size_t>(
      std::clamp(calibration.channelCount, 0, static_cast<int>(std::min(size, kChannelSlots))));
}

void clearChannels(const KLT_CLASS& calibration, std::span<std::uint8_t> inks) {
  std::fill_n(inks.begin(), channelsIn(calibration, inks.size()), std::uint8_t{0});
}

std::uint8_t byteOf(int value) { return static_cast<std::uint8_t>(std::clamp(value, 0, 255)); }

int labToDevice(int handle, float L, float a, float b, int& red, int& green, int& blue) {
  return GetGamutLink()->GamutLabToDevice(handle, L, a, b, red, green, blue);
}

int deviceToLab(int handle, int red, int green, int blue, float& L, float& a, float& b) {
  return GetGamutLink()->GamutDeviceToLab(handle, red, green, blue, L, a, b);
}

// One pixel of 8-bit RGB through a transform.
std::array<std::uint8_t, 3> transformPixel(void* transform, int red, int green, int blue) {
  const std::array<std::uint8_t, 3> in = {byteOf(red), byteOf(green), byteOf(blue)};
  std::array<std::uint8_t, 3> out{};
  cmsDoTransform(transform, in.data(), out.data(), 1);
  return out;
}

// Pixels of channel-mode and spot calibrations carry device values, not colours: an RGB
// colour prints nothing, except that black marks the first two channels.
void markBlack(const KLT_CLASS& calibration, int red, int green, int blue, std::span<std::uint8_t> inks) {
  const std::size_t n = channelsIn(calibration, inks.size());
  std::fill_n(inks.begin(), n, std::uint8_t{0});
  if (red != 0 || green != 0 || blue != 0) return;
  for (std::size_t i = 0; i < std::min<std::size_t>(n, 2); ++i) inks[i] = 200;
}

// Gamma 2.2 of each 8-bit value, for the version-700 path.
const std::array<double, 256>& linearLevels() {
  static const std::array<double, 256> levels = [] {
    std::array<double, 256> table{};
    for (std::size_t i = 0; i < table.size(); ++i) table[i] = std::pow(static_cast<double>(i) / 255.0, 2.2);
    return table;
  }();
  return levels;
}

}  // namespace

// ---- Through the ICC profile -------------------------------------------------------------

void KLT_CLASS_V600::RgbToInksProfile(int red, int green, int blue, std::span<std::uint8_t> inks) {
  if (!profiles.srgbToProfile) {
    clearChannels(*this, inks);
    return;
  }
  const std::array<std::uint8_t, 3> device = transformPixel(profiles.srgbToProfile.get(), red, green, blue);
  SeparateRgb(0, device[0], device[1], device[2], inks, kSeparateAll);
}

void KLT_CLASS_V600::RgbToPreviewRgb(int red, int green, int blue, std::uint8_t& outRed, std::uint8_t& outGreen,
                                     std::uint8_t& outBlue) {
  std::array<std::uint8_t, 3> out = {byteOf(red), byteOf(green), byteOf(blue)};
  if (profiles.srgbToProfile) out = transformPixel(profiles.srgbToProfile.get(), red, green, blue);
  outRed = out[0];
  outGreen = out[1];
  outBlue = out[2];
}

void KLT_CLASS_V600::RgbToProofRgb(int red, int green, int blue, std::uint8_t& outRed, std::uint8_t& outGreen,
                                   std::uint8_t& outBlue) {
  std::array<std::uint8_t, 3> out = {byteOf(red), byteOf(green), byteOf(blue)};
  if (profiles.profileToSrgb) out = transformPixel(profiles.profileToSrgb.get(), red, green, blue);
  outRed = out[0];
  outGreen = out[1];
  outBlue = out[2];
}

void KLT_CLASS_V600::ColorToInksProfile(int red, int green, int blue, std::span<std::uint8_t> deviceValues) {
  const std::size_t deviceChannels =
      std::min(static_cast<std::size_t>(std::clamp(profiles.deviceChannelCount, 0, 16)), deviceValues.size());
  std::fill_n(deviceValues.begin(), deviceChannels, std::uint8_t{0});
  if (!profiles.srgbToDevice) return;
  // The profile's channels go through a buffer of their own, so a short output is never
  // overrun.
  const std::array<std::uint8_t, 3> in = {byteOf(red), byteOf(green), byteOf(blue)};
  std::array<std::uint8_t, 16> out{};
  cmsDoTransform(profiles.srgbToDevice.get(), in.data(), out.data(), 1);
  std::copy_n(out.begin(), deviceChannels, deviceValues.begin());
}

// ---- Through the gamut -------------------------------------------------------------------

int KLT_CLASS_V600::LabToInks(float L, float a, float b, std::span<std::uint8_t> inks) {
  int red = 0, green = 0, blue = 0;
  const int outside = labToDevice(gamutHandle, L, a, b, red, green, blue);
  // Extra black, UCR and the ink limit reach Lab colours only where the operator set the
  // extra black by hand.
  SeparateRgb(0, red, green, blue, inks, manualExtraBlack ? kSeparateAll : 0);
  return outside;
}

int KLT_CLASS_V650::LabToInks(float L, float a, float b, std::span<std::uint8_t> inks) {
  const int outside = KLT_CLASS_V600::LabToInks(L, a, b, inks);
  if (transparentChannelCount > 0) ApplyTransparentRule(inks.first(channelsIn(*this, inks.size())));
  return outside;
}

int KLT_CLASS_V600::LabToDevice(float L, float a, float b, int& red, int& green, int& blue) {
  return labToDevice(gamutHandle, L, a, b, red, green, blue);
}

int KLT_CLASS_V600::DeviceToLab(int red, int green, int blue, float& L, float& a, float& b) {
  return deviceToLab(gamutHandle, red, green, blue, L, a, b);
}

int KLT_CLASS_V600::InksToLab(std::span<const std::uint8_t> inks, float& L, float& a, float& b) {
  int red = 0, green = 0, blue = 0;
  const int approximate = InksToDevice(inks, red, green, blue);
  deviceToLab(gamutHandle, red, green, blue, L, a, b);
  return approximate;
}

int KLT_CLASS_V600::SpectrumToInks(SpectrumView spectrum, std::span<std::uint8_t> inks) {
  float L = 0, a = 0, b = 0;
  PatchSpectrumToLab(spectrum, L, a, b);
  return LabToInks(L, a, b, inks);
}

// ---- Version 700: through XYZ, Lab and the channel gamut ---------------------------------

namespace {

// L, a and b, as the gamut engine takes a run of colours.
using LabColour = std::array<float, 3>;

// The Lab of an 8-bit RGB colour on the version-700 path: through XYZ (sRGB primaries, D65)
// scaled from the sRGB white onto the paper's white, as XYZToLab forms it, rounded to float
// where it rounds, with the divisions by constants turned into products and the cube roots
// taken from SegmentCubeRoot: three pow calls and six divisions were most of a pixel's time.
[[gnu::always_inline]] inline LabColour version700Lab(const std::array<double, 256>& linear,
                                                      const std::array<float, 3>& paperXYZ, int red, int green,
                                                      int blue) noexcept {
  const double r = linear[byteOf(red)];
  const double g = linear[byteOf(green)];
  const double b = linear[byteOf(blue)];
  const double X = 0.4124 * r + 0.3576 * g + 0.1805 * b;
  const double Y = 0.2126 * r + 0.7152 * g + 0.0722 * b;
  const double Z = 0.0193 * r + 0.1192 * g + 0.9505 * b;
  const colour_space::WhitePoint& white = colour_space::kReferenceWhite;
  const auto ratio = [](double scaled, double whiteValue) {
    return static_cast<double>(static_cast<float>(static_cast<float>(scaled) * (1 / whiteValue)));
  };
  const double tx = ratio(paperXYZ[0] * X * (1 / 0.9505), white.X);
  const double ty = ratio(paperXYZ[1] * Y, white.Y);
  const double tz = ratio(paperXYZ[2] * Z * (1 / 1.089), white.Z);
  const auto f = [](double t) {
    return t > 0.008856 ? SegmentCubeRoot(t) : 7.787 * t + colour_space::kLabLinearOffset;
  };
  const double fx = f(tx), fy = f(ty), fz = f(tz);
  return {static_cast<float>(116.0 * fy - 16.0), static_cast<float>(500.0 * (fx - fy)),
          static_cast<float>(200.0 * (fy - fz))};
}

// The ratio of scaled values to a white, rounded to float where the one-colour path rounds.
template <std::size_t kLanes>
[[gnu::always_inline]] inline void ratioThroughFloat(typename DoubleLanes<kLanes>::Doubles& scaled,
                                                     double whiteValue) noexcept {
  using Doubles = typename DoubleLanes<kLanes>::Doubles;
  using Floats = typename DoubleLanes<kLanes>::Floats;
  const Doubles ratio = __builtin_convertvector(__builtin_convertvector(scaled, Floats), Doubles) * (1 / whiteValue);
  scaled = __builtin_convertvector(__builtin_convertvector(ratio, Floats), Doubles);
}

// version700Lab of kLanes colours at once (three bytes each from `rgb`), each lane the same
// steps in the same order, so each colour gets the very floats version700Lab gives it.
template <std::size_t kLanes>
[[gnu::always_inline]] inline void version700LabLanes(const std::array<double, 256>& linear,
                                                      const std::array<float, 3>& paperXYZ, const std::uint8_t* rgb,
                                                      LabColour* lab) noexcept {
  using Doubles = typename DoubleLanes<kLanes>::Doubles;
  using Floats = typename DoubleLanes<kLanes>::Floats;
  Doubles r{}, g{}, b{};
  for (std::size_t lane = 0; lane < kLanes; ++lane) {
    r[lane] = linear[rgb[3 * lane]];
    g[lane] = linear[rgb[3 * lane + 1]];
    b[lane] = linear[rgb[3 * lane + 2]];
  }
  const Doubles X = 0.4124 * r + 0.3576 * g + 0.1805 * b;
  const Doubles Y = 0.2126 * r + 0.7152 * g + 0.0722 * b;
  const Doubles Z = 0.0193 * r + 0.1192 * g + 0.9505 * b;
  const colour_space::WhitePoint& white = colour_space::kReferenceWhite;
  Doubles tx = static_cast<double>(paperXYZ[0]) * X * (1 / 0.9505);
  Doubles ty = static_cast<double>(paperXYZ[1]) * Y;
  Doubles tz = static_cast<double>(paperXYZ[2]) * Z * (1 / 1.089);
  ratioThroughFloat<kLanes>(tx, white.X);
  ratioThroughFloat<kLanes>(ty, white.Y);
  ratioThroughFloat<kLanes>(tz, white.Z);
  Doubles rx{}, ry{}, rz{};
  SegmentCubeRootLanes<kLanes>(tx, rx);
  SegmentCubeRootLanes<kLanes>(ty, ry);
  SegmentCubeRootLanes<kLanes>(tz, rz);
  const Doubles fx = tx > 0.008856 ? rx : 7.787 * tx + colour_space::kLabLinearOffset;
  const Doubles fy = ty > 0.008856 ? ry : 7.787 * ty + colour_space::kLabLinearOffset;
  const Doubles fz = tz > 0.008856 ? rz : 7.787 * tz + colour_space::kLabLinearOffset;
  const Floats L = __builtin_convertvector(116.0 * fy - 16.0, Floats);
  const Floats a = __builtin_convertvector(500.0 * (fx - fy), Floats);
  const Floats bb = __builtin_convertvector(200.0 * (fy - fz), Floats);
  for (std::size_t lane = 0; lane < kLanes; ++lane) lab[lane] = {L[lane], a[lane], bb[lane]};
}

// The Lab of `count` colours, as many as it can kLanes at a time; the number done.
template <std::size_t kLanes>
[[gnu::always_inline]] inline std::size_t version700LabBlockLanes(const std::array<double, 256>& linear,
                                                                  const std::array<float, 3>& paperXYZ,
                                                                  const std::uint8_t* rgb, std::size_t count,
                                                                  LabColour* lab) noexcept {
  std::size_t i = 0;
  for (; i + kLanes <= count; i += kLanes) version700LabLanes<kLanes>(linear, paperXYZ, rgb + 3 * i, lab + i);
  return i;
}

// Four lanes where the processor has AVX2, two where not; the rest one by one.
#if defined(__x86_64__)
[[gnu::target("avx2")]] std::size_t version700LabBlockWide(const std::array<double, 256>& linear,
                                                           const std::array<float, 3>& paperXYZ,
                                                           const std::uint8_t* rgb, std::size_t count,
                                                           LabColour* lab) noexcept {
  return version700LabBlockLanes<4>(linear, paperXYZ, rgb, count, lab);
}
#endif

void version700LabBlock(const std::array<double, 256>& linear, const std::array<float, 3>& paperXYZ,
                        const std::uint8_t* rgb, std::size_t count, LabColour* lab) noexcept {
#if defined(__x86_64__)
  static const bool wide = __builtin_cpu_supports("avx2");
  std::size_t i = wide ? version700LabBlockWide(linear, paperXYZ, rgb, count, lab)
                       : version700LabBlockLanes<2>(linear, paperXYZ, rgb, count, lab);
#else
  std::size_t i = version700LabBlockLanes<2>(linear, paperXYZ, rgb, count, lab);
#endif
  for (; i < count; ++i) lab[i] = version700Lab(linear, paperXYZ, rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]);
}

// The channel gamut answers at most eight levels of an ink vector of n (0..16).
constexpr std::size_t kGamutLevels = 8;
std::size_t gamutLevelsOf(std::size_t n) { return std::min(n, kGamutLevels); }

// The channels of an ink vector of n beyond the gamut's get none. Rarely any: a library
// call for none costs as much as the gamut's answer.
void clearBeyondGamut(std::uint8_t* inks, std::size_t n) noexcept {
  if (n > kGamutLevels) std::fill(inks + kGamutLevels, inks + n, std::uint8_t{0});
}

// The channel gamut's levels of a Lab colour straight into the first n bytes of an ink
// vector.
int channelGamutInks(GamutLink& gamuts, int handle, const LabColour& lab, std::uint8_t* inks, std::size_t n) noexcept {
  const int result = gamuts.GamutLabToChannels(handle, lab[0], lab[1], lab[2], std::span(inks, gamutLevelsOf(n)));
  clearBeyondGamut(inks, n);
  return result;
}

}  // namespace

void KLT_CLASS_V700::RgbToInks(int red, int green, int blue, std::span<std::uint8_t> inks) {
  // Before the calibration page is measured there is no channel gamut to go through.
  if (parms.state < 4) {
    clearChannels(*this, inks);
    return;
  }
  const LabColour lab = version700Lab(linearLevels(), paperXYZ, red, green, blue);
  channelGamutInks(*GetGamutLink(), gamutHandle, lab, inks.data(), channelsIn(*this, inks.size()));
}

void KLT_CLASS_V700::RgbLineToInks(std::span<const std::uint8_t> rgb, std::span<std::uint8_t> inks,
                                   std::size_t inksPerPixel) {
  if (inksPerPixel == 0) return;
  const std::size_t pixels = std::min(rgb.size() / 3, inks.size() / inksPerPixel);
  const std::size_t n = channelsIn(*this, inksPerPixel);
  if (parms.state < 4) {
    for (std::size_t x = 0; x < pixels; ++x) std::fill_n(inks.begin() + x * inksPerPixel, n, std::uint8_t{0});
    return;
  }
  // A block of colours to Lab first, then through the gamut: the Lab loop runs without a
  // call, so the processor overlaps many colours' cube roots.
  const std::array<double, 256>& linear = linearLevels();
  GamutLink& gamuts = *GetGamutLink();
  constexpr std::size_t kBlock = 64;
  std::array<LabColour, kBlock> lab;
  for (std::size_t start = 0; start < pixels; start += kBlock) {
    const std::size_t count = std::min(kBlock, pixels - start);
    version700LabBlock(linear, paperXYZ, rgb.data() + 3 * start, count, lab.data());
    std::uint8_t* to = inks.data() + start * inksPerPixel;
    gamuts.GamutLabsToChannels(gamutHandle, std::span(lab).first(count), to, inksPerPixel, gamutLevelsOf(n));
    for (std::size_t i = 0; i < count; ++i) clearBeyondGamut(to + i * inksPerPixel, n);
  }
}

int KLT_CLASS_V700::LabToInks(float L, float a, float b, std::span<std::uint8_t> inks) {
  return channelGamutInks(*GetGamutLink(), gamutHandle, {L, a, b}, inks.data(), channelsIn(*this, inks.size()));
}

int KLT_CLASS_V700::InksToLab(std::span<const std::uint8_t> inks, float& L, float& a, float& b) {
  const int converted =
      GetGamutLink()->GamutChannelsToLab(gamutHandle, inks.first(channelsIn(*this, inks.size())), L, a, b);
  // As with InksToDevice's result in the other versions, 0 says the Lab is the vector's
  // own; 1 that the channel gamut could not tell (more than two colour channels set).
  return converted == 0 ? 1 : 0;
}

// ---- Pixels that carry device values -------------------------------------------------------

void KLT_CLASS_V630_CHANNEL::RgbToInks(int red, int green, int blue, std::span<std::uint8_t> inks) {
  markBlack(*this, red, green, blue, inks);
}

void KLT_CLASS_V630_CHANNEL::RgbLineToInks(std::span<const std::uint8_t> rgb, std::span<std::uint8_t> inks,
                                           std::size_t inksPerPixel) {
  KLT_CLASS::RgbLineToInks(rgb, inks, inksPerPixel);
}

void KLT_CLASS_V630_CHANNEL::RgbLineToInksB(std::span<const std::uint8_t> rgb, std::span<std::uint8_t> inks,
                                            std::size_t inksPerPixel) {
  KLT_CLASS::RgbLineToInksB(rgb, inks, inksPerPixel);
}

void KLT_CLASS_V630_CHANNEL::RgbToInksB(int red, int green, int blue, std::span<std::uint8_t> inks) {
  markBlack(*this, red, green, blue, inks);
}

int KLT_CLASS_V630_CHANNEL::LabToInks(float, float, float, std::span<std::uint8_t> inks) {
  clearChannels(*this, inks);
  return 0;
}

void KLT_CLASS_V600_SPOT::RgbToInks(int red, int green, int blue, std::span<std::uint8_t> inks) {
  markBlack(*this, red, green, blue, inks);
}

void KLT_CLASS_V600_SPOT::RgbToInksB(int red, int green, int blue, std::span<std::uint8_t> inks) {
  markBlack(*this, red, green, blue, inks);
}

int KLT_CLASS_V600_SPOT::LabToInks(float, float, float, std::span<std::uint8_t> inks) {
  clearChannels(*this, inks);
  return 0;
}
