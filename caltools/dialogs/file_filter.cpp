/*
 * Splits a '|'-separated chooser filter into description and pattern pairs, stopping at the first
 * empty description. Example: "Color chart (*.xcd)|*.xcd||" splits into the fields "Color chart
 * (*.xcd)", "*.xcd", "" and "", which give one pair.
 */
#include "caltools/dialogs/dialog_services.h"

namespace caltools {

std::vector<std::pair<std::string, std::string>> SplitFileFilter(std::string_view filter) {
  std::vector<std::string_view> fields;
  std::size_t start = 0;
  // The less-or-equal test keeps the empty field after a final bar; an empty filter yields one
  // empty field and so no pairs.
  while (start <= filter.size()) {
    const std::size_t bar = filter.find('|', start);
    const std::size_t end = bar == std::string_view::npos ? filter.size() : bar;
    fields.push_back(filter.substr(start, end - start));
    if (bar == std::string_view::npos) break;
    start = bar + 1;
  }
  // The notation ends with "||": an empty description closes the list.
  std::vector<std::pair<std::string, std::string>> pairs;
  // A description without a following patterns field is dropped.
  for (std::size_t i = 0; i + 1 < fields.size() && !fields[i].empty(); i += 2)
    pairs.emplace_back(std::string(fields[i]), std::string(fields[i + 1]));
  return pairs;
}

}  // namespace caltools
