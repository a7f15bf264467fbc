// printed-sheet: the sheet a simulated instrument reads, rendered from what tundra_driver
// printed. With a printer's port mapped to a file ("FILE:<path>" under
// SOFTWARE\QVR\Tessaro II\Ports), the calibration wizard's density test or colour
// calibration page prints into that file; this tool decodes it, reads each patch of the
// page where the calibration's own page places it, and writes the sheet file the simulated
// instruments read (SheetFile under SOFTWARE\QVR\Simulation, or instrument-sim's sheet).
// The patches print on a simulated printer (a printer file, by default printers/
// offscreen-printer.txt in the program folder) with the calibration's inks, in the drop-level
// mode the stream prints in.
//
//   printed-sheet [--printer <file>] <stream> <sheet> <calibration> density-test <page width> [<size>]
//   printed-sheet [--printer <file>] <stream> <sheet> <calibration> chart <x size> <y size> <x margin>
//   printed-sheet [--printer <file>] <stream> <sheet> <calibration> i1-chart <page width> <x margin>
//
// Lengths are whole millimetres as the wizard shows them; the density test's size is 1
// (the wizard's), 2, 3 or 4 (for a scanning instrument). The calibration is opened from
// the data folder (TESSARO_DATA_DIR) after the page was printed, so its records are those
// the page printed.
#include <charconv>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "calibration/factory/calibration_factory.h"
#include "calibration/pages/measuring_pages.h"
#include "calibration/store/calibration_store.h"
#include "caltools/simulation/printed_sheet.h"
#include "caltools/wizard/wizard_pages.h"
#include "foundation/system/system_folders.h"
#include "platform/file_size_limit.h"

namespace {

constexpr int kNormalMode = 4;

int Usage() {
  std::fprintf(stderr,
               "usage: printed-sheet [--printer <file>] <stream> <sheet> <calibration> density-test <page width> [<size 1..4>]\n"
               "       printed-sheet [--printer <file>] <stream> <sheet> <calibration> chart <x size> <y size> <x margin>\n"
               "       printed-sheet [--printer <file>] <stream> <sheet> <calibration> i1-chart <page width> <x margin>\n"
               "  stream: what tundra_driver wrote to a FILE: port; sheet: the sheet file to write;\n"
               "  lengths in whole millimetres, as the calibration wizard shows them;\n"
               "  printer: the simulated printer's file (default printers/offscreen-printer.txt\n"
               "  in the program folder)\n");
  return 2;
}

bool WholeNumber(std::string_view text, int low, int high, int& value) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc{} && end == text.data() + text.size() && value >= low && value <= high;
}

}  // namespace

int main(int argc, char** argv) {
  platform::IgnoreFileSizeLimitSignal();
  std::vector<std::string_view> args(argv + 1, argv + argc);
  std::string printerFile = GetSystemFolder(kProgramFolderKind) + "/printers/offscreen-printer.txt";
  if (!args.empty() && args[0] == "--printer") {
    if (args.size() < 2) return Usage();
    printerFile = std::string(args[1]);
    args.erase(args.begin(), args.begin() + 2);
  }
  if (args.size() < 5) return Usage();
  const std::string_view page = args[3];
  std::vector<int> numbers;
  for (std::size_t i = 4; i < args.size(); ++i) {
    int value = 0;
    if (!WholeNumber(args[i], 1, 100000, value)) return Usage();
    numbers.push_back(value);
  }
  const bool density = page == "density-test" && (numbers.size() == 1 || (numbers.size() == 2 && numbers[1] <= 4));
  const bool chart = page == "chart" && numbers.size() == 3;
  const bool i1Chart = page == "i1-chart" && numbers.size() == 2;
  if (!density && !chart && !i1Chart) return Usage();

  std::unique_ptr<KLT_CLASS> calibration = OpenCalibration(args[2], kNormalMode);
  if (calibration == nullptr) {
    std::fprintf(stderr, "printed-sheet: %s\n", GetCalibrationError().c_str());
    return 1;
  }
  simulation::PrintedPage printed;
  printed.inkCount = static_cast<int>(simulation::InkIdsOfSettings(calibration->settingsHead).size());
  if (density) {
    calibration_pages::DensityTestPageOptions options;
    options.pageWidth = numbers[0];
    options.size = numbers.size() == 2 ? numbers[1] : 1;
    std::ostringstream unused;
    calibration_pages::WriteDensityTestPage(unused, calibration->densityTest, options, &printed.places);
  } else if (chart) {
    const caltools::ChartPageGeometry geometry{numbers[0], numbers[1], numbers[2], 0};
    caltools::StandardCalibrationPage(*calibration, geometry, "", &printed.places);
  } else {
    const caltools::ChartPageGeometry geometry{0, 0, numbers[1], numbers[0]};
    caltools::I1CalibrationPage(*calibration, geometry, &printed.places);
  }
  const platform::Result<simulation::PrinterModelParameters> printer =
      simulation::ReadPrinterWithInksOfSettings(printerFile, calibration->settingsHead);
  CloseCalibration(std::move(calibration));
  if (!printer) {
    std::fprintf(stderr, "printed-sheet: %s\n", printer.error().c_str());
    return 1;
  }

  std::ifstream in{std::string(args[0]), std::ios::binary};
  if (!in) {
    std::fprintf(stderr, "printed-sheet: cannot open the stream %s\n", std::string(args[0]).c_str());
    return 1;
  }
  const std::vector<std::uint8_t> stream{std::istreambuf_iterator<char>(in), {}};
  const platform::Result<simulation::Sheet> sheet = simulation::SheetOfPrintedStream(stream, printed, *printer);
  if (!sheet) {
    std::fprintf(stderr, "printed-sheet: %s: %s\n", std::string(args[0]).c_str(), sheet.error().c_str());
    return 1;
  }
  if (const platform::Status written = simulation::WriteSheetFile(std::string(args[1]), *sheet); !written) {
    std::fprintf(stderr, "printed-sheet: %s\n", written.error().c_str());
    return 1;
  }
  std::printf("%zu patches\n", sheet->patches.size());
  return 0;
}
