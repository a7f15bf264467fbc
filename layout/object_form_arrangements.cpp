#include "layout/object_form_arrangements.h"

namespace {

constexpr std::uint32_t Bits(FormGroup group) { return static_cast<std::uint32_t>(group); }

constexpr std::uint32_t kEverything = (Bits(FormGroup::kApply) << 1) - 1;

// Editions 1, 4 and 6 make the repeat area follow the size, so their forms do not offer
// it. The form under the page (editions 1 and 6) is four rows high across a narrow window:
// it keeps the object's geometry, lists and tone and the page's settings and leaves out the
// image's own values, the screening files, the clip mask and the print area. The form
// beside the page over the queue (edition 4) has no room for the image's own values.
constexpr FormArrangement kStandard{257, kEverything & ~Bits(FormGroup::kApply), false, 6};
constexpr FormArrangement kBelowPage{236,
                                     kEverything & ~(Bits(FormGroup::kImageInfo) | Bits(FormGroup::kRepeat) |
                                                     Bits(FormGroup::kScreening) | Bits(FormGroup::kMask) |
                                                     Bits(FormGroup::kPrintArea)),
                                     true, 6};
constexpr FormArrangement kRb{255, kEverything & ~Bits(FormGroup::kScreening), false, 4};
constexpr FormArrangement kPj{132, kEverything & ~Bits(FormGroup::kMask), false, 4};
constexpr FormArrangement kGn{
    278, kEverything & ~(Bits(FormGroup::kImageInfo) | Bits(FormGroup::kRepeat) | Bits(FormGroup::kScreening)), false,
    4};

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
