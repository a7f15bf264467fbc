#pragma once
// What a calibration object needs of the gamut engine: opening a gamut file or the
// built-in "Generic sRGB" profile as a gamut handle, setting a gamut's out-of-gamut search
// option, converting colours through a handle, and closing a handle. The foundation's
// gamut engine answers, unless tests put a stand-in in its place.
//
// A calibration closes only the handles it opened itself, so handles that other code
// holds (such as the workstation's default "Generic sRGB") stay open.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

class GamutLink {
 public:
  virtual ~GamutLink() = default;
  // A gamut text file, an ICC profile, or (a path without "." naming "Generic sRGB") the
  // built-in sRGB profile; 0 when it cannot be opened.
  virtual int OpenProfileGamut(const std::string& path) = 0;
  // The out-of-gamut search option of a gamut (1 = ray tracing).
  virtual void SetGamutOption(int handle, unsigned char value) = 0;
  virtual void CloseGamut(int handle) = 0;

  // The gamut engine's conversions through a handle; they run per pixel, so they neither
  // allocate nor throw. The bodies here answer as for a handle that names nothing.
  // Lab to device RGB 0..255; 1 when the colour lay outside the gamut and was mapped.
  virtual int GamutLabToDevice(int /*handle*/, float /*L*/, float /*a*/, float /*b*/, int& R, int& G,
                               int& B) noexcept {
    R = G = B = 0;
    return 0;
  }
  // Device RGB 0..255 to Lab; 1 done, 0 for a handle that names nothing.
  virtual int GamutDeviceToLab(int /*handle*/, int /*R*/, int /*G*/, int /*B*/, float& L, float& a,
                               float& b) noexcept {
    L = a = b = 0;
    return 0;
  }
  // Lab to the levels of a channel gamut, written straight into the caller's ink vector:
  // `levels` is its first 0 to 8 bytes, and each of them is written (zero where the gamut
  // has no level); 0.
  virtual int GamutLabToChannels(int /*handle*/, float /*L*/, float /*a*/, float /*b*/,
                                 std::span<std::uint8_t> levels) noexcept {
    std::fill(levels.begin(), levels.end(), std::uint8_t{0});
    return 0;
  }
  // GamutLabToChannels for a run of colours, as the line conversions call it: colour i's
  // levels go to the first `perColour` (0 to 8) bytes at levels + i x stride.
  virtual void GamutLabsToChannels(int handle, std::span<const std::array<float, 3>> labs, std::uint8_t* levels,
                                   std::size_t stride, std::size_t perColour) noexcept {
    for (std::size_t i = 0; i < labs.size(); ++i)
      GamutLabToChannels(handle, labs[i][0], labs[i][1], labs[i][2], std::span(levels + i * stride, perColour));
  }
  // The Lab of channel levels (one per channel of the gamut); 1 done, 0 when more than
  // two of channels 1.. are set or the handle names no channel gamut.
  virtual int GamutChannelsToLab(int /*handle*/, std::span<const std::uint8_t> /*levels*/, float& /*L*/,
                                 float& /*a*/, float& /*b*/) noexcept {
    return 0;
  }
};

inline constexpr const char* kBuiltInRgbGamut = "Generic sRGB";

// The process's gamut engine: the foundation's, or the stand-in a test set (null gives
// the foundation's back). A stand-in must outlive every calibration object that opened a
// gamut through it.
void SetGamutLink(GamutLink* link);
GamutLink* GetGamutLink();
