/*
 * Holds the range dialog's state without widgets: the atlas kind, start, end and step, the gamma,
 * and the texts the widgets show. Choosing a kind resets the range to the whole atlas with that
 * kind's step and title. Every change recomputes the page count text, and Validate puts the last
 * good range back when an entry is out of bounds. The kind passed in is committed only by OnOk.
 */
#include "caltools/atlas/atlas_range.h"

#include <algorithm>
#include <cmath>

#include "layout/colour_atlas_page.h"
#include "layout/layout_file_syntax.h"

namespace {

struct KindDefaults {
  const char* title;
  const char* step;
};

// By kind, in the order of "ISEQXL".
constexpr KindDefaults kKindDefaults[] = {
    {"Index Atlas page selection", "1"},    {"Standard Atlas page selection", "1"},
    {"Extended Atlas page selection", "10"}, {"Square Atlas page selection", "6"},
    {"Saturation Atlas page selection", "1"}, {"LCh Atlas page selection", "6"},
};

bool knownKind(int kind) { return kind >= ColorAtlasPage::kIndex && kind <= ColorAtlasPage::kLch; }

int leadingInt(std::string_view text) {
  // Clamped to plus or minus one million so the value fits in an int.
  return static_cast<int>(std::clamp<std::int64_t>(layout_file::leadingInteger(text), -1'000'000, 1'000'000));
}

}  // namespace

std::string AtlasPageCountText(int start, int end, int step) {
  int pages = 0;
  if (step > 0) {
    // A step of zero or below counts no pages instead of looping forever. Start 1, end 10, step 3
    // counts 1, 4, 7, 10: four pages.
    for (int p = start; p <= end; p += step) ++pages;
  }
  // Only two or more pages get "pages"; zero gives "Number of page: 0".
  return std::string("Number of page") + (pages >= 2 ? "s" : "") + ": " + std::to_string(pages);
}

int RoundedAtlasGamma100(int value) {
  // Rounds to the nearest multiple of 5, halves going up: 47 gives 45, 48 gives 50. Multiples of 5
  // stay, and 0 or negatives end at the lower limit 5.
  if (value % 5 != 0) value = (value + 2) / 5 * 5;
  return std::clamp(value, 5, 195);
}

ColorAtlasRangeDialog::ColorAtlasRangeDialog(caltools::DialogServices& services, int kind, float gamma)
    : services_(services) {
  range_.kind = kind;
  // Gamma to the nearest hundredth: 1.15 gives 115.
  range_.gamma100 = static_cast<int>(std::trunc(gamma * 100.0f + 0.5f));
  gammaText_ = std::to_string(range_.gamma100);
  // An unknown kind shows the standard atlas, while range_.kind keeps the kind given.
  OnAtlasType(knownKind(kind) ? kind : ColorAtlasPage::kStandard);
}

void ColorAtlasRangeDialog::OnAtlasType(int kind) {
  if (!knownKind(kind)) return;
  typeSelection_ = kind;
  stepEnabled_ = kind != ColorAtlasPage::kIndex && kind != ColorAtlasPage::kSaturation;
  gammaEnabled_ = kind == ColorAtlasPage::kStandard || kind == ColorAtlasPage::kExtended ||
                  kind == ColorAtlasPage::kSquare;
  range_.start = 1;
  range_.end = ColorAtlasPage::PageCount(static_cast<ColorAtlasPage::Kind>(kind));
  // kKindDefaults is indexed directly by the kind value.
  title_ = kKindDefaults[kind].title;
  OnStep(kKindDefaults[kind].step);
}

void ColorAtlasRangeDialog::OnStep(std::string_view text) {
  stepText_ = std::string(text);
  range_.step = leadingInt(text);
  updatePageCount();
}

void ColorAtlasRangeDialog::OnRangeEdited(int start, int end) {
  range_.start = start;
  range_.end = end;
  updatePageCount();
}

bool ColorAtlasRangeDialog::OnGamma(std::string_view gammaText) { return Validate(range_.start, range_.end, gammaText); }

bool ColorAtlasRangeDialog::Validate(int start, int end, std::string_view gammaText) {
  const AtlasRange previous = range_;
  range_.start = start;
  range_.end = end;
  // The gamma is taken even when the range is refused.
  range_.gamma100 = RoundedAtlasGamma100(leadingInt(gammaText));
  gammaText_ = std::to_string(range_.gamma100);
  const int pages = ColorAtlasPage::PageCount(static_cast<ColorAtlasPage::Kind>(typeSelection_));
  const bool valid = 1 <= start && start <= end && end <= pages;
  if (!valid) {
    range_.start = previous.start;
    range_.end = previous.end;
    services_.ShowMessage("Range not allowed!", "", caltools::MessageIcon::kError, caltools::MessageButtons::kOk);
  }
  updatePageCount();
  return valid;
}

bool ColorAtlasRangeDialog::OnOk(int start, int end, std::string_view gammaText) {
  if (!Validate(start, end, gammaText)) return false;
  // The chosen kind becomes the range's kind only when OK succeeds.
  range_.kind = typeSelection_;
  return true;
}

void ColorAtlasRangeDialog::updatePageCount() { pageCountText_ = AtlasPageCountText(range_.start, range_.end, range_.step); }
