#pragma once
// "Grid setup": the grid dialog's widgets over GridDialog.

#include <cstdint>
#include <functional>
#include <vector>

#include "caltools/grid/grid_dialog.h"

class CQueStatus;
class QWidget;

// What "Print" needs of the workstation: its queue and the current calibration's settings
// record (empty when none is current).
struct GridPrintTarget {
  CQueStatus* queue = nullptr;
  std::function<std::vector<std::uint8_t>()> settingsRecord;
};

// The layout's grid as the caller presets it and reads it back.
struct GridSettings {
  int snap = 0;
  double originX = 0, originY = 0;
  double spacingX = 0, spacingY = 0;
  int type = GridDialog::kNone;
};

// Runs the dialog modally on the preset grid; OK takes the controls back into it, Cancel
// leaves it as it was. True for OK.
bool RunGridSetupDialog(QWidget* parent, GridSettings& grid, double pageWidth, double pageLength, int edition,
                        const GridPrintTarget& print);
