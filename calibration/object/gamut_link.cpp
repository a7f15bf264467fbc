/*
 * Routes the calibration's gamut calls either to the foundation's gamut engine or to a GamutLink
 * installed with SetGamutLink. FoundationGamutLink passes every call, with its arguments
 * unchanged, to the foundation's global function of the same name. GetGamutLink returns the
 * installed link when there is one, and otherwise one function-local FoundationGamutLink. The
 * installed pointer is held in an atomic, and the object it points to is not owned here.
 */
#include "calibration/object/gamut_link.h"

#include <atomic>

#include "foundation/gamut/gamut_grid.h"
#include "foundation/gamut/gamut_handles.h"
#include "foundation/gamut/gamut_mapping.h"

namespace {

// The foundation's gamut engine behind the calibration's view of it. Each open makes a
// handle of its own, so a calibration that closes the handles it opened never closes
// anyone else's.
class FoundationGamutLink final : public GamutLink {
 public:
  int OpenProfileGamut(const std::string& path) override { return ::OpenProfileGamut(path); }
  void SetGamutOption(int handle, unsigned char value) override { ::SetGamutOption(handle, value); }
  void CloseGamut(int handle) override { ::CloseGamut(handle); }

  int GamutLabToDevice(int handle, float L, float a, float b, int& R, int& G, int& B) noexcept override {
    return ::GamutLabToDevice(handle, L, a, b, R, G, B);
  }
  int GamutDeviceToLab(int handle, int R, int G, int B, float& L, float& a, float& b) noexcept override {
    return ::GamutDeviceToLab(handle, R, G, B, L, a, b);
  }
  int GamutLabToChannels(int handle, float L, float a, float b, std::span<std::uint8_t> levels) noexcept override {
    return ::GamutLabToChannels(handle, L, a, b, levels);
  }
  void GamutLabsToChannels(int handle, std::span<const std::array<float, 3>> labs, std::uint8_t* levels,
                           std::size_t stride, std::size_t perColour) noexcept override {
    ::GamutLabsToChannels(handle, labs, levels, stride, perColour);
  }
  int GamutChannelsToLab(int handle, std::span<const std::uint8_t> levels, float& L, float& a,
                         float& b) noexcept override {
    return ::GamutChannelsToLab(handle, levels, L, a, b);
  }
};

// The build fails if the foundation's channel limit ever differs from the eight levels that the
// calibration's channel spans carry.
static_assert(kMaxGamutChannels == 8, "the calibration's channel gamuts hold eight levels");

// Because the atomic is created on first use, it is ready for SetGamutLink or GetGamutLink however
// static initialisation is ordered.
std::atomic<GamutLink*>& replacement() {
  static std::atomic<GamutLink*> current{nullptr};
  return current;
}

}  // namespace

void SetGamutLink(GamutLink* gamutLink) { replacement().store(gamutLink); }

GamutLink* GetGamutLink() {
  // It is built on the first call and lives until the program ends, so the pointer returned for it
  // stays valid.
  static FoundationGamutLink foundationEngine;
  GamutLink* replaced = replacement().load();
  // Null means nothing is installed, so storing null brings the foundation engine back.
  return replaced != nullptr ? replaced : &foundationEngine;
}
