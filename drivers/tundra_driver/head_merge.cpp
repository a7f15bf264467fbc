#include "drivers/tundra_driver/head_merge.h"

#include <cassert>

namespace tundra {
namespace {

using Pairs = std::array<HeadMergeRule::Pair, 4>;
using Masks = HeadMergeRule::Masks;

constexpr Pairs kCrossed{{{0, 7}, {6, 1}, {2, 5}, {4, 3}}};
constexpr Pairs kInOrder{{{0, 7}, {1, 6}, {2, 5}, {3, 4}}};
constexpr Pairs kEightPassOther{{{7, 0}, {1, 6}, {5, 2}, {3, 4}}};
constexpr Pairs kSixteenPassFine{{{7, 0}, {6, 1}, {5, 2}, {4, 3}}};

constexpr Masks kCC{0xCC, 0x33};
constexpr Masks k33{0x33, 0xCC};
constexpr Masks kA{0xFF, 0x00};  // A alone
constexpr Masks kB{0x00, 0xFF};  // B alone

constexpr std::array<Masks, 8> kQuarterShift{{{0xC3, 0x3C}, {0x0F, 0xF0}, {0x3C, 0xC3}, {0xF0, 0x0F}}};

struct RuleRow {
  int passes;
  int dpi;             // 0: any resolution not matched by an earlier row of the same passes
  int headSelection;   // 0: any selection not matched by an earlier row
  HeadMergeRule rule;
};

// In the order they are tried.
constexpr RuleRow kRules[] = {
    {4, 0, 15, {kCrossed, {{kCC, kCC, k33, k33}}, 4, true}},
    {4, 0, 0, {kCrossed, {{kCC, k33, k33, kCC}}, 4, true}},
    {8, 720, 0, {kInOrder, kQuarterShift, 4, true}},
    {8, 0, 15, {kEightPassOther, {{kA, kA, kB, kA, kB, kB, kA, kB}}, 8, true}},
    {8, 0, 0, {kEightPassOther, {{kA, kA, kA, kA, kB, kB, kB, kB}}, 8, true}},
    {12, 0, 15, {kCrossed, {{k33, kCC}}, 2, true}},
    {12, 0, 0, {kCrossed, {{kA, kB}}, 2, true}},
    {16, 1440, 0, {kSixteenPassFine, kQuarterShift, 4, true}},
    {16, 0, 0, {kInOrder, kQuarterShift, 4, true}},
};

// Six passes alternate whole lines; the same rule stands in for what no row covers.
constexpr HeadMergeRule kSixPass{kCrossed, {{kA, kB}}, 2, true};
constexpr HeadMergeRule kFallback{kCrossed, {{kA, kB}}, 2, false};

}  // namespace

HeadMergeRule SelectHeadMergeRule(int passes, int verticalDpi, int headSelection) {
  if (passes == 6) return verticalDpi != 540 ? kSixPass : kFallback;
  for (const RuleRow& row : kRules) {
    if (row.passes != passes) continue;
    if (row.dpi != 0 && row.dpi != verticalDpi) continue;
    if (row.headSelection != 0 && row.headSelection != headSelection) continue;
    return row.rule;
  }
  return kFallback;
}

void MergeHeadLine(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b, HeadMergeRule::Masks masks,
                   std::span<std::uint8_t> out) {
  assert(a.size() >= out.size() && b.size() >= out.size());
  for (std::size_t i = 0; i < out.size(); ++i)
    out[i] = static_cast<std::uint8_t>((a[i] & masks.a) | (b[i] & masks.b));
}

}  // namespace tundra
