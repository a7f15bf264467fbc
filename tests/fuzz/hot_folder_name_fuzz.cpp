// The names of pictures dropped into the hot folder: the input is a file name. A name
// with a control character asks for no print; a name that asks for one gives four sizes
// from 0 to the largest the folder takes, and those sizes, written into a name of the
// convention, are read back exactly. Splitting at a separator and joining again gives the
// name back, and replacing a text by itself changes nothing.

#include <charconv>
#include <cmath>
#include <string>
#include <vector>

#include "app/hotfolder/hot_folder_name.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

bool hasControlCharacter(std::string_view name) {
  for (const char c : name)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return true;
  return false;
}

std::string fixed(double value) {
  char text[512];
  const auto [end, error] = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed);
  fuzz::expect(error == std::errc{}, "a size cannot be written");
  return std::string(text, end);
}

std::string joined(const std::vector<std::string>& parts, char separator) {
  std::string text;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) text += separator;
    text += parts[i];
  }
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view name = fuzz::asText(data, size);

  const std::optional<HotFolderPrintSize> print = ParseHotFolderName(name);
  if (hasControlCharacter(name)) fuzz::expect(!print, "a name with a control character asks for a print");
  if (print) {
    for (const double value : {print->width, print->height, print->repeatWidth, print->repeatHeight})
      fuzz::expect(std::isfinite(value) && value >= 0 && value <= kMaxHotFolderNumber, "a size is out of range");
    const std::string conventional = "picture_" + fixed(print->width) + "_" + fixed(print->height) + "_" +
                                     fixed(print->repeatWidth) + "_" + fixed(print->repeatHeight) + ".tif";
    fuzz::expect(ParseHotFolderName(conventional) == print, "the sizes do not read back from a name");
  }
  fuzz::expect(MisnamedImageText(name).find(name) != std::string::npos, "the message does not name the file");

  const std::vector<std::string> parts = SplitText(name, '_');
  const std::string whole = joined(parts, '_');
  fuzz::expect(whole == name || whole + "_" == std::string(name), "the parts do not join back to the name");
  for (const std::string& part : parts) fuzz::expect(part.find('_') == std::string::npos, "a part holds a separator");

  const std::string_view what = name.substr(0, std::min<std::size_t>(name.size(), 4));
  fuzz::expect(ReplaceAll(std::string(name), what, what) == name, "replacing a text by itself changed the name");
  fuzz::expect(ReplaceAll(std::string(name), ".tif", ".tif") == name, "replacing .tif by itself changed the name");
  return 0;
}
