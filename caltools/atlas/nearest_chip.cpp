/*
 * Scans every page of the Standard or Extended atlas with one reused page object, generating each
 * page's colours in turn and keeping the chip with the smallest summed red, green and blue
 * difference.
 */
#include "caltools/atlas/nearest_chip.h"

#include <cstdlib>

NearestChip FindNearestChip(ColorAtlasPage::Kind kind, int chipsPerSide, float gamma, int red, int green, int blue) {
  NearestChip best;
  if (kind != ColorAtlasPage::kStandard && kind != ColorAtlasPage::kExtended) return best;
  ColorAtlasPage page;
  page.SetChipsPerSide(chipsPerSide);
  page.SetPage(kind == ColorAtlasPage::kStandard ? "S1" : "E1");
  page.SetGamma(gamma);
  const int pages = ColorAtlasPage::PageCount(kind);
  for (int p = 1; p <= pages; ++p) {
    page.SetPageNumber(p);
    page.GenerateColours(false);
    for (int chip = 0; chip < ColorAtlasPage::kMaxChips; ++chip) {
      const std::uint32_t c = page.color(chip);
      if (c == 0) break;
      // Red is the lowest byte, green the next, blue the third: chip 0x102030 against red 0x30,
      // green 0x20, blue 0x10 gives 0.
      const int d = std::abs(static_cast<int>(c & 0xFF) - red) + std::abs(static_cast<int>((c >> 8) & 0xFF) - green) +
                    std::abs(static_cast<int>((c >> 16) & 0xFF) - blue);
      if (d < best.distance) best = {p, chip, d};
    }
  }
  return best;
}
