// Status texts made to fit the queue record: whole when they fit, long file names
// shortened in their middle, a reason's fault put first, and only then the end cut, never
// inside a character nor inside a file name, which is one piece whatever it holds.
#include "foundation/records/status_text_fit.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace {

// A design name of 40 characters, as textile houses name their designs.
const std::string kDesign = "Flowers_of_the_summer_garden_collection1";
// One with blanks, as designers save them.
const std::string kRoses = "Rose garden summer collection 2026 final version";
// The print server's scratch folder is named after its printer, which may hold a blank.
const std::string kScratchCopy = "/tmp/Brennick-1000/printsrv-Tundra 1800/image4Fq9Zx.tmp";

// A calibration's name, which is the name of its folder.
const std::string kCalibration = "Cotton satin summer 2026 first run";

// Patterns the texts and their reasons are filled from, as their writers keep them.
// "<file> has no channel <n>" also fits a text and a reason that end so, and makes neither.
constexpr std::array<std::string_view, 8> kWriterTexts{
    "<file> cannot be read: <reason>",
    "<file> has no channel <n>",
    "Colourway <n> not found: <colourway file> has <m>",
    "Clip mask of <file> failed: <reason>",
    "Compute clipmask of <path>",
    "Cannot start <program folder>/jobnetd: <reason>",
    "Calibration <calibration>: its colour calibration is not finished",
    "Cannot read file '<file>': <reason>.",
};
// Reason patterns sit in named tables apart from the writers' texts. This one lets the scratch
// path in "cannot write <path>: <reason>" be taken as one piece, although the printer's folder in
// it holds a blank, as in the clip mask cases below.
constexpr std::array<std::string_view, 1> kScratchFileReasons{"cannot write <path>: <reason>"};
// These cover the colourway file after "cannot be read" and the calibration path after "Cannot
// read file", both of which hold blanks in the cases below.
constexpr std::array<std::string_view, 2> kFileReasons{"<colourway file> line <n>: <reason>",
                                                       "<path> is not a regular file"};
// One table, named "writers", holds all eight text patterns.
const QueueTextTable kWriterTables[] = {{"writers", kWriterTexts}};
// The two reason tables are passed in one array beside the text tables.
const QueueTextTable kReasonTables[] = {{"scratch files", kScratchFileReasons}, {"files", kFileReasons}};
// Texts and reasons together form the patterns FitStatusText is given in the loop below; the call
// without them finds names by their look.
const StatusTextPatterns kWriterPatterns{kWriterTables, kReasonTables};

// Checks only the byte structure of each sequence: a lead byte fixing a length of one to four,
// then that many minus one continuation bytes of the form 10xxxxxx. For é, C3 A9: 0xC3 >> 5 is
// 0x6, so two bytes, and 0xA9 & 0xC0 is 0x80.
bool IsUtf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    // A continuation byte, or a byte of 0xF8 or above, taken as a lead gives length 0, which fails
    // the text.
    const std::size_t length = lead < 0x80            ? 1
                               : (lead >> 5) == 0x6  ? 2
                               : (lead >> 4) == 0xE  ? 3
                               : (lead >> 3) == 0x1E ? 4
                                                     : 0;
    // A sequence that runs past the end fails too, which is how a cut inside a multibyte character
    // shows.
    if (length == 0 || i + length > text.size()) return false;
    for (std::size_t k = 1; k < length; ++k)
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
    i += length;
  }
  // Reaching the end exactly means every sequence was whole; an empty text passes.
  return true;
}

// Joins the given number of copies of part; zero or fewer gives an empty text.
std::string Repeated(std::string_view part, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += part;
  return text;
}

TEST(StatusTextFit, ALongReasonKeepsItsPointInTheRecord) {
  // The what field names the case in the failure trace; fitted is the exact result expected for
  // text.
  struct Case {
    const char* what;
    std::string text;
    std::string fitted;
    // Its names have no blanks, so they are found by their look where no pattern tells.
    bool namesByLook = true;
  };
  // Twenty characters of three bytes each, 60 bytes in all.
  const std::string roses = Repeated("薔薇", 10);
  // The 79-byte text is kept whole, while 80 bytes of x become 76 x's and three dots, 79 bytes.
  // Where a name can give way it pays for the dots: the 80-byte colourway text loses _gar from its
  // 40-character design name and gains the dots, ending at 79. The é case cuts at 76 bytes, inside
  // the 38th é, so it keeps 1 + 37 × 2 = 75 bytes before the dots. The rose name keeps ten
  // characters, the dots and five more: 30 + 3 + 15 + 31 = 79.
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
      {"the image layer's size refusal shows whole beside the name",
       "t_w400000_n.tif cannot be read: 400000 pixels wide; printers print up to 374173",
       "t_w400000_n.tif cannot be read: 400000 pixels wide; printers print up to 374173"},
      {"the image layer's size refusal shows whole beside a long name, shortened",
       kDesign + ".tif cannot be read: 1000000 pixels wide; printers print up to 374173",
       "Flower...1.tif cannot be read: 1000000 pixels wide; printers print up to 374173"},
      {"a fault that would push the file's name out when put first keeps its place, and the name",
       kDesign + ".tif cannot be read: the design is 400000 pixels wide; no printer prints over 374173",
       "Flower...1.tif cannot be read: the design is 400000 pixels wide; no printer..."},
      {"a short name shortened in its middle stays so where showing it whole would cut into a word",
       "t_w400_tiles.tif cannot be read: the design is 400000 pixels wide; no printer prints over 374173",
       "t_w400...s.tif cannot be read: the design is 400000 pixels wide; no printer..."},
      {"a fault comes first where the text in its order loses the file's name anyway",
       "The printer asked for a page again after 2 of 4 passes and gave up on roses.tif: the heads are dry",
       "The heads are dry - The printer asked for a page again after 2 of 4 passes a..."},
      {"a fault that leaves no room for the places keeps the mark that they were left off",
       "Printer not ready: the take-up unit reports a cloth jam; clear the fabric path, press Online",
       "The take-up unit reports a cloth jam; clear the fabric path, press Online - ..."},
      {"a name that ends where the cut falls stays whole",
       "The printer asked for a page again after 2 of 4 passes, gave up on roses.tif, tulips.tif and lilies.tif",
       "The printer asked for a page again after 2 of 4 passes, gave up on roses.tif..."},
      {"a name the cut would split goes whole, with its quotes",
       "The printer asked for a page again after 2 of 4 passes and gave up on \"roses.tif\", \"tulips.tif\"",
       "The printer asked for a page again after 2 of 4 passes and gave up on..."},
      {"a name of multibyte characters is shortened between characters", roses + ".tif: picture row 12 is damaged",
       Repeated("薔薇", 5) + "...薇薔薇薔薇.tif: picture row 12 is damaged"},
      {"the cut backs off to a character boundary", "x" + Repeated("é", 50), "x" + Repeated("é", 37) + "..."},
      {"a name with blanks is shortened as one piece and the fault stays whole",
       kRoses + ".tif cannot be read: the TIFF file is cut short",
       "Rose garden summe...inal version.tif cannot be read: the TIFF file is cut short", false},
      {"a colourway file of a name with blanks is one piece; its fault stays first",
       "Colourway 3 not found: " + kRoses + ".colorways has 2",
       "Colourway 3 not found: Rose garden summer co...26 final version.colorways has 2", false},
      {"a scratch folder with a blank is one piece of the path",
       "Clip mask of roses.tif failed: cannot write " + kScratchCopy + ": Permission denied",
       "Clip mask of roses.tif failed: cannot write /tmp/Br...Zx.tmp: Permission denied", false},
      {"a name that fits whole before the cut is shown whole; the path the cut would split goes whole",
       "Clip mask of t_w400000_n.tif failed: cannot write " + kScratchCopy + ": No space left on device",
       "No space left on device - Clip mask of t_w400000_n.tif failed: cannot write...", false},
      {"a program folder with a blank is one path with the program it holds",
       "Cannot start /home/operator/Tessaro II/build/bin/jobnetd: No such file or directory",
       "Cannot start /home/operator/Tessar...ild/bin/jobnetd: No such file or directory", false},
      {"a colourway file with blanks in a reason is one piece, left out whole where the cut falls in it",
       "Summer roses big.psd cannot be read: Summer roses big.colorways line 6: a colourway has no name",
       "A colourway has no name - Summer roses big.psd cannot be read...", false},
      {"a calibration folder with blanks in a reason is one piece of the path",
       "Cannot read file 'parms': /home/operator/.local/share/Brennick/Klt/" + kCalibration +
           "/parms is not a regular file.",
       "Cannot read file 'parms': /home/operator/....t run/parms is not a regular file.", false},
      {"a calibration's name is one piece", "Calibration " + kCalibration + ": its colour calibration is not finished",
       "Calibration Cotton satin su...first run: its colour calibration is not finished", false},
      {"a name is not shortened only to show more of a word the cut splits anyway",
       "Pre-rip of t_w400000_n.tif failed: the design is 400000 pixels wide, wider than any printer of the system "
       "prints (374173 pixels: 3300 mm at 2880 dpi)",
       "Pre-rip of t_w400000_n.tif failed: the design is 400000 pixels wide, wider t..."},
      {"line breaks become blanks, and those that end the text go", "Printer not ready:\rcheck the\ncable\r\n\n",
       "Printer not ready: check the cable"},
      {"a line break in a name: CR LF is one blank",
       "Calibration Cotton satin\r\nsummer 2026 first run: its colour calibration is not finished\r\n",
       "Calibration Cotton satin su...first run: its colour calibration is not finished", false},
  };
  // Every result is held to three rules: the exact expected text, the size bound and well-formed
  // UTF-8.
  for (const Case& c : cases) {
    // Names the case in any failure below, since all cases run inside this one test.
    SCOPED_TRACE(c.what);
    // The writers' patterns tell where the names are; a text no pattern makes has them found
    // by their look, which must come to the same where they hold no blank.
    std::vector<std::string> fits{FitStatusText(c.text, kWriterPatterns)};
    // Cases with blanks in their names set namesByLook to false and are checked only with the
    // patterns.
    if (c.namesByLook) fits.push_back(FitStatusText(c.text));
    for (const std::string& fitted : fits) {
      EXPECT_EQ(fitted, c.fitted);
      // Checked apart from the comparison, so a result that is too long is reported as such.
      EXPECT_LE(fitted.size(), kStatusTextBytes);
      // Catches a cut that falls inside a character, as the é and rose cases could.
      EXPECT_TRUE(IsUtf8(fitted));
    }
  }
}

}  // namespace
