// Status texts made to fit the queue record: whole when they fit, long file names
// shortened in their middle, a reason's fault put first, and only then the end cut, never
// inside a character nor inside a file name.
#include "foundation/records/status_text_fit.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A design name of 40 characters, as textile houses name their designs.
const std::string kDesign = "Flowers_of_the_summer_garden_collection1";

bool IsUtf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const std::size_t length = lead < 0x80            ? 1
                               : (lead >> 5) == 0x6  ? 2
                               : (lead >> 4) == 0xE  ? 3
                               : (lead >> 3) == 0x1E ? 4
                                                     : 0;
    if (length == 0 || i + length > text.size()) return false;
    for (std::size_t k = 1; k < length; ++k)
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
    i += length;
  }
  return true;
}

std::string Repeated(std::string_view part, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += part;
  return text;
}

TEST(StatusTextFit, ALongReasonKeepsItsPointInTheRecord) {
  struct Case {
    const char* what;
    std::string text;
    std::string fitted;
  };
  const std::string roses = Repeated("薔薇", 10);
  const Case cases[] = {
      {"a short text", "Printing...", "Printing..."},
      {"a text that fills the field", std::string(79, 'x'), std::string(79, 'x')},
      {"one byte over, no names: the end is cut", std::string(80, 'x'), std::string(76, 'x') + "..."},
      {"one byte over: the name gives four characters for the dots",
       "Colourway 12 not found: " + kDesign + ".colorways has 3",
       "Colourway 12 not found: Flowers_of_the_summer...den_collection1.colorways has 3"},
      {"a path keeps its start and its extension",
       "Compute clipmask of /home/operator/designs/summer/" + kDesign + ".tif",
       "Compute clipmask of /home/operator/designs/summer...mmer_garden_collection1.tif"},
      {"the longest name gives way first, the shorter one stays whole",
       "Copy of Spring_roses_2026_v2.tif to " + kDesign + "_and_leaves.tif failed",
       "Copy of Spring_roses_2026_v2.tif to Flowers_of_the_su...1_and_leaves.tif failed"},
      {"the fault that shortened names cannot save comes first",
       kDesign + ".psd cannot be read: " + kDesign + ".colorways line 6: the design has no channel \"Spot Red\"",
       "The design has no channel \"Spot Red\" - Flower...1.psd cannot be read..."},
      {"a fault too long to come first keeps its place, the name as short as it gets",
       kDesign + ".tif cannot be read: the design is 400000 pixels wide, wider than any printer of the system "
                 "prints (374173 pixels: 3300 mm at 2880 dpi)",
       "Flower...1.tif cannot be read: the design is 400000 pixels wide, wider than..."},
      {"the image layer's size refusal keeps its point; the name that has no room left goes whole",
       kDesign + ".tif cannot be read: the design is 400000 pixels wide; no printer prints over 374173",
       "The design is 400000 pixels wide; no printer prints over 374173..."},
      {"a short name shortened in its middle is not cut again after the fault",
       "t_w400_tiles.tif cannot be read: the design is 400000 pixels wide; no printer prints over 374173",
       "The design is 400000 pixels wide; no printer prints over 374173..."},
      {"a name that ends where the cut falls stays whole",
       "The printer asked for a page again after 2 of 4 passes, gave up on roses.tif, tulips.tif and lilies.tif",
       "The printer asked for a page again after 2 of 4 passes, gave up on roses.tif..."},
      {"a name the cut would split goes whole, with its quotes",
       "The printer asked for a page again after 2 of 4 passes and gave up on \"roses.tif\", \"tulips.tif\"",
       "The printer asked for a page again after 2 of 4 passes and gave up on..."},
      {"a name of multibyte characters is shortened between characters", roses + ".tif: picture row 12 is damaged",
       Repeated("薔薇", 5) + "...薇薔薇薔薇.tif: picture row 12 is damaged"},
      {"the cut backs off to a character boundary", "x" + Repeated("é", 50), "x" + Repeated("é", 37) + "..."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string fitted = FitStatusText(c.text);
    EXPECT_EQ(fitted, c.fitted);
    EXPECT_LE(fitted.size(), kStatusTextBytes);
    EXPECT_TRUE(IsUtf8(fitted));
  }
}

}  // namespace
