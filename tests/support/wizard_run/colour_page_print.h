#pragma once
// A page of colours printed with a made calibration the way an operator's job prints: the
// colours given as sRGB pixels become the patches of an RGB picture, the colours given as
// Lab numbers the patches of a colour chart page, both placed on a layout that the layout
// writer writes; the job is queued with the calibration's settings record, the print
// server separates and composes it and tundra_driver prints it into a file (the printer
// of FilePortPrinter), and each patch is read from a sheet rendered from the bytes the
// driver wrote, on a simulated printer (the offscreen one unless told), over the patch's
// inside as an instrument sits on it. Shared by the accuracy measurement and the tests
// that check the loop sees what was printed.
//
// The caller provides the data and settings folders (TESSARO_DATA_DIR,
// TESSARO_SETTINGS_DIR), in which the calibration was made, and a QApplication; no other
// job may wait in the printer's queue.

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "calibration/colorimetry/colour_difference.h"
#include "caltools/simulation/patch_coverage.h"
#include "caltools/simulation/sheet.h"
#include "caltools/simulation/tundra_stream.h"
#include "platform/result.h"
#include "tests/support/instruments/printed_sheets.h"

class KLT_CLASS;

namespace wizard_run {

// One colour the page asks for: an sRGB pixel when `rgb` is set, else Lab numbers.
struct PageColour {
  colour_difference::Lab lab{};
  std::optional<std::array<std::uint8_t, 3>> rgb;
};

// Faults put between the queued page and the print, for tests that the reading sees the
// print; empty: none.
struct PagePrintChanges {
  // A change to the calibration as the print server opens it for the job.
  std::function<void(KLT_CLASS&)> alterCalibration;
  // A change to the driver's print before the sheet is rendered from it.
  std::function<void(tundra_stream::DecodedStream&)> alterPrint;
};

// What the page printed: per colour, in the order asked, the ink the print laid down
// inside its patch and the patch as an instrument reads it.
struct PrintedColourPage {
  std::vector<simulation::PatchCoverage> coverage;
  simulation::Sheet sheet;
};

// Prints the colours on one page with the named calibration (made and saved, step 5) and
// reads them from a sheet printed on the simulated printer of `printerFile`. An error says
// which stage failed: the picture, the layout, the queue, the print server, the stream or
// the sheet.
platform::Result<PrintedColourPage> PrintColourPage(
    const std::string& calibrationName, std::span<const PageColour> colours, const PagePrintChanges& changes = {},
    const std::filesystem::path& printerFile = instrument_test::OffscreenPrinterFile());

// The calibration with its ink curves made straight (every ink value prints its own share
// of full ink): a page printed so shows what the curves did.
void StraightenInkCurves(KLT_CLASS& calibration);

}  // namespace wizard_run
