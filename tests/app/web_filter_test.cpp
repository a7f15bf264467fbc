// The filter form: how a posted form body becomes the job lists' filter, and the form's
// page showing that filter again.

#include "app/web/job_list_filter.h"

#include <gtest/gtest.h>

#include "app/web/filter_form_page.h"
#include "foundation/dates/dates.h"
#include "tests/app/web_form_state.h"
#include "tests/app/web_job_log_fixture.h"

namespace {

using namespace web_test;

class WebFilterTest : public testing::Test {
 protected:
  void SetUp() override { PinTimeZone(); }
};

TEST_F(WebFilterTest, PostedDatesAreDecodedAndRead) {
  struct Case {
    const char* start;
    const char* end;
    const char* expectedStart;
    const char* expectedEnd;  // nullptr: left open
  };
  const Case cases[] = {
      {"01%2F03%2F2024%2010%3A30", "", "01/03/2024 10:30", nullptr},
      {"01/03/2024+10:30", "02%2F03%2F2024+08%3A05", "01/03/2024 10:30", "02/03/2024 08:05"},
      {"15-02-2024", "20.02.2024", "15/02/2024 00:00", "20/02/2024 00:00"},
  };
  for (const Case& c : cases) {
    const std::string body = std::string("type=normale&date_start=") + c.start + "&date_end=" + c.end + "&last_x=oggi";
    const web::JobListFilter filter = *web::FilterFromForm(body, kNow);
    EXPECT_EQ(ParseDate(c.expectedStart), filter.periodStart) << body;
    EXPECT_EQ(c.expectedEnd ? ParseDate(c.expectedEnd) : 0, filter.periodEnd) << body;
  }
}

// A typed date that is not one is told, not taken as some other day (a start of "abc"
// would list every job since 1979 while the form showed the last 30 days).
TEST_F(WebFilterTest, ADateThatIsNotADateIsToldInsteadOfFollowed) {
  struct Case {
    const char* start;
    const char* end;
    std::int64_t expectedStart;  // when the filter is taken
    std::int64_t expectedEnd;
    const char* refusal;  // nullptr: taken
  };
  const Case cases[] = {
      {"01%2F03%2F2024+10%3A30", "", ParseDate("01/03/2024 10:30"), 0, nullptr},
      {"01/03/2024", "31/03/2024+23:59", ParseDate("01/03/2024 00:00"), ParseDate("31/03/2024 23:59"), nullptr},
      // Empty: the period choice of the form.
      {"", "", kNow - kDay, 0, nullptr},
      {"", "yesterday", kNow - kDay, 0, nullptr},
      {"abc", "", 0, 0, "The start date \"abc\" was not understood"},
      {"31%2F02%2F2024", "", 0, 0, "The start date \"31/02/2024\" was not understood"},
      {"01/03", "", 0, 0, "The start date \"01/03\" was not understood"},
      {"01/03/2024", "soon", 0, 0, "The end date \"soon\" was not understood"},
      // A sign, a year that is not four digits, or one the log cannot hold.
      {"-1%2F01%2F2026", "", 0, 0, "The start date \"-1/01/2026\" was not understood"},
      {"01%2F01%2F0000+00%3A00", "", 0, 0, "The start date \"01/01/0000 00:00\" was not understood"},
      {"01/01/99999", "", 0, 0, "The start date \"01/01/99999\" was not understood"},
      {"01/03/24", "", 0, 0, "The start date \"01/03/24\" was not understood"},
      {"01/03/2024", "19/01/2038 03:15", 0, 0, "The end date \"19/01/2038 03:15\" was not understood"},
      // The log's first second is no "not set", which would list the last 30 days instead.
      {"01/01/1970+00:00", "19/01/2038 03:14", 1, 2147483640, nullptr},
  };
  for (const Case& c : cases) {
    const std::string body = std::string("type=normale&last_x=oggi&date_start=") + c.start + "&date_end=" + c.end;
    const platform::Result<web::JobListFilter> filter = web::FilterFromForm(body, kNow);
    if (c.refusal == nullptr) {
      ASSERT_TRUE(filter.ok()) << body << ": " << filter.error();
      EXPECT_EQ(c.expectedStart, filter->periodStart) << body;
      EXPECT_EQ(c.expectedEnd, filter->periodEnd) << body;
      continue;
    }
    ASSERT_FALSE(filter.ok()) << body;
    EXPECT_EQ(0u, filter.error().find(c.refusal)) << filter.error();
    EXPECT_NE(std::string::npos, filter.error().find("day/month/year hour:minute")) << "says how to write it";
  }
  EXPECT_EQ("The start date \"-1/01/2026\" was not understood: write it as day/month/year hour:minute, for example "
            "01/03/2024 10:30, between 01/01/1970 00:00 and 19/01/2038 03:14.",
            web::FilterFromForm("date_start=-1/01/2026", kNow).error());
}

TEST_F(WebFilterTest, PeriodChoicesCountBackFromThePost) {
  struct Case {
    const char* choice;
    std::int64_t start;
  };
  const Case cases[] = {
      {"mese", kNow - 30 * kDay},
      {"settimana", kNow - 7 * kDay},
      {"oggi", kNow - kDay},
      {"inizioanno", ParseDate("01/01/2024 00:00")},
      {"tutti", ParseDate("01/01/1980 01:00")},
      {"", 0},
      {"domani", 0},
  };
  for (const Case& c : cases) {
    const web::JobListFilter filter = *web::FilterFromForm(std::string("last_x=") + c.choice, kNow);
    EXPECT_EQ(c.start, filter.periodStart) << c.choice;
    EXPECT_EQ(0, filter.periodEnd) << "the end stays open: " << c.choice;
  }
}

TEST_F(WebFilterTest, ViewNamePageAndGrouping) {
  web::JobListFilter filter = *web::FilterFromForm(
      "type=estesa&name_string=Poster+%22A1%22%26more&item_number=50&group_name=on&last_x=mese", kNow);
  EXPECT_EQ('e', filter.viewMode);
  EXPECT_EQ("Poster \"A1\"&more", filter.nameFilter);
  EXPECT_EQ(50, filter.pageSize);
  EXPECT_TRUE(filter.grouped);
  EXPECT_EQ(0, filter.firstRow);

  filter = *web::FilterFromForm("type=normale&item_number=all", kNow);
  EXPECT_EQ('s', filter.viewMode);
  EXPECT_EQ(0, filter.pageSize);
  EXPECT_FALSE(filter.grouped);
  EXPECT_EQ("", filter.nameFilter);
}

TEST_F(WebFilterTest, OnlyTheFieldNamesCountNotTheirValues) {
  // A name filter that holds another field's name sets nothing else.
  const web::JobListFilter filter =
      *web::FilterFromForm("type=normale&name_string=type%3Destesa+group_name&item_number=20", kNow);
  EXPECT_EQ('s', filter.viewMode);
  EXPECT_FALSE(filter.grouped);
  EXPECT_EQ("type=estesa group_name", filter.nameFilter);
}

TEST_F(WebFilterTest, ValuesAreBoundedAtACharacterBoundary) {
  std::string name;
  for (int i = 0; i < 20; ++i) name += "%C3%A9";  // 40 bytes of é
  const web::JobListFilter filter = *web::FilterFromForm("name_string=" + name, kNow);
  EXPECT_EQ(30u, filter.nameFilter.size());
  EXPECT_EQ(web::FilterFromForm("item_number=99999999999999", kNow)->pageSize, 2147483647);
}

TEST_F(WebFilterTest, TheFormShowsTheFilterInForce) {
  using State = std::vector<std::string>;
  struct Case {
    const char* body;  // nullptr: nothing posted yet
    State shown;
  };
  const Case cases[] = {
      {nullptr,
       {"type=normale", "last_x=mese", "date_start=", "date_end=", "name_string=", "item_number=20"}},
      {"type=estesa&group_name=on&last_x=settimana&name_string=Poster+%22A1%22%26more&item_number=50",
       {"type=estesa", "group_name=on", "last_x=settimana", "date_start=", "date_end=",
        "name_string=Poster &quot;A1&quot;&amp;more", "item_number=50"}},
      {"type=normale&last_x=oggi&date_start=01%2F03%2F2024+10%3A30&date_end=02/03/2024+08:05&item_number=all",
       {"type=normale", "last_x=oggi", "date_start=01/03/2024 10:30", "date_end=02/03/2024 08:05", "name_string=",
        "item_number=all"}},
      // What the lists follow, not what was posted: no view is the extended one, an unknown
      // choice the last 30 days, an end without a start no end; a page size of a client's
      // own is offered with the others.
      {"last_x=domani&date_end=02%2F03%2F2024&item_number=35",
       {"type=estesa", "last_x=mese", "date_start=", "date_end=", "name_string=", "item_number=35"}},
  };
  for (const Case& c : cases) {
    const web::JobListFilter filter = c.body ? *web::FilterFromForm(c.body, kNow) : web::JobListFilter{};
    const std::string page = web::BuildFilterFormPage(filter);
    EXPECT_EQ(FormState(page), c.shown) << (c.body ? c.body : "nothing posted");
    EXPECT_NE(std::string::npos, page.find("action=\"/joblist_filter\"")) << "the form posts the filter";
  }
  const std::string sizes = web::BuildFilterFormPage(*web::FilterFromForm("item_number=35", kNow));
  EXPECT_LT(sizes.find("value=\"20\""), sizes.find("value=\"35\""));
  EXPECT_LT(sizes.find("value=\"35\""), sizes.find("value=\"50\""));
}

}  // namespace
