#pragma once
// The remark settings of the "Print remarks" dialog: the remark text printed above or
// below an image, whether it prints, and its text height. The stored remark text carries
// the height as a prefix "#dd#" (millimetres, two digits) before the lines, which are
// separated by CR LF. Filled from the current object, or from the page's defaults when
// nothing is selected; stored back on OK into every selected object (or the defaults).

#include <string>
#include <string_view>

class LayoutView;

struct RemarkSettings {
  static constexpr int kHeightChoices = 9;  // 4, 6, .. 20 millimetres

  std::string text;      // without the height prefix, lines separated by CR LF
  bool remarksOn = false;
  int position = 1;      // 0 above the image, 1 below
  int heightChoice = 0;  // 0 is 4 mm .. 8 is 20 mm
};

// The stored form: "#%2.2d#" with the height 2 x choice + 4, then the text.
std::string RemarkWithPrefix(int heightChoice, std::string_view text);
// A stored remark split into height choice and text. Without a prefix the choice is 0 and
// the text is the whole remark; a height the list does not offer takes the nearest choice.
RemarkSettings SplitRemark(std::string_view stored);

// The remark's "$S" (all settings) code, replaced as it is typed: its first "$S" becomes
// the codes of the date, time, image name, calibration, printing mode and contrast, and of
// the transparent ink setting when the calibration has one. A text that would then pass
// 255 characters stays as typed.
inline constexpr std::size_t kMaxExpandedRemark = 255;
std::string ExpandAllSettingsCode(std::string_view text, bool calibrationHasTransparency);

inline constexpr std::string_view kCommaMessage =
    "It is not possible to use ',' character\nIt will be replaced with '.'";
// A printed remark may not hold ",": with remarks on, every "," becomes "." and true is
// returned (the caller shows kCommaMessage). A remark that does not print keeps its commas.
bool ReplaceCommas(RemarkSettings& settings);

RemarkSettings ReadRemarkSettings(const LayoutView& page);
// OK: the remark text with its prefix, the remark bit (on when ticked and the text is not
// empty) and the position go into every selected object, which is placed again; with
// nothing selected into the page's defaults.
void StoreRemarkSettings(LayoutView& page, const RemarkSettings& settings, int edition);
