// A Minolta CM-2x00d: commands ended by CR answered "OK00" and CR; the zero calibration,
// ended by LF, is answered with LF. A press sends "OK00," and 39 reflectances (percent,
// 360..740 nm) unasked.
#include "caltools/simulation/instrument_dialect.h"
#include "caltools/simulation/wavelength_samples.h"
#include "platform/text_numbers.h"

namespace simulation {
namespace {

class Minolta final : public InstrumentDialect {
 public:
  std::optional<std::string> answer(const std::string& command, SheetCursor&) override {
    if (command == "UZC") return std::string("OK00\n");
    if (command == "IDR") return std::string("OK00,CM-2600d\r");
    if (command.empty()) return std::nullopt;
    return std::string("OK00\r");
  }

  std::optional<std::string> press(SheetCursor& sheet) override {
    std::string text = "OK00";
    for (double percent : SpectrumOn10nmGrid(sheet.measureNext(), 360, 39))
      text += "," + platform::formatFixed(percent, 4);
    return text + "\r";
  }
};

}  // namespace

std::unique_ptr<InstrumentDialect> MinoltaDialect() { return std::make_unique<Minolta>(); }

}  // namespace simulation
