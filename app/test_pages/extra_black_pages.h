#pragma once
// The two pages an operator prints to set up extra black, the ink added to the colour
// channels in deep shadows: the samples (combinations of complementary colour inks over
// full black, for the operator to pick the most neutral) and the test (a grey wedge with
// the chosen levels in its title). Both are PageScript lines for the print server.

#include <ostream>
#include <span>
#include <string>
#include <vector>

namespace test_pages {

// Channels that take part in an extra-black page: a sample lists twelve channel values.
inline constexpr int kMaxExtraBlackChannels = 12;
// The most channel sets one samples page shows.
inline constexpr int kMaxExtraBlackSets = 12;
// The hue of a channel that is no colour ink.
inline constexpr int kNoHue = -1;

// Two or three channel indices, ascending.
using ChannelSet = std::vector<int>;

// The channel sets of the samples page, at most twelve, each listed once: first the
// triads of colour channels about 120 degrees apart (each member within 31 degrees of
// its target hue, measured around the circle, the first channel found winning a tie),
// then, while fewer than twelve were found, the pairs about 180 degrees apart. Channel 0
// (the black) and channels whose hue is kNoHue never take part. `hues` holds one hue in
// degrees per taking part channel.
std::vector<ChannelSet> ChooseExtraBlackSets(std::span<const int> hues);

struct ExtraBlackSamplesPage {
  std::string calibrationName;
  std::vector<std::string> channelNames;  // one per taking part channel
  int channelTotal = 0;                   // values every sample lists (at least the taking part ones)
  double pageWidth = 0;                   // millimetres
};

// Every combination of the levels 0, 51, ..., 255 of each set's members (the first member
// varying slowest) over channel 0 at 255, as 50 x 15 mm samples with their levels below,
// in rows as many as fit the page's width.
void WriteExtraBlackSamplesPage(std::ostream& out, const ExtraBlackSamplesPage& page,
                                const std::vector<ChannelSet>& sets);

// The title with the levels of channels 1 and on (`channelLevels[i - 1]` for channel i,
// `channelNames[i]` its name), then a wedge of 128 greys from 0 to 254 in 8 rows of 16
// patches of 20 mm, each with its value written on it.
void WriteExtraBlackTestPage(std::ostream& out, const std::string& calibrationName, int levels,
                             std::span<const int> channelLevels, std::span<const std::string> channelNames);

}  // namespace test_pages
