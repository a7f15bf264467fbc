#include "foundation/dates/dates.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace {

// Runs every test in a zone with daylight saving (Rome: UTC+1 in winter, UTC+2 in summer),
// so that a date taken an hour off in summer shows.
class Dates : public testing::Test {
 protected:
  void SetUp() override {
    if (const char* zone = std::getenv("TZ")) savedZone_ = zone;
    setenv("TZ", "Europe/Rome", 1);
    tzset();
  }
  void TearDown() override {
    if (savedZone_)
      setenv("TZ", savedZone_->c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }

  static std::int64_t utc(int year, int month, int day, int hour, int minute) {
    std::tm calendar{};
    calendar.tm_year = year - 1900;
    calendar.tm_mon = month - 1;
    calendar.tm_mday = day;
    calendar.tm_hour = hour;
    calendar.tm_min = minute;
    return timegm(&calendar);
  }

 private:
  std::optional<std::string> savedZone_;
};

TEST_F(Dates, ParseReadsDayFirstPiecesInLocalTime) {
  struct Case {
    const char* text;
    std::int64_t expected;
  };
  const Case cases[] = {
      {"25/12/19 14:30", utc(2019, 12, 25, 13, 30)},
      {"15/07/2024 10:30", utc(2024, 7, 15, 8, 30)},  // summer time
      {"1-2-2021", utc(2021, 1, 31, 23, 0)},
      {"7.3", utc(1980, 3, 6, 23, 0)},
      {"1/1/60", utc(1959, 12, 31, 23, 0)},
      {"1/1/59", utc(2058, 12, 31, 23, 0)},
      {"1/1/100", utc(1999, 12, 31, 23, 0)},
      {"  31 / 05 / 2023 -- 18 : 45  ", utc(2023, 5, 31, 16, 45)},
      {"1/2/2021 3:04:59", utc(2021, 2, 1, 2, 4)},  // seconds are not read
      {"x/3/2022", utc(2022, 2, 27, 23, 0)},        // day 0 of March
      {"", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseDate(c.text), c.expected) << c.text;
}

TEST_F(Dates, AWholeDateIsReadOnlyWhenItIsADayOfTheCalendar) {
  struct Case {
    const char* text;
    std::optional<std::int64_t> expected;
  };
  const Case cases[] = {
      {"15/07/2024 10:30", utc(2024, 7, 15, 8, 30)},
      {"29-02-2024", utc(2024, 2, 28, 23, 0)},
      {" 1.3.2024  7:05 ", utc(2024, 3, 1, 6, 5)},
      // The first and the last minute the records hold, in Rome's time.
      {"01/01/1970 01:00", 0},
      {"19/01/2038 04:14", utc(2038, 1, 19, 3, 14)},
      // Not dates: ParseDate would take each as some other day.
      {"", std::nullopt},
      {"yesterday", std::nullopt},
      {"x/3/2022", std::nullopt},
      {"7.3", std::nullopt},  // no year
      {"1/3/2024 10h", std::nullopt},
      {"+1/3/2024", std::nullopt},
      {"-1/01/2026", std::nullopt},  // a sign, not the first of January
      {"01/-1/2026", std::nullopt},
      {"01/01/2026-", std::nullopt},
      {"31 / 12 / 1999 -- 23 : 59", std::nullopt},
      {"29/02/2023", std::nullopt},
      {"31/04/2024", std::nullopt},
      {"0/1/2024", std::nullopt},
      {"1/13/2024", std::nullopt},
      {"001/03/2024", std::nullopt},
      {"1/1/2024 24:00", std::nullopt},
      {"1/1/2024 10:60", std::nullopt},
      {"1/2/2021 3:04:59", std::nullopt},  // seconds are not read, so not accepted either
      {"99999999999/1/2024", std::nullopt},
      // A year of four digits, as written, and one the records can hold.
      {"01/03/24 10:30", std::nullopt},
      {"01/01/0000 00:00", std::nullopt},
      {"01/01/99999", std::nullopt},
      {"1/1/1965", std::nullopt},
      {"01/01/1970 00:59", std::nullopt},
      {"19/01/2038 04:15", std::nullopt},
      {"01/01/2039", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseWholeDate(c.text), c.expected) << c.text;
}

TEST_F(Dates, WholeDatesAreWrittenAsTheyAreRead) {
  EXPECT_EQ(FormatWholeDate(kFirstStoredTime), "01/01/1970 01:00");
  EXPECT_EQ(FormatWholeDate(kLastStoredTime), "19/01/2038 04:14");
  for (const std::int64_t time : {utc(2024, 7, 15, 8, 30), utc(1999, 12, 31, 22, 59), kFirstStoredTime})
    EXPECT_EQ(ParseWholeDate(FormatWholeDate(time)), time) << FormatWholeDate(time);
}

TEST_F(Dates, FormatWritesDayMonthAndTwoDigitYear) {
  std::int64_t march = utc(2021, 3, 7, 8, 5);  // 09:05 local
  EXPECT_EQ(FormatDate(march), "07/03/21");
  EXPECT_EQ(FormatDate(march, '.'), "07.03.21");
  EXPECT_EQ(FormatDateTime(march), "07/03/21 09:05");
  EXPECT_EQ(FormatDateTime(march, '-', '.'), "07-03-21 09.05");
  EXPECT_EQ(FormatDateTime(utc(1999, 12, 31, 22, 59)), "31/12/99 23:59");
  EXPECT_EQ(FormatDateTime(utc(2024, 7, 15, 8, 30)), "15/07/24 10:30");

  for (std::int64_t notSet : {std::int64_t{0}, std::int64_t{-1}}) {
    EXPECT_EQ(FormatDate(notSet), "No Date");
    EXPECT_EQ(FormatDateTime(notSet, '.', '.'), "No Date");
  }
}

TEST_F(Dates, WinterAndSummerTimesRoundTrip) {
  for (const char* text : {"15/01/24 10:30", "15/07/24 10:30", "31/03/24 01:59", "31/03/24 03:00",
                           "27/10/24 04:15", "01/08/99 00:00"})
    EXPECT_EQ(FormatDateTime(ParseDate(text)), text);
}

}  // namespace
