// PageScript: every input line is read as a statement, as a colour part alone and as a
// number alone. Whatever reads, formats to a text that reads back to the same values with
// the same decimals, and that text formats again to itself. A number's leading blanks are
// its width, which only pads a shorter number: a number that rounds up a digit
// (" 9999999999999999" is 10000000000000000 to a double) may outgrow it, and its text then
// has no blank left to keep the width by.

#include <string>

#include "layout/page_script.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

namespace ps = page_script;

// The numbers as they read back: everything but the width, which the text formatted
// again answers for.
void dropWidth(ps::Number& number) { number.style.width = 0; }
void dropWidths(ps::ColourSpec& spec) {
  for (ps::Number& value : spec.values) dropWidth(value);
}
void dropWidths(ps::Item& item) {
  if (auto* text = std::get_if<ps::TextItem>(&item)) {
    for (ps::Number* number : {&text->x, &text->y, &text->width, &text->size}) dropWidth(*number);
  } else if (auto* colour = std::get_if<ps::ColourItem>(&item)) {
    for (ps::Number* number : {&colour->x, &colour->y, &colour->width, &colour->height}) dropWidth(*number);
    dropWidths(colour->colour);
  }
}

void checkLine(std::string_view line) {
  if (platform::Result<ps::Item> item = ps::parseLine(line)) {
    const std::string formatted = ps::formatLine(*item);
    platform::Result<ps::Item> again = ps::parseLine(formatted);
    fuzz::expect(again.ok(), "a statement does not read back once formatted");
    fuzz::expect(ps::formatLine(*again) == formatted, "a formatted statement formats to another text");
    dropWidths(*item);
    dropWidths(*again);
    fuzz::expect(*again == *item, "a statement does not read back as itself once formatted");
  }
  if (platform::Result<ps::ColourSpec> spec = ps::parseColourSpec(line)) {
    const std::string formatted = ps::formatColourSpec(*spec);
    platform::Result<ps::ColourSpec> again = ps::parseColourSpec(formatted);
    fuzz::expect(again.ok(), "a colour does not read back once formatted");
    fuzz::expect(ps::formatColourSpec(*again) == formatted, "a formatted colour formats to another text");
    for (std::size_t channels : {std::size_t{0}, std::size_t{3}, ps::kMaxInkValues})
      if (spec->type == ps::ColourType::kSpot || spec->type == ps::ColourType::kChannel)
        fuzz::expect(ps::inkValuesFor(*spec, channels).size() == channels, "ink values for another channel count");
    dropWidths(*spec);
    dropWidths(*again);
    fuzz::expect(*again == *spec, "a colour does not read back as itself once formatted");
  }
  if (std::optional<ps::Number> number = ps::parseNumber(line)) {
    const std::string formatted = ps::formatNumber(*number);
    std::optional<ps::Number> again = ps::parseNumber(formatted);
    fuzz::expect(again.has_value(), "a number does not read back once formatted");
    fuzz::expect(ps::formatNumber(*again) == formatted, "a formatted number formats to another text");
    fuzz::expect(again->value == number->value && again->style.precision == number->style.precision,
                 "a number does not read back as itself once formatted");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::forEachLine(data, size, checkLine);
  return 0;
}
