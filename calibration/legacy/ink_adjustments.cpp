/*
 * Small ink-level adjustments of the legacy separation: reading the ink-limit word, building the
 * extra-black ramp rows, replacing low black amounts with a mix of other inks from the
 * alternative-black table, and setting the white ink. SubstituteBlack reaches the table through
 * FittingCandidate. That function takes the row named by a black amount and picks the first
 * candidate whose amounts can be added to the current inks without any channel passing 255.
 */
#include "calibration/legacy/ink_adjustments.h"

#include <algorithm>
#include <cfloat>
#include <cstring>
#include <optional>

#include "platform/byte_order.h"

namespace legacy {
namespace {

// Only the first candidates of a row were ever filled with useful mixes.
constexpr int kCandidatesTried = 5;
// Blacks below 64 - T are replaced whole, from there up to 64 + T in part.
constexpr int kSubstitutionBand = 24;

// The first candidate of `row` whose amounts fit on top of `inks`.
std::optional<std::span<const std::uint8_t>> FittingCandidate(const AltBlackTable& table, int channels, int row,
                                                              std::span<const std::uint8_t> inks) {
  const std::span<const std::uint8_t> rowBytes =
      std::span(table).subspan(std::size_t(row) * kAltBlackCandidates * kAltBlackCandidateLength,
                               kAltBlackCandidates * kAltBlackCandidateLength);
  for (int i = 0; i < kCandidatesTried; ++i) {
    const auto candidate = rowBytes.subspan(std::size_t(i) * kAltBlackCandidateLength, kAltBlackCandidateLength);
    // A float equal to FLT_MAX at byte 24 of a candidate ends the row's list; it is read
    // little-endian whatever the host's byte order.
    if (platform::loadLE<float>(candidate, 24) == FLT_MAX) break;
    bool fits = true;
    // The sum is computed in int, so the test sees values above 255 before any narrowing.
    for (int j = 0; j < channels && fits; ++j) fits = inks[j] + candidate[j] <= 255;
    if (fits) return candidate;
  }
  return std::nullopt;
}

void AddAmounts(std::span<const std::uint8_t> candidate, int channels, std::span<std::uint8_t> inks) {
  // The sums cannot pass 255, because only candidates checked by FittingCandidate arrive here.
  for (int j = 0; j < channels; ++j) inks[j] = std::uint8_t(inks[j] + candidate[j]);
}

}  // namespace

std::string_view FirstWord(std::string_view text) {
  const auto isBlank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; };
  std::size_t start = 0;
  while (start < text.size() && isBlank(text[start])) ++start;
  std::size_t end = start;
  while (end < text.size() && !isBlank(text[end]) && end - start < 31) ++end;
  return text.substr(start, end - start);
}

std::int32_t InkLimitFromWord(std::string_view word) {
  if (word == "Disable") return 0;
  std::size_t i = 0;
  bool negative = false;
  if (i < word.size() && (word[i] == '+' || word[i] == '-')) negative = word[i++] == '-';
  std::int64_t value = 0;
  for (; i < word.size() && word[i] >= '0' && word[i] <= '9'; ++i) {
    value = value * 10 + (word[i] - '0');
    // Digits beyond int32 give 0, the same as Disable; a word with no digits also gives 0 ("abc",
    // "-"), and "12abc" gives 12.
    if (value > INT32_MAX) return 0;  // not a limit anyone set
  }
  return std::int32_t(negative ? -value : value);
}

void BuildExtraBlackRows(int levels, std::span<const std::int32_t> densities, int channels, ExtraBlackRows& rows) {
  for (auto& row : rows) row.fill(0);
  // Row 255 - i gets (n - i) / n of each channel's density: with n = 4 and density 200, rows 255
  // to 252 hold 200, 150, 100 and 50, and lower rows stay 0.
  const int n = std::clamp(levels, 0, 256);
  const int used = std::min<int>({channels, int(densities.size()), int(kChannelSlots)});
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < used; ++j)
      rows[255 - i][j] = std::uint8_t((n - i) * std::clamp(densities[j], 0, 255) / n);
}

void SubstituteBlack(const AltBlackTable& table, int channels, int black, std::span<std::uint8_t> inks) {
  channels = std::min<int>(channels, int(inks.size()));
  if (black < 0 || black >= channels) return;
  const int v = inks[black];
  // Only blacks 1 to 87 are changed: 1 to 39 are replaced whole and 40 to 87 in part.
  if (v == 0 || v >= 64 + kSubstitutionBand) return;
  if (v < 64 - kSubstitutionBand) {
    // The table row is the black amount itself; when no candidate fits, the black stays as it is.
    if (const auto candidate = FittingCandidate(table, channels, v, inks)) {
      inks[black] = 0;
      AddAmounts(*candidate, channels, inks);
    }
    return;
  }
  // Keep part q of the black, starting where the band begins and growing until the rest
  // can be replaced.
  for (int q = (v - (64 - kSubstitutionBand)) * v / (2 * kSubstitutionBand); q < v; ++q) {
    if (const auto candidate = FittingCandidate(table, channels, v - q, inks)) {
      inks[black] = std::uint8_t(q);
      AddAmounts(*candidate, channels, inks);
      return;
    }
  }
}

void ApplyWhiteInk(int mode, std::span<const std::uint8_t> whiteChannels, int processInks, RgbInkCache& entry) {
  auto setWhite = [&](std::uint8_t value) {
    for (std::uint8_t channel : whiteChannels) {
      // A zero entry ends the channel list, and channels beyond the entry's inks are ignored.
      if (channel == 0) break;
      if (channel < entry.inks.size()) entry.inks[channel] = value;
    }
  };
  const int process = std::clamp(processInks, 0, int(entry.inks.size()));
  switch (mode) {
    // Mode 1 prints full white and clears the first processInks inks, mode 2 sets white to the
    // inverse of ink 0 before clearing them, and mode 3 prints full white only when red, green and
    // blue are all above 250.
    case 1:
      setWhite(255);
      std::fill_n(entry.inks.begin(), process, 0);
      break;
    case 2:
      setWhite(std::uint8_t(255 - entry.inks[0]));
      std::fill_n(entry.inks.begin(), process, 0);
      break;
    case 3:
      if (entry.red > 250 && entry.green > 250 && entry.blue > 250) setWhite(255);
      break;
    default:
      break;
  }
}

}  // namespace legacy
