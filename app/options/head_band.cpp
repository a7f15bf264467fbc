#include "app/options/head_band.h"

#include <cmath>

#include "app/options/field_checks.h"
#include "layout/layout_object.h"
#include "layout/layout_view.h"

namespace {

using object_options::kPageBands;

// The room a side band takes: its size and margin, whole millimetres; none without a size.
double SideAllowance(float size, float margin) { return size != 0 ? std::trunc(double(size) + margin) : 0; }

}  // namespace

HeadBandLogic::HeadBandLogic(LayoutView& page) : page_(page), openingPageWidth_(page.PageWidth) {
  settings_.bandsOn = (page.Options & kPageBands) != 0;
  settings_.sizeTop = page.BandSizeTop;
  settings_.sizeLeft = page.BandSizeLeft;
  settings_.sizeRight = page.BandSizeRight;
  settings_.marginTop = page.BandSpaceTop;
  settings_.marginLeft = page.BandSpaceLeft;
  settings_.marginRight = page.BandSpaceRight;
  settings_.ruler = page.Ruler != 0;
  settings_.density = page.BandLevel;
}

void HeadBandLogic::SetBandsOn(const HeadBandSettings& typed) {
  settings_ = typed;
  const double sides = double(typed.sizeLeft) + typed.marginLeft + typed.sizeRight + typed.marginRight;
  page_.PageWidth += typed.bandsOn ? -sides : sides;
}

std::optional<std::string> HeadBandLogic::Check(const HeadBandSettings& typed) {
  if (!InRange(typed.density, HeadBandSettings::kLowestDensity, HeadBandSettings::kHighestDensity))
    return IntegerRangeMessage(HeadBandSettings::kLowestDensity, HeadBandSettings::kHighestDensity);
  return std::nullopt;
}

void HeadBandLogic::Ok(const HeadBandSettings& typed, int edition) {
  settings_ = typed;
  page_.Options = typed.bandsOn ? page_.Options | kPageBands : page_.Options & ~kPageBands;
  page_.BandSizeTop = typed.sizeTop;
  page_.BandSizeLeft = typed.sizeLeft;
  page_.BandSizeRight = typed.sizeRight;
  page_.BandSpaceTop = typed.marginTop;
  page_.BandSpaceLeft = typed.marginLeft;
  page_.BandSpaceRight = typed.marginRight;
  page_.Ruler = typed.ruler ? 1 : 0;
  page_.BandLevel = static_cast<std::uint8_t>(typed.density);

  const double sides = SideAllowance(page_.BandSizeLeft, page_.BandSpaceLeft) +
                       SideAllowance(page_.BandSizeRight, page_.BandSpaceRight);
  for (int index = 0; index < page_.ObjectCount(); ++index) {
    LayoutObject& object = *page_.Object(index);
    // A repeat reaching into the side bands ends where they begin. An object without a
    // repeat, or one that starts beyond that point, keeps what it has: a repeat of zero or
    // less width would not print at all.
    const double room = page_.PageWidth - object.x - sides;
    if (object.repeatWidth > 0 && object.repeatWidth > room && room > 0) object.repeatWidth = room;
    object.SetPlacement(nullptr, page_, edition);
  }
}

void HeadBandLogic::Cancel() { page_.PageWidth = openingPageWidth_; }
