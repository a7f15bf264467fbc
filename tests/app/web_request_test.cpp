// Reading request heads: what the web service takes from a request line and its header
// lines, and which requests are refused, and why, instead of being read on.

#include "app/web/http_request.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "app/web/job_list_filter.h"

namespace {

using web::RequestHeadReader;
using Step = RequestHeadReader::Step;

struct Fed {
  Step step;
  std::size_t consumed;  // bytes fed up to the step
  web::HttpRequest request;
  web::Refusal refusal;  // when refused
};

Fed Feed(const std::string& bytes) {
  RequestHeadReader reader;
  Step step = Step::More;
  std::size_t consumed = 0;
  while (step == Step::More && consumed < bytes.size()) step = reader.Feed(bytes[consumed++]);
  return {step, consumed, reader.request(), reader.refusal()};
}

TEST(WebRequestTest, RequestLinesGiveMethodPathAndQuery) {
  struct Case {
    std::string head, method, path, query;
  };
  const Case cases[] = {
      {"GET / HTTP/1.1\r\nHost: x\r\n\r\n", "GET", "/", ""},
      {"GET /job_list_frame.html?n_first=20 HTTP/1.1\r\n\r\n", "GET", "/job_list_frame.html", "n_first=20"},
      {"POST /joblist_filter HTTP/1.1\r\nContent-Type: a\r\n\r\n", "POST", "/joblist_filter", ""},
      // Lines that end with LF alone, as some clients send them.
      {"HEAD /x HTTP/1.0\nAccept: */*\n\n", "HEAD", "/x", ""},
      // Blank lines before the request line are skipped.
      {"\r\n\r\nGET /a?b?c HTTP/1.1\r\n\r\n", "GET", "/a", "b?c"},
  };
  for (const Case& c : cases) {
    const Fed fed = Feed(c.head + "NEXT");
    EXPECT_EQ(Step::Done, fed.step) << c.head;
    EXPECT_EQ(c.head.size(), fed.consumed) << "the head must end at its empty line";
    EXPECT_EQ(c.method, fed.request.method);
    EXPECT_EQ(c.path, fed.request.path);
    EXPECT_EQ(c.query, fed.request.query);
    EXPECT_FALSE(fed.request.tooLong);
    EXPECT_EQ(0u, fed.request.bodyLength);
  }
}

TEST(WebRequestTest, OverlongMethodOrTargetIsMarkedNotCut) {
  const std::string target63 = "/" + std::string(62, 'a');
  struct Case {
    std::string line;
    bool tooLong;
  };
  const Case cases[] = {
      {"GET " + target63 + " HTTP/1.1", false},
      {"GET " + target63 + "b HTTP/1.1", true},
      {std::string(19, 'M') + " / HTTP/1.1", false},
      {std::string(20, 'M') + " / HTTP/1.1", true},
  };
  for (const Case& c : cases) {
    const Fed fed = Feed(c.line + "\r\n\r\n");
    EXPECT_EQ(Step::Done, fed.step);
    EXPECT_EQ(c.tooLong, fed.request.tooLong) << c.line;
    if (c.tooLong) {
      EXPECT_TRUE(fed.request.path.empty() && fed.request.method.empty());
    }
  }
}

TEST(WebRequestTest, BodyLengthsAndTheHeadsThatAreRefused) {
  using web::Refusal;
  struct Case {
    std::string header;
    std::optional<Refusal> refusal;  // nothing: the head is taken
    std::size_t bodyLength;
  };
  const Case cases[] = {
      {"Content-Length: 12", std::nullopt, 12},
      {"content-length:7", std::nullopt, 7},
      {"Content-Length: 1023", std::nullopt, 1023},
      {"Content-Length: 1024", Refusal::BodyTooLong, 0},
      {"Content-Length: 99999999999999999999999", Refusal::BodyTooLong, 0},
      {"Content-Length: -5", Refusal::BadBodyLength, 0},
      {"Content-Length: 12abc", Refusal::BadBodyLength, 0},
      {"Content-Length: 99999999999999999999999x", Refusal::BadBodyLength, 0},
      {"Content-Length: ", Refusal::BadBodyLength, 0},
      {"Content-Length: 5 6", Refusal::BadBodyLength, 0},
      // Told the length more than once, the reader takes it only when every one agrees:
      // otherwise the body's end, and so the next request's start, is not known.
      {"Content-Length: 5\r\nContent-Length: 5", std::nullopt, 5},
      {"Content-Length: 5, 5", std::nullopt, 5},
      {"Content-Length: 12\r\nContent-Length: 5", Refusal::ConflictingBodyLengths, 0},
      {"Content-Length: 5,6", Refusal::ConflictingBodyLengths, 0},
      {"Content-Length: 5\r\nContent-Length: 5, 7", Refusal::ConflictingBodyLengths, 0},
      {"Content-Length: 5,", Refusal::BadBodyLength, 0},
      {"Content-Length: 5, 2000", Refusal::BodyTooLong, 0},
      {"Transfer-Encoding: chunked", Refusal::ChunkedBody, 0},
      // A header line is a name directly followed by its colon: read on, a length or
      // chunking written otherwise would be missed and the body taken as the next request.
      {"Content-Length : 41", Refusal::MalformedHeader, 0},
      {"Content-Length\t: 41", Refusal::MalformedHeader, 0},
      {"Transfer-Encoding : chunked", Refusal::MalformedHeader, 0},
      {"Content-Length 41", Refusal::MalformedHeader, 0},
      {": 41", Refusal::MalformedHeader, 0},
      {"Content-Length: 5\r\n Content-Length: 41", Refusal::MalformedHeader, 0},  // folded lines
      {"Accept: text/html,\r\n\t*/*", Refusal::MalformedHeader, 0},
      {" Content-Length: 41", Refusal::MalformedHeader, 0},
      // A CR ends a line only before its LF. Taken for a blank, a bare CR would hide the
      // length after it; lines ended by CR alone would never end.
      {"Host: x\rContent-Length: 41", Refusal::BareCarriageReturn, 0},
      {"Content-Length:\r41", Refusal::BareCarriageReturn, 0},
      {"Content-Length: 5\r\r", Refusal::BareCarriageReturn, 0},
      {"X-Empty:", std::nullopt, 0},
      {"X-Odd-Name!#$%&'*+.^_`|~9:  value : with colons", std::nullopt, 0},
      {"X-Content-Length: 5000", std::nullopt, 0},
  };
  for (const Case& c : cases) {
    const Fed fed = Feed("POST /joblist_filter HTTP/1.1\r\n" + c.header + "\r\n\r\n");
    EXPECT_EQ(c.refusal ? Step::Refused : Step::Done, fed.step) << c.header.substr(0, 40);
    if (c.refusal) {
      EXPECT_EQ(*c.refusal, fed.refusal) << c.header.substr(0, 40);
    } else {
      EXPECT_EQ(c.bodyLength, fed.request.bodyLength) << c.header.substr(0, 40);
    }
  }
}

// A CR without its LF is refused at the byte after it, wherever it stands: lines ended by CR
// alone are refused on their second line, not left waiting for an LF that never comes.
TEST(WebRequestTest, ABareCarriageReturnIsRefusedAtTheByteAfterIt) {
  struct Case {
    std::string refusedAt;  // the head up to the byte that is refused
    std::string rest;
  };
  const Case cases[] = {
      {"GET / HTTP/1.1\rH", "ost: x\r\r"},
      {"GET /\r ", "HTTP/1.1\r\n\r\n"},
      {"\r\r", "GET / HTTP/1.1\r\n\r\n"},
      {"POST /joblist_filter HTTP/1.1\r\nContent-Length: 5\r\r", "\n\r\ntype="},
      // A line at its limit: its CR is let in as the start of its end, and no further.
      {"GET /" + std::string(1018, 'a') + "\rX", "\r\n\r\n"},
  };
  for (const Case& c : cases) {
    const Fed fed = Feed(c.refusedAt + c.rest);
    EXPECT_EQ(Step::Refused, fed.step) << c.refusedAt;
    EXPECT_EQ(web::Refusal::BareCarriageReturn, fed.refusal) << c.refusedAt;
    EXPECT_EQ(c.refusedAt.size(), fed.consumed) << c.refusedAt;
  }
}

// A line is measured without its end: the same line is taken, or refused, whether it ends
// with CR LF or LF alone.
TEST(WebRequestTest, TheLineLimitCountsALineWithoutItsEnd) {
  struct Case {
    std::size_t length;  // bytes of the line before its end
    bool refused;
  };
  const Case cases[] = {{1022, false}, {1023, false}, {1024, true}, {1025, true}};
  // A line of `length` bytes: the request line, or a header line after a short one.
  const auto requestLine = [](std::size_t length) {
    const std::string start = "GET /", end = " HTTP/1.1";
    return start + std::string(length - start.size() - end.size(), 'a') + end;
  };
  const auto headerLine = [](std::size_t length) {
    const std::string name = "Referer: ";
    return name + std::string(length - name.size(), 'r');
  };
  for (const Case& c : cases) {
    for (const std::string lineEnd : {"\r\n", "\n"}) {
      for (const bool header : {false, true}) {
        const std::string line = header ? headerLine(c.length) : requestLine(c.length);
        ASSERT_EQ(c.length, line.size());
        const std::string head = header ? "GET / HTTP/1.1" + lineEnd + line + lineEnd + lineEnd
                                        : line + lineEnd + lineEnd;
        const Fed fed = Feed(head);
        SCOPED_TRACE(std::to_string(c.length) + (header ? "-byte header line" : "-byte request line") +
                     (lineEnd == "\n" ? " ending LF" : " ending CR LF"));
        EXPECT_EQ(c.refused ? Step::Refused : Step::Done, fed.step);
        if (c.refused) {
          EXPECT_EQ(web::Refusal::LineTooLong, fed.refusal);
        } else {
          EXPECT_EQ(head.size(), fed.consumed);
        }
      }
    }
  }
}

// A head of `lines` lines (the request line and header lines) of `bytes` bytes in all, its
// empty line and every line end counted; the header lines are filler of up to 1000 bytes.
std::string HeadOf(std::size_t lines, std::size_t bytes, const std::string& lineEnd) {
  std::string head = "GET / HTTP/1.1" + lineEnd;
  for (std::size_t line = 1; line < lines; ++line) {
    const std::size_t left = bytes - head.size() - lineEnd.size();
    const std::size_t fill = std::min<std::size_t>(1000, left / (lines - line) - lineEnd.size() - 7);
    head += "X-Fill:" + std::string(fill, 'f') + lineEnd;
  }
  return head + lineEnd;
}

// The head is bounded as a whole, not only line by line: at most 100 lines (the request line
// and its header lines) and 32768 bytes (line ends, and blank lines before the request line,
// counted). Past either, the request is refused at once, at the line or byte that breaks it.
TEST(WebRequestTest, TheHeadIsBoundedInLinesAndBytes) {
  struct Case {
    std::string what;
    std::string head;
    std::size_t refusedAt;  // the bytes fed when refused; 0: the head is taken
  };
  // The bytes up to the end of the head's 101st line.
  const auto through101Lines = [](const std::string& head) {
    std::size_t at = 0;
    for (int line = 0; line < 101; ++line) at = head.find('\n', at) + 1;
    return at;
  };
  std::vector<Case> cases;
  for (const std::string lineEnd : {"\r\n", "\n"}) {
    const std::string end = lineEnd == "\n" ? " ending LF" : " ending CR LF";
    const std::string lines101 = HeadOf(101, 2000, lineEnd), lines10000 = HeadOf(10000, 200000, lineEnd);
    std::string blankLines;
    for (int i = 0; i < 40000; ++i) blankLines += lineEnd;
    cases.push_back({"100 lines" + end, HeadOf(100, 2000, lineEnd), 0});
    cases.push_back({"101 lines" + end, lines101, through101Lines(lines101)});
    cases.push_back({"10,000 lines" + end, lines10000, through101Lines(lines10000)});
    ASSERT_EQ(32768u, HeadOf(40, 32768, lineEnd).size());
    cases.push_back({"32768 bytes" + end, HeadOf(40, 32768, lineEnd), 0});
    cases.push_back({"32769 bytes" + end, HeadOf(40, 32769, lineEnd), 32769});
    cases.push_back({"blank lines before the request line" + end, blankLines + "GET / HTTP/1.1" + lineEnd + lineEnd,
                     32769});
  }
  // A few blank lines before the request line are not lines of the head.
  cases.push_back({"blank lines and 100 lines", "\r\n\r\n\r\n" + HeadOf(100, 2000, "\r\n"), 0});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Fed fed = Feed(c.head);
    EXPECT_EQ(c.refusedAt != 0 ? Step::Refused : Step::Done, fed.step);
    if (c.refusedAt != 0) {
      EXPECT_EQ(web::Refusal::HeadTooLarge, fed.refusal);
      EXPECT_EQ(c.refusedAt, fed.consumed);
    } else {
      EXPECT_EQ(c.head.size(), fed.consumed);
    }
  }
}

// "Connection: close", or HTTP/1.0 without "Connection: keep-alive", asks for the connection
// to close after the answer; every other request leaves it open.
TEST(WebRequestTest, ARequestAsksToCloseWithConnectionCloseOrAsHttp10) {
  struct Case {
    std::string requestLine, headers;
    bool closeAfter;
  };
  const Case cases[] = {
      {"GET / HTTP/1.1", "", false},
      {"GET / HTTP/1.1", "Connection: close\r\n", true},
      {"GET / HTTP/1.1", "connection:CLOSE\r\n", true},
      {"GET / HTTP/1.1", "Connection: Upgrade, close\r\n", true},
      {"GET / HTTP/1.1", "Connection: keep-alive\r\nConnection: close\r\n", true},
      {"GET / HTTP/1.1", "Connection: keep-alive\r\n", false},
      {"GET / HTTP/1.1", "Connection: closed\r\n", false},
      {"GET / HTTP/1.1", "Connection: Upgrade\r\n", false},
      {"GET / HTTP/1.1", "X-Connection: close\r\nX-Note: Connection: close\r\n", false},
      {"GET / HTTP/1.0", "", true},
      {"GET / HTTP/1.0", "Connection: keep-alive\r\n", false},
      {"GET / HTTP/1.0", "Connection: Keep-Alive\r\n", false},
      {"GET / HTTP/1.0", "Connection: foo, keep-alive\r\n", false},
      {"GET / HTTP/1.0", "Connection: keep-alive, close\r\n", true},
      {"GET " + std::string(70, 'a') + " HTTP/1.0", "", true},  // a target too long asks the same
      {"GET /", "", false},
  };
  for (const Case& c : cases) {
    const Fed fed = Feed(c.requestLine + "\r\n" + c.headers + "\r\n");
    ASSERT_EQ(Step::Done, fed.step) << c.requestLine << " " << c.headers;
    EXPECT_EQ(c.closeAfter, fed.request.closeAfter) << c.requestLine << " " << c.headers;
  }
}

TEST(WebRequestTest, AnOverlongRequestLineIsRefusedAtItsLimit) {
  const Fed fed = Feed("GET /" + std::string(2000, 'a') + " HTTP/1.1\r\n\r\n");
  EXPECT_EQ(Step::Refused, fed.step);
  EXPECT_EQ(web::Refusal::LineTooLong, fed.refusal);
  EXPECT_EQ(web::kMaxRequestLine + 1, fed.consumed) << "the line is never kept past its limit";
}

TEST(WebRequestTest, FirstRowComesFromTheLastNumberOfAQueryNamingIt) {
  struct Case {
    const char* query;
    std::optional<std::int32_t> firstRow;
  };
  const Case cases[] = {
      {"n_first=40", 40},    {"n_first=", 0},           {"x=1&n_first=20", 20},
      {"n_first=7abc", 7},   {"n_first=99999999999", 2147483647},
      {"page=3", std::nullopt}, {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(c.firstRow, web::FirstRowFromQuery(c.query)) << c.query;
}

}  // namespace
