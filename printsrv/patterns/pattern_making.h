#pragma once
// Turning a pattern recipe into a tile, and equalising a tile's values so that its
// thresholds are spread evenly over 0..255.

#include "printsrv/patterns/pattern_record.h"

// Limits the recipe in place (a level count of 0 becomes 256; ruling 1..100 cells per cm;
// resolutionX from ruling / 10 to 20 × ruling; percent 10..100; angle reduced modulo 360
// with its sign kept), then returns a new record holding the tile. A stored tile (kind 0,
// or any kind beyond 7) gets a zeroed tile of the recipe's width and height for the
// caller to fill and equalise. Kinds 1 to 7 are generated, narrowed to `percent` of their
// width (at least one column) and equalised, and their resolutionY becomes resolutionX.
PatternRecord MakePattern(PatternRecord& recipe);

// Equalises the tile (each value becomes the share of pixels at or below it, scaled to
// 0..255; a noise tile is left as it is) and resets the first levelCount entries of both
// level tables to an even ramp from 0 to 255. A level count of 0 becomes 256.
void NormalizePattern(PatternRecord& record);
