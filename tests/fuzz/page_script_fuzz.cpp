// PageScript: every input line is read as a statement, as a colour part alone and as a
// number alone. Whatever reads, formats to a text that reads back as the same thing.

#include <string>

#include "layout/page_script.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

namespace ps = page_script;

void checkLine(std::string_view line) {
  if (platform::Result<ps::Item> item = ps::parseLine(line)) {
    const std::string formatted = ps::formatLine(*item);
    platform::Result<ps::Item> again = ps::parseLine(formatted);
    fuzz::expect(again && *again == *item, "a statement does not read back as itself once formatted");
  }
  if (platform::Result<ps::ColourSpec> spec = ps::parseColourSpec(line)) {
    platform::Result<ps::ColourSpec> again = ps::parseColourSpec(ps::formatColourSpec(*spec));
    fuzz::expect(again && *again == *spec, "a colour does not read back as itself once formatted");
    for (std::size_t channels : {std::size_t{0}, std::size_t{3}, ps::kMaxInkValues})
      if (spec->type == ps::ColourType::kSpot || spec->type == ps::ColourType::kChannel)
        fuzz::expect(ps::inkValuesFor(*spec, channels).size() == channels, "ink values for another channel count");
  }
  if (std::optional<ps::Number> number = ps::parseNumber(line)) {
    std::optional<ps::Number> again = ps::parseNumber(ps::formatNumber(*number));
    fuzz::expect(again && *again == *number, "a number does not read back as itself once formatted");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::forEachLine(data, size, checkLine);
  return 0;
}
