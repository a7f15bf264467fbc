#pragma once
// What a filter form page shows, read from its HTML: each choice as "name=value" in the
// page's order: the radio buttons and boxes checked, the options selected (under their
// list's name) and every text field with its value (as the page writes it, escaped).

#include <string>
#include <vector>

namespace web_test {

inline std::vector<std::string> FormState(const std::string& page) {
  std::vector<std::string> state;
  std::string list;
  for (std::size_t at = page.find('<'); at != std::string::npos; at = page.find('<', at + 1)) {
    const std::string tag = page.substr(at, page.find('>', at) - at);
    auto attribute = [&tag](const std::string& name) {
      const std::size_t start = tag.find(" " + name + "=\"");
      if (start == std::string::npos) return std::string();
      const std::size_t value = start + name.size() + 3;
      return tag.substr(value, tag.find('"', value) - value);
    };
    const bool marked = tag.find(" checked") != std::string::npos || tag.find(" selected") != std::string::npos;
    if (tag.starts_with("<select")) {
      list = attribute("name");
    } else if (tag.starts_with("<option")) {
      if (marked) state.push_back(list + "=" + attribute("value"));
    } else if (tag.starts_with("<input")) {
      const std::string type = attribute("type");
      if (type == "text" || ((type == "radio" || type == "checkbox") && marked))
        state.push_back(attribute("name") + "=" + attribute("value"));
    }
  }
  return state;
}

}  // namespace web_test
