#pragma once
// "Color atlas range selection": the range dialog's widgets over ColorAtlasRangeDialog.

#include <optional>

#include "caltools/atlas/atlas_range.h"

class QWidget;

// Runs the dialog modally for the atlas's kind and gamma; nothing when cancelled.
std::optional<AtlasRange> RunAtlasRangeDialog(QWidget* parent, caltools::DialogServices& services, int kind, float gamma);
