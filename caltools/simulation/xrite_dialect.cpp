// An X-Rite SP instrument: commands ended by CR, each answered by "<00>" and CR. A press
// sends the reading unasked: 16 lines of 22 characters, one reflectance (percent) at the
// start of each, then 16 empty lines.
#include "caltools/simulation/instrument_dialect.h"
#include "platform/text_numbers.h"

namespace simulation {
namespace {

constexpr int kFieldWidth = 21;  // and the CR: 22 characters a line

class Xrite final : public InstrumentDialect {
 public:
  std::optional<std::string> answer(const std::string& command, SheetCursor&) override {
    if (command.empty()) return std::nullopt;
    return std::string("<00>\r");
  }

  std::optional<std::string> press(SheetCursor& sheet) override {
    std::string text;
    for (float percent : sheet.measureNext()) {
      std::string field = platform::formatFixed(percent, 4);
      field.resize(kFieldWidth, ' ');
      text += field + '\r';
    }
    text.append(kSpectrumSamples, '\r');
    return text;
  }
};

}  // namespace

std::unique_ptr<InstrumentDialect> XriteDialect() { return std::make_unique<Xrite>(); }

}  // namespace simulation
