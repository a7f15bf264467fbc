#pragma once
// The tile generators of the pattern recipes. Every dot is a ramp of values that falls from
// 255 at its centre outwards in one of the growth orders of dot_offsets.h; tiles wrap, so
// a dot near an edge continues at the opposite edge. The random numbers come from the
// new record's own generator, which starts where the recipe's stands.

#include "printsrv/patterns/pattern_record.h"

// The tile of a recipe of kind 1 to 7 whose ruling, resolution, percent and angle are
// already within their limits (MakePattern sees to that): a new record with the recipe's
// fields and its own width, height, scale, lookupAngle and tile. A recipe whose dots would
// have fewer than two points gives a noise tile (kind 1). Neither narrowed nor equalised.
PatternRecord GeneratePatternTile(const PatternRecord& recipe);

// The generators one by one, for the kind of the same name.
PatternRecord GenerateNoise(const PatternRecord& recipe);
PatternRecord GenerateRandomDots(const PatternRecord& recipe);
PatternRecord GenerateLatticeDots(const PatternRecord& recipe);
PatternRecord GenerateCheckerDots(const PatternRecord& recipe);  // kinds 4 and 7
PatternRecord GenerateDiamondDots(const PatternRecord& recipe);
PatternRecord GenerateHexDots(const PatternRecord& recipe);
