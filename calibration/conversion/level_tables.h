#pragma once
// The level-item tables behind a colour-separation record. A table holds L x 65536 items,
// indexed by an ink amount in units of 1/65535 of one drop level with the L drop sizes of
// the printer stacked: index i covers the fraction (i mod 65536) / 65536 of the cells with
// drop level i div 65536 + 1 and the rest with the level below. A device ink's item for an
// ink value is the table's item at the amount its curve asks for.

#include <string_view>

#include "calibration/folder/settings_head.h"
#include "foundation/records/color_sep_data.h"

// Items per drop level of a table.
inline constexpr int kLevelSpan = 65536;
// Drop sizes a record can screen to: the halftoner and the dot counters hold 15 levels.
inline constexpr int kMaxDropLevels = 15;
// A print mode with more drop sizes gets no record: <n> its drop sizes, <m> kMaxDropLevels.
inline constexpr std::string_view kTooManyDropSizesText =
    "The print mode's drop sizes (<n>) are more than the screens can print (<m>).";

// L, the drop sizes of the settings head's print mode (its normalised dot setting); 0
// when it lies outside 1..kMaxDropLevels.
int DropLevelCount(const SettingsHead& head);

// The item of amount `index` in the stacked form: threshold index mod 65536, upper level
// index div 65536 + 1, lower level one below; a full threshold (65535) prints the upper
// level everywhere.
LevelItem StackedLevelItem(int index);
