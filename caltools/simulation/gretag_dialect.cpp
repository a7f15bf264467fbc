// A Gretag instrument: every command "; <numbers>" gets one line ": <numbers>" ended by
// CR LF. A press holds the reading; the host asks "; 7" whether one is held and "; 5 9 0"
// for its 36 spectral factors (380..730 nm).
#include <string_view>

#include "caltools/simulation/instrument_dialect.h"
#include "caltools/simulation/wavelength_samples.h"
#include "platform/text_numbers.h"

namespace simulation {
namespace {

// Wraps numbers in the reply frame: for example, "18 1" becomes ": 18 1" followed by CR LF.
std::string Line(std::string_view numbers) { return ": " + std::string(numbers) + "\r\n"; }

// Each number gets a leading space and six decimals.
std::string Number(double value) { return " " + platform::formatFixed(value, 6); }

class Gretag final : public InstrumentDialect {
 public:
  std::optional<std::string> answer(const std::string& command, SheetCursor& sheet) override {
    if (command == "; 0") return Line("11 0 0 0 0 1");
    // Answers "18 1" from a press or measure command until Spectrum clears held_.
    if (command == "; 7") return Line(held_ ? "18 1" : "18 0");
    if (command == "; 5 9 0") return Spectrum(sheet);
    if (command == "; 32") {
      // Measuring on the host's command: the next patch.
      sheet.measureNext();
      held_ = true;
      return Line("37 0");
    }
    if (command == "; 34 9 8") return Line("37 52");
    if (command.starts_with("; 34 9")) return Line("37 0");
    if (command.starts_with("; 77")) return Line("31 0");
    // The command's last character, taken as a digit, picks the space: 4 XYZ, 0 xyY, 1 Lab; any
    // other gets zeroes ending in 1.
    if (command.starts_with("; 6 9 ")) return Colour(command.back() - '0', sheet.measured());
    if (command.starts_with("; 208")) return Line("208 0 0 0 0 0 0");
    // Any other command is echoed with a trailing 0; for example, "; 12 3" gets ": 12 3 0".
    if (command.starts_with("; ")) return Line(command.substr(2) + " 0");
    return std::nullopt;
  }

  // A press measures the next patch but sends nothing: the host must poll "; 7" and then fetch the
  // spectrum.
  std::optional<std::string> press(SheetCursor& sheet) override {
    sheet.measureNext();
    held_ = true;
    return std::nullopt;
  }

 private:
  std::string Spectrum(const SheetCursor& sheet) {
    // Fetching releases the held reading, so "; 7" answers "18 0" until the next measurement.
    held_ = false;
    std::string numbers = "16 9 0";
    // Takes 36 values from 380 nm in 10 nm steps and turns percent into factors: 50 percent is
    // written as 0.500000.
    for (double percent : SpectrumOn10nmGrid(sheet.measured(), 380, 36)) numbers += Number(percent / 100.0);
    return Line(numbers + " 0 0");
  }

  // ::Spectrum names the global type, which the member function Spectrum hides inside the class.
  static std::string Colour(int space, const ::Spectrum& spectrum) {
    float X = 0, Y = 0, Z = 0, first = 0, second = 0, third = 0;
    SpectrumToXYZ(spectrum, X, Y, Z);
    switch (space) {
      case 4: first = X, second = Y, third = Z; break;
      case 0: XYZToxyY(X, Y, Z, first, second, third); break;
      case 1: XYZToLab(X, Y, Z, first, second, third); break;
      default: return Line("17 9 " + std::to_string(space) + " 0 0 0 0 1");
    }
    return Line("17 9 " + std::to_string(space) + Number(first) + Number(second) + Number(third) + " 0 0");
  }

  bool held_ = false;
};

}  // namespace

std::unique_ptr<InstrumentDialect> GretagDialect() { return std::make_unique<Gretag>(); }

}  // namespace simulation
