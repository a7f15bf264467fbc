/*
 * Chooses which colour channels are mixed over full black and writes the two extra-black pages as
 * PageScript lines. ChooseExtraBlackSets finds, for each colour channel, the channels nearest the
 * hues 120 and 240 degrees on, and then, if room is left, the channel nearest 180 degrees on.
 * addSet sorts each set, drops repeats and stops at kMaxExtraBlackSets. WriteExtraBlackSamplesPage
 * draws one labelled spot patch for each level combination of each set, wrapping rows to the page
 * width. WriteExtraBlackTestPage writes a titled wedge of RGB greys.
 */
#include "app/test_pages/extra_black_pages.h"

#include <algorithm>
#include <cstdlib>
#include <optional>

#include "calibration/pages/page_lines.h"
#include "layout/page_script.h"
#include "platform/byte_order.h"

namespace test_pages {

namespace {

using page_script::Alignment;
using page_script::ColourItem;
using page_script::ColourType;
using page_script::fixedNumber;
using page_script::wholeNumber;

// A target hue is matched by a channel within this many degrees of it.
constexpr int kHueTolerance = 31;
// Six levels 51 apart give 0, 51, 102, 153, 204 and 255, so the top step reaches 255 exactly.
constexpr int kLevelSteps = 6;
constexpr int kLevelStep = 51;
// Patches are 50 mm wide on a 52 mm pitch, leaving a 2 mm gap. A row is 25 mm, enough for the 15
// mm patch and its label written 18 mm down.
constexpr int kSampleWidth = 50;
constexpr int kSamplePitch = 52;
constexpr int kRowPitch = 25;

// Around the circle: 350 and 10 degrees are 20 apart.
int hueDistance(int a, int b) {
  // The raw difference is taken around the circle. For example, 200 and 30 give plain 170, and the
  // minimum of 170 and 190 is 170.
  const int plain = std::abs(a - b) % 360;
  return std::min(plain, 360 - plain);
}

// Channel 0 is excluded even when it has a hue, so it never joins a set and stays the black
// underneath.
bool isColour(std::span<const int> hues, std::size_t channel) { return channel >= 1 && hues[channel] != kNoHue; }

// The colour channel nearest the target hue within the tolerance; the first one wins a tie.
std::optional<int> nearestChannel(std::span<const int> hues, int target) {
  std::optional<int> best;
  // The comparison below is strict, so a channel must be closer than 31 degrees; one exactly 31
  // away never matches. An equal distance does not replace the earlier channel.
  int bestDistance = kHueTolerance;
  for (std::size_t j = 1; j < hues.size(); ++j) {
    if (!isColour(hues, j)) continue;
    const int distance = hueDistance(hues[j], target);
    if (distance < bestDistance) {
      bestDistance = distance;
      best = static_cast<int>(j);
    }
  }
  return best;
}

void addSet(std::vector<ChannelSet>& sets, ChannelSet set) {
  // Sorting lets the same triad, found again from each of its members, compare equal, so it is
  // stored once. After kMaxExtraBlackSets sets are stored, further sets are dropped.
  std::sort(set.begin(), set.end());
  if (sets.size() < static_cast<std::size_t>(kMaxExtraBlackSets) && std::find(sets.begin(), sets.end(), set) == sets.end())
    sets.push_back(std::move(set));
}

// printf's "%3.3s": at most three bytes (cut at a character boundary here), right-aligned.
std::string threeLetters(const std::string& name) {
  // Names shorter than three are padded on the left, so "Cy" becomes " Cy" and an empty name
  // becomes three spaces.
  std::string letters(platform::cutAtCharBoundary(name, 3));
  if (letters.size() < 3) letters.insert(0, 3 - letters.size(), ' ');
  return letters;
}

void writeText(std::ostream& out, page_script::Number x, page_script::Number y, int width, int size,
               std::string text) {
  calibration_pages::WriteText(out, x, y, wholeNumber(width), wholeNumber(size), Alignment::kLeft, std::move(text));
}

}  // namespace

std::vector<ChannelSet> ChooseExtraBlackSets(std::span<const int> hues) {
  std::vector<ChannelSet> sets;
  for (std::size_t i = 1; i < hues.size(); ++i) {
    if (!isColour(hues, i)) continue;
    // For example, hue 200 gives the targets 320 and (320 + 120) % 360 = 80. No channel can be
    // within 30 degrees of both targets, so the three members are distinct.
    const int first = (hues[i] + 120) % 360;
    const int second = (first + 120) % 360;
    const std::optional<int> a = nearestChannel(hues, first);
    const std::optional<int> b = nearestChannel(hues, second);
    // A triad is kept only when both targets have a matching channel.
    if (a && b) addSet(sets, {static_cast<int>(i), *a, *b});
  }
  // Pairs are sought only while there is room. For example, hue 30 looks for a channel near 210.
  if (sets.size() < static_cast<std::size_t>(kMaxExtraBlackSets)) {
    for (std::size_t i = 1; i < hues.size(); ++i) {
      if (!isColour(hues, i)) continue;
      if (const std::optional<int> opposite = nearestChannel(hues, (hues[i] + 180) % 360))
        addSet(sets, {static_cast<int>(i), *opposite});
    }
  }
  return sets;
}

void WriteExtraBlackSamplesPage(std::ostream& out, const ExtraBlackSamplesPage& page,
                                const std::vector<ChannelSet>& sets) {
  writeText(out, wholeNumber(0), wholeNumber(0), 300, 6, "ExtraBlack samples of " + page.calibrationName);
  // For example, a 300 mm page fits 300 / 52 = 5 samples per row. A width of 0 still gives one per
  // row.
  const int perRow = std::max(1, static_cast<int>(page.pageWidth / kSamplePitch));
  // Each sample lists at least as many values as there are names, and never fewer than one. This
  // covers every member index when the sets come from hues of the same count.
  const std::size_t valueCount =
      std::max<std::size_t>(page.channelNames.size(), static_cast<std::size_t>(std::max(page.channelTotal, 1)));
  // A channel with no name yields an empty string, which threeLetters turns into three spaces.
  const auto nameOf = [&page](int channel) {
    return static_cast<std::size_t>(channel) < page.channelNames.size() ? page.channelNames[channel] : std::string();
  };
  int x = 0;
  int y = 7;
  for (const ChannelSet& set : sets) {
    int combinations = 1;
    // There are 6 to the power of the set size combinations: 36 for a pair and 216 for a triad.
    for (std::size_t m = 0; m < set.size(); ++m) combinations *= kLevelSteps;
    for (int combination = 0; combination < combinations; ++combination) {
      std::vector<int> values(valueCount, 0);
      // Channel 0 at full strength puts every sample over black.
      values[0] = 255;
      std::string label;
      // The first member varies slowest.
      int divisor = combinations;
      for (int member : set) {
        divisor /= kLevelSteps;
        // For example, triad combination 100 gives the levels (100 / 36) % 6 = 2 → 102, (100 / 6)
        // % 6 = 4 → 204, and 100 % 6 = 4 → 204.
        const int level = (combination / divisor) % kLevelSteps * kLevelStep;
        values[static_cast<std::size_t>(member)] = level;
        label += (label.empty() ? "" : " ") + threeLetters(nameOf(member)) + "=" + std::to_string(level);
      }
      calibration_pages::WriteLine(out, ColourItem{wholeNumber(x), wholeNumber(y), wholeNumber(kSampleWidth),
                                                   wholeNumber(15), page_script::inkColour(ColourType::kSpot, values),
                                                   {}});
      writeText(out, wholeNumber(x), wholeNumber(y + 18), kSampleWidth, 3, label);
      x += kSamplePitch;
      // The row wraps once the next sample would start past the last whole pitch that fits.
      if (x >= perRow * kSamplePitch) {
        x = 0;
        y += kRowPitch;
      }
    }
  }
}

void WriteExtraBlackTestPage(std::ostream& out, const std::string& calibrationName, int levels,
                             std::span<const int> channelLevels, std::span<const std::string> channelNames) {
  std::string title = "ExtraBlack test of " + calibrationName + ": levels " + std::to_string(levels) + " ";
  // The loop stops at the shorter of the names and the levels plus one. Channel i reads its level
  // from channelLevels[i - 1].
  for (std::size_t channel = 1; channel < channelNames.size() && channel - 1 < channelLevels.size(); ++channel)
    title += threeLetters(channelNames[channel]) + "=" + std::to_string(channelLevels[channel - 1]) + " ";
  writeText(out, wholeNumber(0), wholeNumber(0), 300, 6, title);

  for (int row = 0; row < 8; ++row) {
    for (int column = 0; column < 16; ++column) {
      // Greys run 0, 2, ..., 254: row 7, column 15 gives 2 × 127 = 254. Patches of 20 mm are
      // placed on a 21 mm pitch.
      const int grey = 2 * (16 * row + column);
      const int x = 21 * column;
      const int y = 7 + 21 * row;
      calibration_pages::WriteLine(out, ColourItem{wholeNumber(x), wholeNumber(y), wholeNumber(20), wholeNumber(20),
                                                   page_script::rgbColour(grey, grey, grey), {}});
      const std::string value = std::to_string(grey);
      // The value is written three times, as its red, green and blue, 0.5 mm inside the patch
      // corner.
      writeText(out, fixedNumber(x + 0.5), fixedNumber(y + 0.5), 0, 3, value + " " + value + " " + value);
    }
  }
}

}  // namespace test_pages
