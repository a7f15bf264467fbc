/*
 * Drives the colour atlas dialog: the browsing page, the control texts, and the placing of atlas
 * pages as layout objects. Each browsing change goes to page_, then applyPageToControls copies its
 * code, info text and scroll values and redraw follows. Inserting checks the layout's capacity and
 * the code prefix, sizes an object from values, gives it an atlas window, then adds and selects
 * it. ShowNearest jumps to the chip nearest a colour and starts the blink timer, whose ticks
 * OnTimer turns into blink steps.
 */
#include "caltools/atlas/colour_atlas.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "caltools/atlas/nearest_chip.h"
#include "layout/layout_file_syntax.h"
#include "layout/layout_view.h"
#include "platform/byte_order.h"

namespace {

// The first page code of each kind, indexed directly by the kind value.
constexpr const char* kFirstPages[] = {"I1", "S1", "E1", "Q1", "X1", "L1"};
// A code prefix holding any of these characters is refused.
constexpr std::string_view kRefusedPrefixCharacters = ",./\\";

bool knownKind(int kind) { return kind >= ColorAtlasPage::kIndex && kind <= ColorAtlasPage::kLch; }

// The layout object kind that shows a page of the atlas kind.
ObjectKind windowKind(ColorAtlasPage::Kind kind) {
  switch (kind) {
    case ColorAtlasPage::kSquare:
    case ColorAtlasPage::kLch: return ObjectKind::kSquarePage;
    case ColorAtlasPage::kSaturation: return ObjectKind::kSaturationPage;
    default: return ObjectKind::kAtlasPage;
  }
}

int leadingInt(std::string_view text) {
  return static_cast<int>(std::clamp<std::int64_t>(layout_file::leadingInteger(text), -1'000'000, 1'000'000));
}

}  // namespace

ColorAtlas::ColorAtlas(LayoutView& view, caltools::DialogServices& services, bool iccAvailable)
    : view_(view), services_(services), renderingEnabled_(iccAvailable) {
  // The widest chip that lets 16 chips fit the page width: a width of 210 gives 210 / 16 - 1 = 12.
  largestChipWidth_ = static_cast<int>(std::trunc(view_.PageWidth)) / 16 - 1;
  page_.SetChipsPerSide(16);
  page_.SetPage("S1");
  page_.SetGamma(1.0f);
  OnRendering(kPaint);
  applyPageToControls();
}

void ColorAtlas::applyPageToControls() {
  pageCodeText_ = page_.GetPageCode();
  infoText_ = page_.GetInfoText();
  scrollMaximum_ = ColorAtlasPage::PageCount(page_.kind());
  scrollPosition_ = page_.pageNumber();
}

void ColorAtlas::OnAtlasType(int kind) {
  if (!knownKind(kind)) return;
  setType(kind);
  // Saturation pages use 11 chips per side; all other kinds use 16.
  page_.SetChipsPerSide(kind == ColorAtlasPage::kSaturation ? 11 : 16);
  page_.SetPage(kFirstPages[kind]);
  applyPageToControls();
  redraw();
}

void ColorAtlas::setType(int kind) {
  atlasType_ = kind;
  gammaEnabled_ = kind == ColorAtlasPage::kStandard || kind == ColorAtlasPage::kExtended ||
                  kind == ColorAtlasPage::kSquare;
}

void ColorAtlas::OnEnterPageCode(std::string_view code) {
  // The typed code is cut to the longest allowed length before the page takes it.
  page_.SetPage(code.substr(0, kMaxPageCodeLength));
  // The type list follows a typed code of another kind, so that placed pages get its window.
  setType(page_.kind());
  applyPageToControls();
  redraw();
  // Applies the current gamma to the new page.
  OnGamma(gammaText_);
}

void ColorAtlas::OnGamma(std::string_view text) {
  const int typed = leadingInt(text);
  const int value = RoundedAtlasGamma100(typed);
  gammaText_ = std::to_string(value);
  page_.SetGamma(static_cast<float>(value) / 100.0f);
  applyPageToControls();
  redraw();
}

void ColorAtlas::OnRendering(int rendering) {
  // ICC rendering is taken only when it was available at construction.
  rendering_ = rendering == kIcc && renderingEnabled_ ? kIcc : kPaint;
  codeFormatItems_ = {"RGB", "HSV - HSB", "Corvane", "PhotoShop", "Corvane (page)"};
  secondCodeItems_ = {"None", "RGB", "HSV - HSB", "Corvane", "PhotoShop", "Corvane (page)"};
  if (rendering_ == kIcc) {
    codeFormatItems_.push_back("Paint from ICC");
    secondCodeItems_.push_back("Paint from ICC");
  }
  // An index beyond the shorter lists leaves them without a selection.
  if (values.codeFormat >= static_cast<int>(codeFormatItems_.size())) values.codeFormat = -1;
  if (values.secondCode >= static_cast<int>(secondCodeItems_.size())) values.secondCode = -1;
}

void ColorAtlas::OnChipWidth(int millimetres) {
  // The chip width is limited so 16 chips fit; the page width is 16 chips plus 15, at least 160: a
  // chip width of 12 gives 207.
  values.chipWidth = std::min(millimetres, largestChipWidth_);
  values.pageWidth = std::max(160, values.chipWidth * 16 + 15);
}

void ColorAtlas::OnChipHeight(int millimetres) {
  values.chipHeight = millimetres;
  // 16 chips plus 21, at least 160: a chip height of 10 gives 181.
  values.pageHeight = std::max(160, values.chipHeight * 16 + 21);
}

void ColorAtlas::OnPageWidth(int millimetres) {
  values.pageWidth = std::min(millimetres, static_cast<int>(std::trunc(view_.PageWidth)));
  // The inverse of OnChipWidth, at least 10: a page width of 207 gives (207 + 1) / 16 - 1 = 12.
  values.chipWidth = std::max(10, (values.pageWidth + 1) / 16 - 1);
}

void ColorAtlas::OnPageHeight(int millimetres) {
  values.pageHeight = millimetres;
  // The inverse of OnChipHeight, at least 10: a page height of 181 gives (181 - 5) / 16 - 1 = 10.
  values.chipHeight = std::max(10, (values.pageHeight - 5) / 16 - 1);
}

void ColorAtlas::PageChanged() { applyPageToControls(); }

bool ColorAtlas::OnInsertPage() {
  char gamma[16];
  // Appends the gamma in hundredths with three digits: 1.15 gives "/115", 0.5 gives "/050".
  std::snprintf(gamma, sizeof gamma, "/%03d", static_cast<int>(std::trunc(page_.gamma() * 100.0f + 0.5f)));
  return InsertPage(page_.GetPageCode() + gamma);
}

int ColorAtlas::OnInsertPages(const RangeRunner& runRange) {
  const std::optional<AtlasRange> range = runRange(atlasType_, page_.gamma());
  // A cancelled dialog, a step of zero or below, or an unknown kind places nothing.
  if (!range || range->step <= 0 || !knownKind(range->kind)) return 0;
  int placed = 0;
  for (int p = range->start; p <= range->end; p += range->step) {
    char code[32];
    // Each code is the kind's letter, the page number and the gamma, as "<letter>3/100" for page 3
    // at gamma 100.
    std::snprintf(code, sizeof code, "%c%d/%03d", ColorAtlasPage::KindLetter(static_cast<ColorAtlasPage::Kind>(range->kind)),
                  p, range->gamma100);
    // Stops at the first page that cannot be placed; the return value counts the pages placed
    // before it.
    if (!InsertPage(code)) break;
    ++placed;
  }
  return placed;
}

bool ColorAtlas::InsertPage(std::string_view code) {
  // A full layout is refused before anything is built.
  if (view_.ObjectCount() >= LayoutView::kMaxObjects) {
    services_.ShowMessage(kLayoutFull, "", caltools::MessageIcon::kExclamation, caltools::MessageButtons::kOk);
    return false;
  }
  if (values.codePrefix.find_first_of(kRefusedPrefixCharacters) != std::string::npos) {
    services_.ShowMessage(kPrefixCharactersRefused, "", caltools::MessageIcon::kExclamation,
                          caltools::MessageButtons::kOk);
    return false;
  }
  auto object = std::make_unique<LayoutObject>();
  double x = 0, y = 0;
  // Fills x and y with a free spot large enough for the page size.
  view_.FindFreePlace(values.pageWidth, values.pageHeight, x, y);
  object->x = x;
  object->y = y;
  object->width = values.pageWidth;
  object->height = values.pageHeight;
  object->labelSize = values.fontIndex + 2;
  // Placed pages take the chips and window of the dialog's kind, whatever the code's.
  if (!object->CreateAtlasWindow(code, page_.chipsPerSide(), windowKind(static_cast<ColorAtlasPage::Kind>(atlasType_)),
                                 view_)) {
    return false;
  }
  ColorAtlasPage& placed = *object->atlasPage;
  placed.codeFormat = values.codeFormat;
  placed.secondCodeFormat = values.secondCode;
  placed.codePrefix = std::string(platform::cutAtCharBoundary(values.codePrefix, ColorAtlasPage::kMaxPrefixLength));
  object->rendering = rendering_ == kPaint ? 0 : 2;
  platform::Result<LayoutObject*> added = view_.AddObject(std::move(object));
  // When adding fails, nothing is selected and the object is not placed.
  if (!added) return false;
  view_.SelectObject(*added, true);
  return true;
}

void ColorAtlas::ShowNearest(int red, int green, int blue, int atlas) {
  // Atlas 2 selects the extended atlas and any other value the standard one; either way the page
  // resets to that kind's first page.
  OnAtlasType(atlas == 2 ? ColorAtlasPage::kExtended : ColorAtlasPage::kStandard);
  const NearestChip nearest = FindNearestChip(page_.kind(), page_.chipsPerSide(), page_.gamma(), red, green, blue);
  // Page 0 means no chip was found; the page stays at the kind's first page and no timer starts.
  if (nearest.page == 0) return;
  page_.SetPageNumber(nearest.page);
  page_.Generate(false);
  page_.SetTarget(nearest.page, nearest.chip);
  applyPageToControls();
  redraw();
  services_.StartTimer(kBlinkTimer, kBlinkIntervalMs);
}

std::optional<AtlasBlink> ColorAtlas::OnTimer(int id) {
  // Ticks of other timers give no blink step.
  if (id != kBlinkTimer) return std::nullopt;
  return page_.BlinkTick();
}
