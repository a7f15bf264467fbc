#include "calibration/pages/page_lines.h"

#include <algorithm>

#include "platform/text_lines.h"

namespace calibration_pages {

void WriteLine(std::ostream& out, const page_script::Item& item) {
  out << page_script::formatLine(item) << platform::kLineEnd;
}

void WriteText(std::ostream& out, Number x, Number y, Number width, Number size, page_script::Alignment alignment,
               std::string text) {
  // Labels come from patch records: a line break in one would end the statement early
  // and lose the rest of the label, so it prints as a blank.
  std::replace_if(text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
  page_script::TextItem item;
  item.x = x;
  item.y = y;
  item.width = width;
  item.size = size;
  item.alignment = alignment;
  item.text = std::move(text);
  WriteLine(out, item);
}

void WriteChannels(std::ostream& out, Number x, Number y, Number width, Number height,
                   std::span<const std::uint8_t> values) {
  page_script::ColourItem item{x, y, width, height, {page_script::ColourType::kChannel, {}}, {}};
  for (std::uint8_t value : values) item.colour.values.push_back(page_script::wholeNumber(value));
  WriteLine(out, item);
}

}  // namespace calibration_pages
