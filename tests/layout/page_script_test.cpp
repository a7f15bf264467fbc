#include "layout/page_script.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace page_script {
namespace {

// Lines as the writers of the system produce them: tokenized and formatted again they
// must come back byte for byte.
TEST(PageScript, LinesFormatBackToTheSameText) {
  const char* lines[] = {
      "TEXT:10.000000,20.500000,0,3,0,LEFT,Hello",
      "TEXT: 1.000000,1000.000000,20,3,0,LEFT,1 m",                   // blank after the colon
      "TEXT:5,10,50,3,0,LEFT,Red, green, and blue",                    // commas in the text
      "TEXT:  3.5, 10.0,0,4,180,CENTER,12",                            // "%5.1f" numbers
      "TEXT:1.50,2.25,10.00,3,0,RIGHT,x",                              // "%.2f" numbers
      "TEXT:0.000000,0.000000,0,5,0,LEFT,",                            // an empty text
      "COLOR:  1.5,  2.5, 27.0,  9.0,CHANNEL,0,0,0,0,0,0,",            // "%5.1f" and CHANNEL
      "COLOR:5,22,30,20,CHANNEL,255,0,0,0,",
      "COLOR:0,0,14,14,SPOT,0,0,255,",
      "COLOR:10.000000,16.000000,20.000000,10.000000,SPOT,1,2,3,4,5,6,7,8,9,10,11,12,Cyan 2",
      "COLOR:1.00,2.00,3.00,4.00,SPOT,7,8,17",                         // a name that is a number
      "COLOR:0,7,20,20,RGB,2,2,2",
      "COLOR:0,7,20,20,RGBI,255,0,0,Red",
      "COLOR:-1.000000,2.000000,3.000000,4.000000,LAB,50.000000,-20.500000,3.250000,Skin",
  };
  for (const char* line : lines) {
    platform::Result<Item> item = parseLine(line);
    ASSERT_TRUE(item.ok()) << line << ": " << item.error();
    EXPECT_EQ(formatLine(*item), line);
  }
}

TEST(PageScript, TokenizesTheFieldsOfEachStatement) {
  platform::Result<Item> text = parseLine("TEXT:  3.5, 10.0,0,4,180,CENTER,a,b");
  ASSERT_TRUE(text.ok());
  const TextItem& t = std::get<TextItem>(*text);
  EXPECT_EQ(t.x, (Number{3.5, fixedStyle(1, 5)}));
  EXPECT_EQ(t.y, (Number{10.0, fixedStyle(1, 5)}));
  EXPECT_EQ(t.width, wholeNumber(0));
  EXPECT_EQ(t.size.value, 4);
  EXPECT_EQ(t.angle, 180);
  EXPECT_EQ(t.alignment, Alignment::kCenter);
  EXPECT_EQ(t.text, "a,b");

  platform::Result<Item> channel = parseLine("COLOR:5,22,30,20,CHANNEL,255,0,9,0,0,0,");
  ASSERT_TRUE(channel.ok());
  const ColourItem& c = std::get<ColourItem>(*channel);
  EXPECT_EQ(c.colour.type, ColourType::kChannel);
  ASSERT_EQ(c.colour.values.size(), 6u);
  EXPECT_EQ(c.colour.values[2].value, 9);
  EXPECT_EQ(c.name, "");

  platform::Result<Item> chart = parseLine("COLOR:1,2,3,4,SPOT,1,2,3,4,5,6,7,8,9,10,11,12,Cyan 2");
  ASSERT_TRUE(chart.ok());
  const ColourItem& spot = std::get<ColourItem>(*chart);
  EXPECT_EQ(spot.colour.values.size(), 12u);
  EXPECT_EQ(spot.name, "Cyan 2");

  platform::Result<Item> lab = parseLine("COLOR:1,2,3,4,LAB,50.5,-3.25,7.0");
  ASSERT_TRUE(lab.ok());
  EXPECT_DOUBLE_EQ(std::get<ColourItem>(*lab).colour.values[1].value, -3.25);
  EXPECT_EQ(std::get<ColourItem>(*lab).name, "");
}

TEST(PageScript, RefusesHostileLinesWithAReason) {
  const std::string tooManyInks = "COLOR:1,2,3,4,SPOT," + [] {
    std::string values;
    for (int i = 0; i < 65; ++i) values += "1,";
    return values;
  }();
  const std::string lines[] = {
      "",
      "IMAGE:a.tif,0,1,2",
      "TEXT:1,2,3",                        // missing fields
      "TEXT:a,2,0,3,0,LEFT,x",             // not a number
      "TEXT:1,2,0,3,1.5,LEFT,x",           // angle not whole
      "TEXT:1,2,0,3,0,,x",                 // no alignment
      "TEXT:1,2,0,3,0,LEFT",               // no text field
      "COLOR:1,2,3,4",                     // no type
      "COLOR:1,2,3,4,",                    // empty type
      "COLOR:1,2,3,4,RGB,1,2",             // missing value
      "COLOR:1,2,3,4,RGB,1,2,3,Red,extra", // too many fields
      "COLOR:1,2,3,4,RGB,1,2,256",         // beyond a byte
      "COLOR:1,2,3,4,RGB,1,-1,3",
      "COLOR:1,2,3,4,RGB,1,x,3",
      "COLOR:1,2,3,4,RGB,1,2.5,3",         // a byte must be whole
      "COLOR:1,2,3,4,CMYK,1,2,3,4",        // unknown type
      "COLOR:1,2,3,4,SPOT,",               // no ink values
      "COLOR:1,2,3,4,SPOT,5",              // one field: a name without values
      "COLOR:1,2,3,4,SPOT,1,x,3,",
      "COLOR:1e3,2,3,4,RGB,1,2,3",         // exponents are not written by anyone
      "COLOR:nan,2,3,4,RGB,1,2,3",
      "COLOR:1.,2,3,4,RGB,1,2,3",
      "COLOR:2000000,2,3,4,RGB,1,2,3",     // beyond a kilometre
      "COLOR:1,2,3,4,LAB,50,1e9,0",
      "COLOR:1,2,3,4,LAB,50,5000,0",       // Lab beyond range
      "COLOR:1 ,2x,3,4,RGB,1,2,3",
      tooManyInks,
  };
  for (const std::string& line : lines) {
    platform::Result<Item> item = parseLine(line);
    EXPECT_FALSE(item.ok()) << line;
    EXPECT_FALSE(item.error().empty()) << line;
  }
}

TEST(PageScript, FormatterCutsWhatCouldNotBeReadBack) {
  TextItem text;
  text.x = fixedNumber(1);
  text.y = fixedNumber(2);
  text.text = "first line\r\nsecond line";
  EXPECT_EQ(formatTextLine(text), "TEXT:1.000000,2.000000,0,3,0,LEFT,first line");

  ColourItem colour{fixedNumber(0), fixedNumber(0), wholeNumber(10), wholeNumber(10), rgbColour(1, 2, 3), "W87G7,1 2 3"};
  EXPECT_EQ(formatColourLine(colour), "COLOR:0.000000,0.000000,10,10,RGB,1,2,3,W87G7");
  colour.colour = inkColour(ColourType::kSpot, {10, 20});
  colour.name = "";
  EXPECT_EQ(formatColourLine(colour), "COLOR:0.000000,0.000000,10,10,SPOT,10,20,");
  // "%d" of a negative fraction writes "0", never "-0".
  EXPECT_EQ(formatNumber(wholeNumber(-0.4)), "0");
  EXPECT_EQ(formatNumber({2.25, fixedStyle(1, 6)}), "   2.2");
}

// What a parse gives must format to a line that parses to the same again, whatever the
// input: a name ends at a line break as the formatter cuts it, and a number keeps no more
// decimals than the formatter writes.
TEST(PageScript, ParsedLinesFormatAndParseBackTheSame) {
  const std::string sixtyDecimals = "0." + std::string(59, '0') + "1";
  const std::string manyDecimals = "1.25" + std::string(60, '3');
  const std::string lines[] = {
      "COLOR:0,0,1,1,SPOT,10,Cyan\rjunk",
      "COLOR:0,0,1,1,RGB,1,2,3,Red\n2",
      "COLOR:" + sixtyDecimals + ",0,1,1,RGB,1,2,3",
      "COLOR:   " + manyDecimals + ",0,1,1,LAB,50.0,-" + manyDecimals + ",0.0",
      "TEXT:" + manyDecimals + ",2,0,3,0,LEFT,x\ry",
  };
  for (const std::string& line : lines) {
    platform::Result<Item> first = parseLine(line);
    ASSERT_TRUE(first.ok()) << line << ": " << first.error();
    const std::string formatted = formatLine(*first);
    platform::Result<Item> second = parseLine(formatted);
    ASSERT_TRUE(second.ok()) << formatted << ": " << second.error();
    EXPECT_EQ(*second, *first) << line;
    EXPECT_EQ(formatLine(*second), formatted);
  }
  EXPECT_EQ(std::get<ColourItem>(*parseLine(lines[0])).name, "Cyan");
  EXPECT_EQ(std::get<ColourItem>(*parseLine(lines[1])).name, "Red");
  const Number rounded = std::get<ColourItem>(*parseLine(lines[3])).x;
  EXPECT_EQ(rounded.style, fixedStyle(50, 3 + static_cast<int>(manyDecimals.size())));
  EXPECT_DOUBLE_EQ(rounded.value, 1.25 + 1.0 / 300);
}

// The print server's reading: SPOT and CHANNEL take one value per printer channel before a
// name, numbers are read as the C library reads them, colour values are held to a byte,
// and an unknown type gives no colour; what was read so is noted.
TEST(PageScript, APrinterReadsColoursByItsChannelCount) {
  struct Case {
    const char* values;  // after "COLOR:0,0,1,1,"
    std::size_t channels;
    std::vector<double> expected;
    const char* name;
    std::size_t notes;
  };
  const Case cases[] = {
      {"CHANNEL,0,0,0,255", 4, {0, 0, 0, 255}, "", 0},      // a last value without its comma
      {"CHANNEL,0,0,0,255", 3, {0, 0, 0}, "255", 0},        // more fields than channels: a name
      {"SPOT,7,8,17", 4, {7, 8, 17}, "", 0},
      {"SPOT,10,20,", 4, {10, 20}, "", 0},                  // the writer's form reads as ever
      {"SPOT,10,20,Cyan", 4, {10, 20}, "Cyan", 0},
      {"SPOT,10,20,3M Blue", 4, {10, 20}, "3M Blue", 0},
      {"SPOT,1,2,3,4,5,6,7,8,9,10,11,12,Cyan 2", 6, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, "Cyan 2", 0},
      {"SPOT,", 4, {}, "", 0},
      {"CHANNEL,255.0,300,-5,x,", 4, {255, 255, 0, 0}, "", 4},
      {"RGB,255.0,256,7,Red,more,fields", 3, {255, 255, 7}, "Red", 3},
      {"LAB,50.5x,5000,0", 3, {50.5, 1000, 0}, "", 2},
  };
  for (const Case& c : cases) {
    platform::Result<ColourReading> read = readColourValues(std::string("0,0,1,1,") + c.values, c.channels);
    ASSERT_TRUE(read.ok()) << c.values << ": " << read.error();
    EXPECT_TRUE(read->coloured) << c.values;
    std::vector<double> values;
    for (const Number& value : read->item.colour.values) values.push_back(value.value);
    EXPECT_EQ(values, c.expected) << c.values;
    EXPECT_EQ(read->item.name, c.name) << c.values;
    EXPECT_EQ(read->notes.size(), c.notes) << c.values;
  }

  platform::Result<ColourReading> unknown = readColourValues("1e1,0,1,1,CMYK,Paper,2,3", 4);
  ASSERT_TRUE(unknown.ok());
  EXPECT_FALSE(unknown->coloured);
  EXPECT_EQ(unknown->item.name, "Paper");
  EXPECT_EQ(unknown->item.x.value, 10);
  ASSERT_EQ(unknown->notes.size(), 2u);
  EXPECT_EQ(unknown->notes[1], "the colour type \"CMYK\" is unknown: the patch has no colour of its own");

  // What would cost memory or has no value at all is still refused.
  std::string manyInks = "0,0,1,1,SPOT,";
  for (int i = 0; i < 65; ++i) manyInks += "1,";
  for (const std::string& values : {std::string("0,0,1,1"), std::string("0,0,1,1,RGB,1,2"),
                                    std::string("2000000,0,1,1,RGB,1,2,3"), manyInks}) {
    EXPECT_FALSE(readColourValues(values, 4).ok()) << values;
  }
}

TEST(PageScript, APrinterReadsTextsAsTheCLibraryDoes) {
  platform::Result<TextReading> read = readTextValues("nan,2.5mm,0,3,90.0,,Hello\rworld");
  ASSERT_TRUE(read.ok()) << read.error();
  EXPECT_EQ(read->item.x.value, 0);
  EXPECT_EQ(read->item.y.value, 2.5);
  EXPECT_EQ(read->item.angle, 90);
  EXPECT_EQ(read->item.alignment, Alignment::kCenter);
  EXPECT_EQ(read->item.text, "Hello");
  EXPECT_EQ(read->notes, (std::vector<std::string>{"x \"nan\" is read as 0.000000", "y \"2.5mm\" is read as 2.500000",
                                                   "the angle \"90.0\" is read as 90"}));
  EXPECT_FALSE(readTextValues("0,0,0").ok());
  EXPECT_FALSE(readTextValues("0,0,0,5e6,0,LEFT,x").ok());  // five kilometres high
}

TEST(PageScript, ColourSpecsAcceptATrailingComma) {
  struct Case {
    const char* text;
    bool ok;
    std::size_t values;
  };
  const Case cases[] = {
      {"SPOT,10,20,", true, 2}, {"SPOT,10,20", true, 2}, {"CHANNEL,0,", true, 1},
      {"RGB,1,2,3", true, 3},   {"LAB,50.0,1.0,-2.0,", true, 3}, {"RGB,1,2", false, 0},
      {"SPOT,", false, 0},      {"", false, 0},          {"GREY,5", false, 0},
  };
  for (const Case& c : cases) {
    platform::Result<ColourSpec> spec = parseColourSpec(c.text);
    EXPECT_EQ(spec.ok(), c.ok) << c.text;
    if (spec.ok()) {
      EXPECT_EQ(spec->values.size(), c.values) << c.text;
    }
  }
  EXPECT_EQ(formatColourSpec(*parseColourSpec("SPOT,10,20")), "SPOT,10,20,");
}

// A composer takes as many ink values as its calibration has channels.
TEST(PageScript, InkValuesFitTheChannelCount) {
  const ColourSpec twelve = inkColour(ColourType::kSpot, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
  EXPECT_EQ(inkValuesFor(twelve, 6), (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6}));
  const ColourSpec two = inkColour(ColourType::kChannel, {200, 100});
  EXPECT_EQ(inkValuesFor(two, 4), (std::vector<std::uint8_t>{200, 100, 0, 0}));
  EXPECT_TRUE(inkValuesFor(rgbColour(1, 2, 3), 4).empty());
}

}  // namespace
}  // namespace page_script
