#pragma once
// The head merge of the MS JP5HS when it reports four heads: eight colours print on four
// heads, each head carrying two channels A and B whose halftoned lines are interleaved
// by masks. Which head positions pair up, and which mask pair a line takes (by the count
// of lines sent, modulo a cycle), depend on the passes, the vertical resolution and the
// head selection.
//
// Every mask repeats one byte, so a merged byte is (A & maskA) | (B & maskB) whatever the
// word order, and the merge works byte by byte.

#include <array>
#include <cstdint>
#include <span>

namespace tundra {

struct HeadMergeRule {
  struct Pair {
    int a;  // head positions 0..7 whose lines merge into one head
    int b;
  };
  struct Masks {
    std::uint8_t a;
    std::uint8_t b;
  };
  std::array<Pair, 4> heads;  // for heads 0..3
  std::array<Masks, 8> masks;  // line 0 first; `cycle` of them are used
  int cycle;
  // False for the combinations no rule covers; they get lines that alternate between A
  // and B on the usual pairs, so each channel still prints every other line.
  bool defined;

  const Masks& masksForLine(int sentLine) const { return masks[static_cast<std::size_t>(sentLine % cycle)]; }
};

// The rule for a page; headSelection is the mask actually sent (0 already made 15).
HeadMergeRule SelectHeadMergeRule(int passes, int verticalDpi, int headSelection);

// out[i] = (a[i] & masks.a) | (b[i] & masks.b) for every byte of `out`; `a` and `b` hold
// at least out.size() bytes.
void MergeHeadLine(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b, HeadMergeRule::Masks masks,
                   std::span<std::uint8_t> out);

}  // namespace tundra
