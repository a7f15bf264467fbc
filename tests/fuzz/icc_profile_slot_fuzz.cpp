// ICC profiles through the profile slots: the input is a profile file opened as a gamut.
// A profile either opens in the first slot or is refused; an open one answers every call
// (its samples, conversions both ways in every rendering intent) with device values that
// are bytes, and closing it frees its slot.

#include <string>
#include <vector>

#include "foundation/gamut/gamut_handles.h"
#include "foundation/gamut/gamut_mapping.h"
#include "foundation/gamut/icc_profile_slots.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

bool isByte(int value) { return value >= 0 && value <= 255; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  gamut::resetGamutTablesForTesting();
  const std::string path = fuzz::writeFile("profile.icc", std::span(data, size));
  const int handle = OpenProfileGamut(path);
  if (handle == 0 || !gamut::IsProfileHandle(handle)) return 0;  // refused, or a gamut text file
  fuzz::expect(handle == kFirstProfileHandle, "a profile does not open in the first free slot");

  int gridPoints = -1;
  fuzz::expect(GetGamutInfo(handle, nullptr, nullptr, &gridPoints, nullptr, nullptr) == 1, "an open slot has no info");
  fuzz::expect(gridPoints >= 0 && gridPoints <= 255, "a grid has an impossible number of points");
  std::vector<GamutMeasurement> samples(static_cast<std::size_t>(gridPoints) * gridPoints * gridPoints);
  (void)GetGamutSamples(handle, samples);

  for (const int intent : {kEngineIntentAbsolute, kEngineIntentRelative, kEngineIntentPerceptual, kEngineIntentSaturation}) {
    (void)SetProfileIntent(handle, intent);
    int R = -1, G = -1, B = -1;
    GamutLabToDevice(handle, 50, 20, -30, R, G, B);
    fuzz::expect(isByte(R) && isByte(G) && isByte(B), "a Lab colour gives device values that are no bytes");
    float L = 0, a = 0, b = 0;
    GamutDeviceToLab(handle, 200, 100, 30, L, a, b);
  }
  fuzz::expect(CloseGamut(handle) == 1, "an open slot does not close");
  fuzz::expect(CloseGamut(handle) == 0, "a closed slot closes again");
  return 0;
}
