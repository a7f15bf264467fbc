// The evaluation page of version 700: for every channel after the first and its partner
// (the next channel; channel 1 for the last), seven blocks, one per level
// of channel 0, each a 7 x 7 grid with the channel across and its partner down. Each
// patch is framed by an unprinted ring so neighbouring patches can be told apart.

#include <algorithm>
#include <array>
#include <ctime>

#include "calibration/object/klt_v600.h"
#include "calibration/pages/page_lines.h"
#include "foundation/dates/dates.h"

namespace {

using calibration_pages::WriteChannels;
using calibration_pages::WriteText;
using page_script::Alignment;
using page_script::fixedStyle;
using page_script::Number;
using page_script::wholeNumber;

constexpr std::array<int, 12> kLevels = {255, 243, 230, 218, 204, 192, 179, 166, 153, 141, 128, 115};
constexpr int kLevelsShown = 7;
constexpr int kMaxLevelOffset = static_cast<int>(kLevels.size()) - kLevelsShown;
// The channel-0 bar under each block heading lists this many values whatever the
// calibration's channels, as the page always has.
constexpr std::size_t kBarValues = 12;

Number whole(int value) { return wholeNumber(value); }

std::string percentText(int level) { return std::to_string(level * 100 / 255) + "%"; }

}  // namespace

int KLT_CLASS_V700::MakeEvaluationPage(std::ostream& out, int levelOffset, int pageWidth) {
  if (channelCount < 3) return 1;
  const auto shown = static_cast<std::size_t>(std::min(channelCount, kMaxCalibrationChannels));
  const int offset = std::clamp(levelOffset, 0, kMaxLevelOffset);
  auto level = [&](int index) { return kLevels[static_cast<std::size_t>(index + offset)]; };

  // Patches of 10 units a side, 5 across when seven blocks do not fit the page.
  int w = 10;
  const int h = 10;
  int textSize = 3;
  if (((w + 2) * kLevelsShown + 5) * kLevelsShown + 21 > pageWidth) {
    w = 5;
    textSize = 2;
  }
  const int blockWidth = (w + 2) * kLevelsShown - 2;

  const ConstDevmodeView head{std::span<const std::uint8_t>(settingsHead)};
  WriteText(out, whole(0), whole(0), whole(300), whole(6), Alignment::kLeft,
            "Evaluation test - Calibration " + name + " (v" + std::to_string(version) + " s" +
                std::to_string(parms.state) + ") - " + FormatDateTime(std::time(nullptr)));
  WriteText(out, whole(0), whole(8), whole(300), whole(6), Alignment::kLeft,
            "Resolution: " + std::to_string(head.horizontalResolution()) + "x" +
                std::to_string(head.verticalResolution()) + " - Used dot: " + std::to_string(head.dotSetting()));

  std::vector<std::uint8_t> values(shown);
  auto only = [&](std::size_t channel, int value) {
    std::fill(values.begin(), values.end(), 0);
    values[channel] = static_cast<std::uint8_t>(value);
    return std::span<const std::uint8_t>(values);
  };
  for (std::size_t c = 0; c < shown; ++c)
    WriteChannels(out, whole(5 + 34 * static_cast<int>(c)), whole(22), whole(30), whole(20), only(c, 255));

  std::array<std::uint8_t, kBarValues> bar{255};
  for (int t = 0; t < kLevelsShown; ++t) {
    const int x = 21 + t * (blockWidth + 7);
    WriteText(out, whole(x), whole(45), whole(blockWidth), whole(4), Alignment::kCenter, percentText(level(t)));
    WriteChannels(out, whole(x), whole(50), whole(blockWidth), whole(1), bar);
  }
  int x = 21;
  for (int k = 0; k < kLevelsShown * kLevelsShown; ++k) {
    if (k > 0 && k % kLevelsShown == 0) x += 5;
    WriteText(out, whole(x), whole(54), whole(w), whole(textSize), Alignment::kCenter,
              percentText(level(k % kLevelsShown)));
    x += w + 2;
  }

  const std::vector<std::uint8_t> blank(shown, 0);
  int y = 59;
  for (std::size_t i = 1; i < shown; ++i) {
    const std::size_t partner = i + 1 < shown ? i + 1 : 1;
    x = 5;
    const int top = y;
    for (int m = 0; m < kLevelsShown; ++m, y += h + 2) {
      WriteText(out, whole(x), whole(y + 2), whole(10), whole(3), Alignment::kCenter, percentText(level(m)));
      WriteChannels(out, whole(x + 13), whole(y), whole(2), whole(h), only(partner, level(m)));
    }
    y = top;
    x += 16;
    for (int t = 0; t < kLevelsShown; ++t) {
      const int left = x;
      for (int m = 0; m < kLevelsShown; ++m, y += h + 2) {
        for (int k = 0; k < kLevelsShown; ++k, x += w + 2) {
          std::fill(values.begin(), values.end(), 0);
          values[0] = static_cast<std::uint8_t>(level(t));
          values[i] = static_cast<std::uint8_t>(level(k));
          values[partner] = static_cast<std::uint8_t>(level(m));
          WriteChannels(out, whole(x), whole(y), whole(w), whole(h), values);
          const auto ring = fixedStyle(1, 5);
          WriteChannels(out, {x + 1.5, ring}, {y + 1.5, ring}, {w - 3.0, ring}, {h - 3.0, ring}, blank);
          WriteChannels(out, whole(x + 2), whole(y + 2), whole(w - 4), whole(h - 4), values);
        }
        x = left;
      }
      x = left + kLevelsShown * (w + 2) + 5;
      y = top;
    }
    y += kLevelsShown * (h + 2) + 10;
  }
  return 0;
}
