// measure_accuracy: how closely a calibration made without hardware prints what it is
// asked for. A six-ink calibration is made in the calibration wizard's window at "Fast"
// and at "Best" detail with simulated instruments (tests/support/wizard_run); then the
// colour sets are printed with it on one page as an operator's job prints: the sRGB
// colours as patches of an RGB picture, the Lab colours on a colour chart page, queued,
// separated and composed by the print server, printed by tundra_driver into a file, and
// read back from the sheet rendered from that print on a simulated printer (the offscreen
// printer, or the printer file given). The last lines give, per detail and set, the
// CIEDE2000 differences:
//
//   <Fast|Best> <checker|srgb|tints|neutrals|printable> mean <x> p95 <y> max <z>
//
// `printable` holds every colour of the other sets that the simulated printer itself can
// print (its nearest print within kPrintableDifference), so a colour outside the inks'
// reach does not count against the calibration.
//
//   measure_accuracy [--verbose] [--printer <file>] [Fast|Best ...]
// --verbose lists every colour: asked, the share of each ink position the print laid
// down in percent, read back. --printer prints the calibration's pages and the colours on
// the simulated printer of that file (caltools/simulation/printers/), which must have the
// six inks the calibration is made with.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bench/accuracy/colour_sets.h"
#include "caltools/simulation/printer_model_file.h"
#include "caltools/simulation/reachable_colour.h"
#include "calibration/factory/calibration_factory.h"
#include "calibration/object/klt_class.h"
#include "calibration/store/calibration_store.h"
#include "tests/app/qt_test_application.h"
#include "tests/support/calibration/patch_colours.h"
#include "tests/support/calibration/synthetic_calibration.h"
#include "tests/support/instruments/printed_sheets.h"
#include "tests/support/wizard_run/colour_page_print.h"
#include "tests/support/wizard_run/whole_calibration_run.h"

// Fontconfig keeps its caches to the end of the process (a build with the leak checker).
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

struct Detail {
  const char* name;
  int item;  // the wizard's detail box
};
constexpr Detail kDetails[] = {{"Fast", 0}, {"Best", 4}};

struct Figures {
  double mean = 0, p95 = 0, max = 0;
};

Figures FiguresOf(std::vector<double> differences) {
  Figures figures;
  if (differences.empty()) return figures;
  std::sort(differences.begin(), differences.end());
  double total = 0;
  for (double d : differences) total += d;
  figures.mean = total / static_cast<double>(differences.size());
  const auto rank = static_cast<std::size_t>(std::ceil(0.95 * static_cast<double>(differences.size())));
  figures.p95 = differences[std::max<std::size_t>(rank, 1) - 1];
  figures.max = differences.back();
  return figures;
}

// A data and settings folder of the run's own, removed at the end.
class ScratchFolder {
 public:
  ScratchFolder() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/tessaro-accuracy-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
      std::perror("measure_accuracy: the scratch folder");
      std::exit(1);
    }
    folder_ = pattern;
    setenv("TESSARO_DATA_DIR", (folder_ / "data").c_str(), 1);
    setenv("TESSARO_SETTINGS_DIR", (folder_ / "settings").c_str(), 1);
    std::filesystem::create_directories(folder_ / "data");
  }
  ~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

 private:
  std::filesystem::path folder_;
};

std::string LabText(const colour_difference::Lab& lab) {
  char text[64];
  std::snprintf(text, sizeof text, "%6.2f %7.2f %7.2f", lab.L, lab.a, lab.b);
  return text;
}

struct Measured {
  const accuracy::ColourSet* set;
  const accuracy::TargetColour* colour;
  std::vector<double> printed;  // per ink position, percent of the patch's inside
  colour_difference::Lab back{};
  double difference = 0;
  double reachable = 0;  // the model's nearest print of the colour
};

// Prints every colour of the sets on one page with the calibration as an operator's job
// prints (sRGB colours in a picture, Lab colours on a chart page) and reads it back.
std::vector<Measured> MeasureSets(const std::string& calibrationName, const std::filesystem::path& printerFile,
                                  const simulation::PrinterModel& model, const std::vector<accuracy::ColourSet>& sets,
                                  std::size_t positions) {
  std::vector<Measured> measured;
  std::vector<wizard_run::PageColour> colours;
  for (const accuracy::ColourSet& set : sets)
    for (const accuracy::TargetColour& colour : set.colours) {
      colours.push_back({colour.lab, colour.rgb});
      measured.push_back({&set, &colour, {}});
    }
  platform::Result<wizard_run::PrintedColourPage> page =
      wizard_run::PrintColourPage(calibrationName, colours, {}, printerFile);
  if (!page) {
    std::fprintf(stderr, "measure_accuracy: the page of colours: %s\n", page.error().c_str());
    std::exit(1);
  }
  for (std::size_t i = 0; i < measured.size(); ++i) {
    Measured& m = measured[i];
    for (const simulation::InkCoverage& ink : page->coverage[i].inks) {
      double share = 0;
      for (double level : ink.dropShare) share += level;
      m.printed.push_back(100 * share);
    }
    m.back = calibration_test::LabOf(page->sheet.patches[i]);
    m.difference = colour_difference::Ciede2000(m.colour->lab, m.back, {});
    m.reachable = m.difference < accuracy::kPrintableDifference
                      ? m.difference
                      : accuracy::NearestPrint(model, positions, m.colour->lab, {}).difference;
  }
  return measured;
}

int Usage() {
  std::fprintf(stderr, "usage: measure_accuracy [--verbose] [--printer <file>] [Fast|Best ...]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  bool verbose = false;
  std::filesystem::path printerFile = instrument_test::OffscreenPrinterFile();
  std::vector<Detail> details;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--verbose") {
      verbose = true;
      continue;
    }
    if (argument == "--printer") {
      if (++i == argc) return Usage();
      printerFile = argv[i];
      continue;
    }
    const auto found = std::find_if(std::begin(kDetails), std::end(kDetails),
                                    [&](const Detail& detail) { return argument == detail.name; });
    if (found == std::end(kDetails)) return Usage();
    details.push_back(*found);
  }
  if (details.empty()) details.assign(std::begin(kDetails), std::end(kDetails));

  // A printer that does not read or lacks an ink would stop the run only after the
  // density test has been printed; say so before any calibration is made.
  const platform::Result<simulation::PrinterModelParameters> printer = simulation::ReadPrinterModelFile(printerFile);
  if (!printer) {
    std::fprintf(stderr, "measure_accuracy: %s\n", printer.error().c_str());
    return 1;
  }
  if (const auto inks = simulation::SelectInks(*printer, wizard_run::RunOptions{}.inks); !inks) {
    std::fprintf(stderr, "measure_accuracy: %s: %s\n", printerFile.c_str(), inks.error().c_str());
    return 1;
  }

  ScratchFolder scratch;
  qt_test::EnsureApplication();
  std::vector<std::string> summary;
  for (const Detail& detail : details) {
    wizard_run::RunOptions options;
    options.name = std::string("Accuracy ") + detail.name;
    options.detail = detail.item;
    options.printerFile = printerFile;
    calibration_test::RemoveAllCalibrations();
    const wizard_run::RunRecord run = wizard_run::RunWholeCalibration(options);
    if (!run.failure.empty()) {
      std::fprintf(stderr, "measure_accuracy: the %s calibration: %s\n", detail.name, run.failure.c_str());
      return 1;
    }
    std::unique_ptr<KLT_CLASS> calibration = OpenCalibration(options.name, 4);
    if (!calibration) {
      std::fprintf(stderr, "measure_accuracy: the %s calibration does not open: %s\n", detail.name,
                   GetCalibrationError().c_str());
      return 1;
    }
    const simulation::PrinterModel model = instrument_test::PrinterModelOf(*calibration, printerFile);
    const std::vector<accuracy::ColourSet> sets = {
        accuracy::CheckerSet(), accuracy::SrgbGridSet(calibration->paperXYZ),
        accuracy::InkTintSet(model, options.inks), accuracy::NeutralSet()};
    CloseCalibration(std::move(calibration));
    const std::vector<Measured> measured = MeasureSets(options.name, printerFile, model, sets, options.inks.size());

    std::vector<double> printable;
    for (const accuracy::ColourSet& set : sets) {
      std::vector<double> differences;
      for (const Measured& m : measured) {
        if (m.set != &set) continue;
        differences.push_back(m.difference);
        if (m.reachable < accuracy::kPrintableDifference) printable.push_back(m.difference);
        if (!verbose) continue;
        std::string inks;
        for (double share : m.printed) {
          char value[16];
          std::snprintf(value, sizeof value, " %5.1f", share);
          inks += value;
        }
        std::printf("%s %-8s %-16s asked %s printed%s back %s dE %5.2f%s\n", detail.name, set.name.c_str(),
                    m.colour->name.c_str(), LabText(m.colour->lab).c_str(), inks.c_str(), LabText(m.back).c_str(),
                    m.difference, m.reachable < accuracy::kPrintableDifference ? "" : " (not printable)");
      }
      const Figures figures = FiguresOf(differences);
      char line[160];
      std::snprintf(line, sizeof line, "%s %s mean %.2f p95 %.2f max %.2f", detail.name, set.name.c_str(),
                    figures.mean, figures.p95, figures.max);
      summary.push_back(line);
    }
    const Figures figures = FiguresOf(printable);
    char line[160];
    std::snprintf(line, sizeof line, "%s printable mean %.2f p95 %.2f max %.2f", detail.name, figures.mean,
                  figures.p95, figures.max);
    summary.push_back(line);
  }
  for (const std::string& line : summary) std::printf("%s\n", line.c_str());
  return 0;
}
