#pragma once
// The built-in colour atlas dialog without its widgets: the atlas type, page code, gamma
// and rendering that choose the browsed page; the code formats, prefix, font and chip and
// page sizes the placed pages take; placing one page or a range of pages on the layout;
// and showing the chip nearest to a searched colour, which then blinks.
//
// The browsed page (page()) is drawn by the widget; the logic asks for that through the
// redraw hook and keeps the page code, information text and scroll bar that follow it.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "caltools/atlas/atlas_range.h"
#include "caltools/dialogs/dialog_services.h"
#include "caltools/layout_full.h"
#include "layout/colour_atlas_page.h"

class LayoutView;

inline constexpr std::string_view kPrefixCharactersRefused =
    "These characthers are not allowed in the prefix:\n , . / \\";

class ColorAtlas {
 public:
  static constexpr int kBlinkTimer = 83;
  static constexpr int kBlinkIntervalMs = 500;
  static constexpr std::size_t kMaxPageCodeLength = 40;

  // What the placed pages take, as the dialog's edits and lists show it.
  struct Values {
    int codeFormat = 0;    // "Code format" list index
    int fontIndex = 1;     // "2", "3", "4", "5"
    int secondCode = 0;    // second code list index
    int chipWidth = 17;    // millimetres
    int pageWidth = 297;
    int chipHeight = 11;
    int pageHeight = 210;
    std::string codePrefix;
  };

  enum Rendering { kPaint = 0, kIcc = 1 };

  // The view and the services outlive the dialog. `iccAvailable`: the current
  // calibration has its colour profile loaded, so chips may be rendered through it.
  ColorAtlas(LayoutView& view, caltools::DialogServices& services, bool iccAvailable);

  ColorAtlasPage& page() { return page_; }
  // Called whenever the browsed page must be drawn again.
  std::function<void()> redraw = [] {};

  Values values;
  int atlasType() const { return atlasType_; }
  const std::string& gammaText() const { return gammaText_; }
  bool gammaEnabled() const { return gammaEnabled_; }
  int rendering() const { return rendering_; }
  bool renderingEnabled() const { return renderingEnabled_; }
  const std::vector<std::string>& codeFormatItems() const { return codeFormatItems_; }
  const std::vector<std::string>& secondCodeItems() const { return secondCodeItems_; }
  // The page code edit and the information text, as the last change of page left them.
  const std::string& pageCodeText() const { return pageCodeText_; }
  const std::string& infoText() const { return infoText_; }
  int scrollMaximum() const { return scrollMaximum_; }  // the range starts at 1
  int scrollPosition() const { return scrollPosition_; }
  int largestChipWidth() const { return largestChipWidth_; }

  // The atlas type list (0 Index .. 4 Saturation, 5 LCh from typed codes): its first page.
  void OnAtlasType(int kind);
  // Enter in the page code edit: that page, then the gamma box's gamma over the code's.
  void OnEnterPageCode(std::string_view code);
  // The gamma box changed or lost the focus: a multiple of 5 within 5..195 (hundredths).
  void OnGamma(std::string_view text);
  void OnRendering(int rendering);
  // The size edits, each keeping the chip and page sizes in step.
  void OnChipWidth(int millimetres);
  void OnChipHeight(int millimetres);
  void OnPageWidth(int millimetres);
  void OnPageHeight(int millimetres);
  // The browser's own window changed its page (click, scroll, chip menu): the texts and
  // the scroll position follow it.
  void PageChanged();

  // "Insert page": the browsed page with the dialog's gamma ("S12/100").
  bool OnInsertPage();
  // "Insert pages...": the range dialog runs (null: cancelled) and each chosen page is placed.
  using RangeRunner = std::function<std::optional<AtlasRange>(int kind, float gamma)>;
  int OnInsertPages(const RangeRunner& runRange);
  // Places one page of the code on the layout at the first free place and selects it.
  // Refused with a message when the prefix holds a refused character or the layout is full.
  bool InsertPage(std::string_view code);

  // Shows the chip nearest to the colour in the Standard (1) or Extended (2) atlas and
  // starts its blinking.
  void ShowNearest(int red, int green, int blue, int atlas);
  // A timer of the dialog's services fired: the blink step to paint, if any.
  std::optional<AtlasBlink> OnTimer(int id);

 private:
  void applyPageToControls();
  // The type list's kind and the gamma box that goes with it.
  void setType(int kind);

  LayoutView& view_;
  caltools::DialogServices& services_;
  ColorAtlasPage page_;
  int atlasType_ = ColorAtlasPage::kStandard;
  std::string gammaText_ = "100";
  bool gammaEnabled_ = true;
  int rendering_ = kPaint;
  bool renderingEnabled_ = false;
  std::vector<std::string> codeFormatItems_;
  std::vector<std::string> secondCodeItems_;
  std::string pageCodeText_;
  std::string infoText_;
  int scrollMaximum_ = 72;
  int scrollPosition_ = 1;
  int largestChipWidth_ = 0;
};
