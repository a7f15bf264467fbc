#include "layout/object_form_arrangements.h"

namespace {

constexpr std::uint32_t Bits(FormGroup group) { return static_cast<std::uint32_t>(group); }

constexpr std::uint32_t kEverything = (Bits(FormGroup::kApply) << 1) - 1;

// Editions 1, 4 and 6 make the repeat area follow the size, so their forms do not offer
// it; the form under the page (editions 1 and 6) has no room for the image's own values.
constexpr FormArrangement kStandard{257, kEverything & ~Bits(FormGroup::kApply), false, 6};
constexpr FormArrangement kBelowPage{
    236, kEverything & ~(Bits(FormGroup::kImageInfo) | Bits(FormGroup::kRepeat) | Bits(FormGroup::kScreening)), true,
    6};
constexpr FormArrangement kRb{255, kEverything & ~Bits(FormGroup::kScreening), false, 4};
constexpr FormArrangement kPj{132, kEverything & ~Bits(FormGroup::kMask), false, 4};
constexpr FormArrangement kGn{278, kEverything & ~(Bits(FormGroup::kRepeat) | Bits(FormGroup::kScreening)), false, 4};

}  // namespace

const FormArrangement& FormArrangementOf(int edition) {
  switch (edition) {
    case 1:
    case 6:
      return kBelowPage;
    case 2:
      return kRb;
    case 3:
      return kPj;
    case 4:
      return kGn;
    default:
      return kStandard;
  }
}
