#pragma once
// The atlas range dialog without its widgets: which pages of which atlas kind "Insert
// pages..." places (start, end, every step-th page) and at which gamma.

#include <string>
#include <string_view>

#include "caltools/dialogs/dialog_services.h"

struct AtlasRange {
  int kind = 1;
  int start = 1, end = 1, step = 1;
  int gamma100 = 100;
  bool operator==(const AtlasRange&) const = default;
};

// The steps the "Print every:" list offers.
inline constexpr int kAtlasRangeSteps[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 16, 30};

class ColorAtlasRangeDialog {
 public:
  // `kind` and `gamma` of the atlas dialog; the services outlive the dialog.
  ColorAtlasRangeDialog(caltools::DialogServices& services, int kind, float gamma);

  // The atlas type list: the whole atlas with the kind's usual step and title.
  void OnAtlasType(int kind);
  // The "Print every:" text changed.
  void OnStep(std::string_view text);
  // The start or end edit lost the focus: only the page count follows.
  void OnRangeEdited(int start, int end);
  // The gamma box changed: the range is checked and the gamma taken (see Validate).
  bool OnGamma(std::string_view gammaText);
  // Takes the edits: a range within the kind's pages is kept, anything else restores the
  // last good range and shows "Range not allowed!". The gamma becomes a multiple of 5
  // within 5..195. True when the range is good.
  bool Validate(int start, int end, std::string_view gammaText);
  // "OK": true when the dialog may close with the range taken.
  bool OnOk(int start, int end, std::string_view gammaText);

  const AtlasRange& range() const { return range_; }
  int typeSelection() const { return typeSelection_; }
  const std::string& title() const { return title_; }
  const std::string& stepText() const { return stepText_; }
  const std::string& gammaText() const { return gammaText_; }
  const std::string& pageCountText() const { return pageCountText_; }
  bool stepEnabled() const { return stepEnabled_; }
  bool gammaEnabled() const { return gammaEnabled_; }

 private:
  void updatePageCount();

  caltools::DialogServices& services_;
  AtlasRange range_;
  int typeSelection_ = 1;
  std::string title_;
  std::string stepText_ = "1";
  std::string gammaText_;
  std::string pageCountText_;
  bool stepEnabled_ = true;
  bool gammaEnabled_ = true;
};

// "Number of pages: %d" ("page" for one) of start, start + step, ... <= end.
std::string AtlasPageCountText(int start, int end, int step);
// A gamma in hundredths as the atlas takes it: a multiple of 5 ((v + 2) div 5 x 5), 5..195.
int RoundedAtlasGamma100(int value);
