/*
 * Chooses the edition from whole-argument switches, tested in kSwitches order, and falls back to
 * the program name. It also maps each edition to a properties-form template number.
 */
#include "app/startup/editions.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "platform/paths.h"

namespace {

struct EditionSwitch {
  std::string_view text;
  int edition;
};

// In the order they are tested.
constexpr std::array<EditionSwitch, 5> kSwitches{{
    {"-wz", kEditionWz},
    {"-rb", kEditionRb},
    {"-pj", kEditionPj},
    {"-gn", kEditionGn},
    {"-hvn", kEditionHvn},
}};

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

std::string_view ProgramNameWithoutExtension(std::string_view path) {
  std::string_view name = platform::fileNameOf(path);
  const std::size_t dot = name.rfind('.');
  // A leading dot is no extension, so ".profile" stays whole.
  return dot == std::string_view::npos || dot == 0 ? name : name.substr(0, dot);
}

}  // namespace

int SelectEdition(const std::vector<std::string>& arguments) {
  // Starting at min(1, size) skips argv[0] and keeps an empty vector valid; switches match
  // case-sensitively, unlike the program name.
  for (const EditionSwitch& option : kSwitches)
    if (std::find(arguments.begin() + std::min<std::size_t>(1, arguments.size()), arguments.end(), option.text) !=
        arguments.end())
      return option.edition;
  // Example: {"/opt/tessarogn.bin"} gives kEditionGn, but {"TessaroGN", "-pj"} gives kEditionPj.
  if (!arguments.empty() && EqualsIgnoringCase(ProgramNameWithoutExtension(arguments[0]), kGnProgramName))
    return kEditionGn;
  return kEditionStandard;
}

int PropertiesFormTemplate(int edition) {
  switch (edition) {
    case kEditionWz:
    case kEditionHvn:
      return 236;
    case kEditionRb:
      return 255;
    case kEditionPj:
      return 132;
    case kEditionGn:
      return 278;
    // Standard and any unlisted edition take the default template.
    default:
      return 257;
  }
}
