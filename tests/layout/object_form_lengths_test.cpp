#include "layout/object_form_lengths.h"

#include <gtest/gtest.h>

namespace {

using namespace form_lengths;

TEST(FormLengths, ReadsTypedTextAsMillimetres) {
  struct Case {
    const char* text;
    double base;
    int unit;
    double millimetres;
  };
  const Case cases[] = {
      {"50%", 200, kMillimetres, 100},   // half of the base
      {"*3", 100, kMillimetres, 300},    // three times the base
      {"2/3", 90, kMillimetres, 60},     // two thirds of the base
      {"0/2", 90, kMillimetres, 45},     // a 0 counts as 1
      {"3/0", 90, kMillimetres, 270},
      {"10cm", 1, kInches, 100},         // its own unit wins over the operator's
      {"1.5m", 1, kMillimetres, 1500},
      {"20mm", 1, kMillimetres, 20},     // millimetres, not metres
      {"20mm", 1, kInches, 20},
      {"2", 1, kInches, 50.8},
      {"3", 1, kCentimetres, 30},
      {"0.5", 1, kMetres, 500},
      {"12.5", 1, kMillimetres, 12.5},
      {" -4.5", 1, kMillimetres, -4.5},
      {"12.5.3", 1, kMillimetres, 12.5},  // the leading number only
      {".5", 1, kMillimetres, 0.5},
      {"abc", 7, kMillimetres, 0},        // no number
      {"", 7, kInches, 0},
      {"*", 7, kMillimetres, 0},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(ReadLength(c.text, c.base, c.unit), c.millimetres, 1e-9) << '"' << c.text << "\" unit " << c.unit;
  }
}

TEST(FormLengths, WritesMillimetresInTheUnit) {
  struct Case {
    double millimetres;
    int unit;
    const char* text;
  };
  const Case cases[] = {
      {1234.567, kMillimetres, "1234.57"},
      {50.8, kInches, "2.000"},
      {25, kCentimetres, "2.50"},
      {1500, kMetres, "1.50"},
      {0, kMillimetres, "0.00"},
  };
  for (const Case& c : cases) EXPECT_EQ(WriteLength(c.millimetres, c.unit), c.text) << c.millimetres << " unit " << c.unit;
  // What the form writes reads back as the same length (metres keep two decimals).
  for (int unit : {kMillimetres, kInches, kCentimetres, kMetres})
    EXPECT_NEAR(ReadLength(WriteLength(1270, unit), 1, unit), 1270, 1e-9) << unit;
}

}  // namespace
