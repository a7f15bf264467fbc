/*
 * Checks that the number helpers format as C's printf does, accept a text only when all of it is a
 * number apart from surrounding blanks, and keep a decimal point under a decimal-comma locale.
 */
#include "platform/text_numbers.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <string>

namespace platform {
namespace {

TEST(TextNumbers, FormatsAsTheCFormatsDo) {
  EXPECT_EQ(formatFixed(12.345, 2), "12.35");
  EXPECT_EQ(formatFixed(-0.5, 0), "-0");
  // Width 5 with one decimal pads "3.0" with two spaces; a wider result such as "1234.6" is not
  // cut.
  EXPECT_EQ(formatFixed(3.0, 5, 1), "  3.0");
  EXPECT_EQ(formatFixed(1234.56, 5, 1), "1234.6");
  EXPECT_EQ(formatGeneral(0.1), "0.1");
  EXPECT_EQ(formatGeneral(1234567.0), "1.23457e+06");
  EXPECT_EQ(formatShortest(0.1), "0.1");
  EXPECT_EQ(formatInteger(-42), "-42");
}

TEST(TextNumbers, ParsesWholeTextsOnly) {
  struct Case {
    const char* text;
    std::optional<double> value;
  };
  const Case cases[] = {
      {"12.5", 12.5}, {"  -3.25\t", -3.25}, {"+7", 7.0}, {"1e3", 1000.0}, {"  3.0\r", 3.0},
      {"", std::nullopt}, {"   ", std::nullopt}, {"1,5", std::nullopt}, {"12abc", std::nullopt}, {"+-1", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(parseDouble(c.text), c.value) << '"' << c.text << '"';
  // 2147483648 is one more than the largest 32-bit int, so parseInteger must return a wider type.
  EXPECT_EQ(parseInteger(" 2147483648 "), 2147483648LL);
  EXPECT_EQ(parseInteger("1.5"), std::nullopt);
  EXPECT_EQ(parseFloat("0.25"), 0.25f);
}

// A locale with a decimal comma must not leak into files: the C library's own printf
// writes "1,5" there, our helpers keep "1.5" both ways.
TEST(TextNumbers, StayInCFormUnderADecimalCommaLocale) {
  // The name is copied because the next setlocale call may overwrite the string it returns.
  std::string previous = std::setlocale(LC_ALL, nullptr);
  const char* commaLocales[] = {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "it_IT.UTF-8"};
  bool switched = false;
  // The `||` stops at the first locale that is installed, so later ones are never tried.
  for (const char* name : commaLocales) switched = switched || std::setlocale(LC_ALL, name) != nullptr;
  if (!switched) GTEST_SKIP() << "no decimal-comma locale is installed here";

  char probe[16];
  std::snprintf(probe, sizeof probe, "%.1f", 1.5);
  EXPECT_STREQ(probe, "1,5");  // shows the locale really is in effect
  EXPECT_EQ(formatFixed(1.5, 1), "1.5");
  EXPECT_EQ(formatFixed(1234.5, 8, 2), " 1234.50");
  EXPECT_EQ(formatGeneral(0.25), "0.25");
  EXPECT_EQ(parseDouble("1.5"), 1.5);
  EXPECT_EQ(parseDouble("1,5"), std::nullopt);

  // Restores the starting locale, so later tests in the process do not run under a decimal comma.
  std::setlocale(LC_ALL, previous.c_str());
}

}  // namespace
}  // namespace platform
