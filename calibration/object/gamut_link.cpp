#include "calibration/object/gamut_link.h"

#include <atomic>

namespace {

std::atomic<GamutLink*>& link() {
  static std::atomic<GamutLink*> current{nullptr};
  return current;
}

}  // namespace

void SetGamutLink(GamutLink* gamutLink) { link().store(gamutLink); }

GamutLink* GetGamutLink() { return link().load(); }
