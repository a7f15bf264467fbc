// The web service over real sockets on an ephemeral port: the replies' wire format,
// keep-alive and closing when the client asks, the routes, requests that must not become files or requests, stopping
// with a client connected, a port already taken, the connection limit, a client that
// trickles its request, requests refused with a page that says why, and 200 clients at
// once. A few cases go through curl, as a browser's requests would.

#include "app/web/http_service.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/net/tcp_socket.h"
#include "tests/app/web_form_state.h"
#include "tests/app/web_job_log_fixture.h"
#include "tests/support/file_contents.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/wait_for.h"

namespace {

namespace fs = std::filesystem;
using namespace web_test;
using namespace std::chrono_literals;

struct Reply {
  std::string head;  // status line and header lines, each with CR LF, without the empty line
  std::string body;
  bool received = false;  // false: the connection closed or stayed silent instead
};

// A client speaking raw HTTP on one connection.
class RawClient {
 public:
  explicit RawClient(std::uint16_t port) {
    auto connected = platform::net::Connect("127.0.0.1", port, 5s);
    EXPECT_TRUE(connected) << connected.error();
    if (connected) connection_ = std::move(*connected);
  }

  bool Send(const std::string& bytes) {
    return connection_.SendAll(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), 5s);
  }

  // The next reply; one that does not come within `wait` is not received.
  Reply Receive(std::chrono::milliseconds wait = 20s) {
    Reply reply;
    std::size_t headEnd;
    while ((headEnd = pending_.find("\r\n\r\n")) == std::string::npos)
      if (!Fill(wait)) return reply;
    reply.head = pending_.substr(0, headEnd + 2);
    pending_.erase(0, headEnd + 4);
    const std::size_t length = std::stoul(Header(reply.head, "Content-Length"));
    while (pending_.size() < length)
      if (!Fill(wait)) return reply;
    reply.body = pending_.substr(0, length);
    pending_.erase(0, length);
    reply.received = true;
    return reply;
  }

  // True when the service closed the connection (no byte may come first).
  bool ClosedByService(std::chrono::milliseconds wait = 20s) {
    std::uint8_t byte;
    platform::Result<std::size_t> got = connection_.RecvSome(std::span(&byte, 1), wait);
    return got && *got == 0 && pending_.empty();
  }

  void Close() { connection_.close(); }

  static std::string Header(const std::string& head, const std::string& name) {
    const std::size_t at = head.find("\r\n" + name + ": ");
    if (at == std::string::npos) return "";
    const std::size_t start = at + name.size() + 4;
    return head.substr(start, head.find("\r\n", start) - start);
  }

 private:
  bool Fill(std::chrono::milliseconds wait) {
    std::uint8_t buffer[4096];
    platform::Result<std::size_t> got = connection_.RecvSome(buffer, wait);
    if (!got || *got == 0) return false;
    pending_.append(reinterpret_cast<const char*>(buffer), *got);
    return true;
  }

  platform::net::TcpConnection connection_;
  std::string pending_;
};

std::string StatusLine(const Reply& reply) { return reply.head.substr(0, reply.head.find("\r\n")); }

const char* const kHeadTooLarge =
    "The head of the request (its address and header lines, such as its cookies) is longer than the 100 lines or 32768 "
    "bytes the job list reads.";

// Short header lines, each within the line limit.
std::string ManyHeaderLines(int count) {
  std::string lines;
  for (int i = 0; i < count; ++i) lines += "X-Line-" + std::to_string(i) + ": a\r\n";
  return lines;
}

const char* const kBareCarriageReturn =
    "A line of the request holds a carriage return (CR) without the line feed (LF) that ends a line: lines end with "
    "CR LF or LF.";

// Output of a command line, with its exit status.
std::string RunCommand(const std::string& command, int* status = nullptr) {
  std::string output;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return output;
  char buffer[4096];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, got);
  const int result = ::pclose(pipe);
  if (status != nullptr) *status = result;
  return output;
}

class WebServiceTest : public testing::Test {
 protected:
  void SetUp() override {
    PinTimeZone();
    for (const char* page : {"frameset.html", "job_list_frame.html"})
      fs::copy_file(fs::path(WEB_PAGES_DIR) / page, scratch.makeFolder("program/Http") / page);
    scratch.writeFile("secret.txt", "secret");
    fs::create_symlink(scratch.path() / "secret.txt", scratch.path() / "program/Http/link_out.txt");
    scratch.makeFolder("data/Que/Done");
    scratch.makeFolder("documents");
  }

  void AddJobs(const std::vector<Job>& newestFirst) {
    for (const JobLogRecord& record : Log(newestFirst))
      ASSERT_TRUE(joblog::AppendJobLogRecord(joblog::JobLogPath((scratch.path() / "data").string()), record).ok());
  }

  web::JobListSiteOptions Site() {
    return {(scratch.path() / "program").string(), (scratch.path() / "data").string(),
            (scratch.path() / "documents").string(),
            platform::SettingsStore(scratch.path() / "settings", scratch.path() / "machine"),
            [this] { return now.load(); }};
  }

  // A started service on a free port, listening when this returns.
  std::unique_ptr<web::HttpService> Started(web::HttpServiceOptions options = {}) {
    options.port = 0;
    auto service = std::make_unique<web::HttpService>(options, Site());
    service->Start();
    EXPECT_TRUE(test_support::WaitFor([&] { return service->listeningPort() != 0; }));
    return service;
  }

  std::string Url(const web::HttpService& service, const std::string& path) {
    return "http://127.0.0.1:" + std::to_string(service.listeningPort()) + path;
  }

  test_support::ScratchFolder scratch;
  std::atomic<std::int64_t> now{kNow};
};

TEST_F(WebServiceTest, CurlGetsTheFramesetByteForByteAndA404ForAMissingPage) {
  auto service = Started();
  const fs::path saved = scratch.path() / "frameset.out";
  int status = 0;
  const std::string code = RunCommand("curl -s -o '" + saved.string() + "' -w '%{http_code}' " + Url(*service, "/"), &status);
  ASSERT_EQ(0, status) << "curl failed";
  EXPECT_EQ("200", code);
  EXPECT_EQ(test_support::FileContents(fs::path(WEB_PAGES_DIR) / "frameset.html"), test_support::FileContents(saved));
  EXPECT_EQ("404", RunCommand("curl -s -o /dev/null -w '%{http_code}' " + Url(*service, "/missing.html")));
}

TEST_F(WebServiceTest, RepliesHaveTheExactWireFormat) {
  AddJobs({{"Poster", kHour}});
  auto service = Started();
  RawClient client(service->listeningPort());
  ASSERT_TRUE(client.Send("GET /missing.html HTTP/1.1\r\n\r\nDELETE / HTTP/1.1\r\n\r\nGET /VX2_joblist.csv HTTP/1.1\r\n\r\n"
                          "GET /joblist HTTP/1.1\r\n\r\nGET /frameset.html HTTP/1.1\r\n\r\n"));
  EXPECT_EQ("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n", client.Receive().head);
  EXPECT_EQ("HTTP/1.1 501 Not implemented\r\nContent-Length: 0\r\n", client.Receive().head);
  const Reply csv = client.Receive();
  EXPECT_EQ("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(csv.body.size()) +
                "\r\nContent-type: application/octet-stream;\r\n",
            csv.head);
  EXPECT_NE(std::string::npos, csv.body.find(",Poster,"));
  EXPECT_EQ(csv.body, test_support::FileContents(scratch.path() / "documents/VX_joblist.csv")) << "the export is kept in documents";
  const Reply list = client.Receive();
  EXPECT_EQ("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(list.body.size()) +
                "\r\nContent-Type: text/html; charset=UTF-8\r\n",
            list.head);
  EXPECT_EQ("text/html; charset=UTF-8", RawClient::Header(client.Receive().head, "Content-Type"));
}

TEST_F(WebServiceTest, HeadGets501AndTheConnectionServesTheNextRequest) {
  auto service = Started();
  RawClient client(service->listeningPort());
  ASSERT_TRUE(client.Send("HEAD / HTTP/1.1\r\nHost: x\r\n\r\n"));
  EXPECT_EQ("HTTP/1.1 501 Not implemented", StatusLine(client.Receive()));
  ASSERT_TRUE(client.Send("GET / HTTP/1.1\r\nHost: x\r\n\r\n"));
  EXPECT_EQ(test_support::FileContents(fs::path(WEB_PAGES_DIR) / "frameset.html"), client.Receive().body);

  // curl sees the same: it keeps the connection for its second request.
  const std::string log =
      RunCommand("curl -sv -o /dev/null -I " + Url(*service, "/") + " --next -o /dev/null " + Url(*service, "/joblist") + " 2>&1");
  EXPECT_NE(std::string::npos, log.find("501 Not implemented")) << log;
  EXPECT_NE(std::string::npos, log.find("Re-using existing connection")) << log;
}

TEST_F(WebServiceTest, PathsOutOfTheHttpFolderGet404) {
  auto service = Started();
  RawClient client(service->listeningPort());
  const char* const paths[] = {"/../secret.txt", "/%2e%2e/secret.txt", "/..%2fsecret.txt", "/..\\secret.txt",
                               "/%5c..%5csecret.txt", "//etc/passwd", "/link_out.txt", "/../../../../etc/passwd"};
  for (const char* path : paths) {
    for (const char* method : {"GET", "POST"}) {
      ASSERT_TRUE(client.Send(std::string(method) + " " + path + " HTTP/1.1\r\n\r\n"));
      const Reply reply = client.Receive();
      EXPECT_EQ("HTTP/1.1 404 Not Found", StatusLine(reply)) << method << " " << path;
      EXPECT_EQ("", reply.body);
    }
  }
  // A name over the path limit is not cut down to a page that exists.
  ASSERT_TRUE(client.Send("GET /frameset.html" + std::string(60, '/') + " HTTP/1.1\r\n\r\n"));
  EXPECT_EQ("HTTP/1.1 404 Not Found", StatusLine(client.Receive()));
}

TEST_F(WebServiceTest, AnyPathHoldingJoblistIsTheList) {
  AddJobs({{"Poster", kHour}});
  auto service = Started();
  RawClient client(service->listeningPort());
  ASSERT_TRUE(client.Send("GET /joblist_filter HTTP/1.1\r\n\r\n"));
  const Reply reply = client.Receive();
  EXPECT_NE(std::string::npos, reply.body.find("<div id=lista >"));
  EXPECT_NE(std::string::npos, reply.body.find(">Poster <"));
}

TEST_F(WebServiceTest, ThePostedFormSetsTheFilterOfEveryClient) {
  AddJobs({{"Poster blue", kHour}, {"Flag", 2 * kHour}, {"Poster red", 3 * kHour}});
  auto service = Started();
  RawClient poster(service->listeningPort());
  const std::string form = "type=estesa&last_x=mese&name_string=Poster&item_number=all";
  ASSERT_TRUE(poster.Send("POST /joblist_filter HTTP/1.1\r\nContent-Type: application/x-www-form-urlencoded\r\n"
                          "Content-Length: " + std::to_string(form.size()) + "\r\n\r\n" + form));
  EXPECT_EQ(test_support::FileContents(fs::path(WEB_PAGES_DIR) / "job_list_frame.html"), poster.Receive().body);

  RawClient other(service->listeningPort());
  ASSERT_TRUE(other.Send("GET /joblist HTTP/1.1\r\n\r\nGET /table_header HTTP/1.1\r\n\r\n"));
  const std::string list = other.Receive().body;
  EXPECT_NE(std::string::npos, list.find("<div id=lista_ex>"));
  EXPECT_NE(std::string::npos, list.find("Number: 2<"));
  EXPECT_EQ(std::string::npos, list.find("Flag"));
  EXPECT_NE(std::string::npos, other.Receive().body.find("Calibration"));
}

// The same length given twice is that length: the form is read to its end and the
// request after it is answered.
TEST_F(WebServiceTest, ABodyLengthGivenTwiceAlikeIsTaken) {
  auto service = Started();
  RawClient client(service->listeningPort());
  const std::string form = "type=estesa&last_x=tutti&name_string=Poster&item_number=100";
  const std::string length = std::to_string(form.size());
  ASSERT_TRUE(client.Send("POST /joblist_filter HTTP/1.1\r\nContent-Length: " + length + "\r\nContent-Length: " +
                          length + ", " + length + "\r\n\r\n" + form + "GET /table_header HTTP/1.1\r\n\r\n"));
  EXPECT_EQ(test_support::FileContents(fs::path(WEB_PAGES_DIR) / "job_list_frame.html"), client.Receive().body);
  EXPECT_EQ("Poster", service->site().filter().nameFilter);
  EXPECT_EQ("HTTP/1.1 200 OK", StatusLine(client.Receive()));
}

// Another browser, or the form reloaded, shows the filter the lists follow.
TEST_F(WebServiceTest, TheFormPageShowsThePostedFilter) {
  auto service = Started();
  RawClient client(service->listeningPort());
  ASSERT_TRUE(client.Send("GET /job_list_filter.html HTTP/1.1\r\n\r\n"));
  const Reply before = client.Receive();
  EXPECT_EQ("text/html; charset=UTF-8", RawClient::Header(before.head, "Content-Type"));
  EXPECT_EQ(FormState(before.body), (std::vector<std::string>{"type=normale", "last_x=mese", "date_start=",
                                                               "date_end=", "name_string=", "item_number=20"}));

  const std::string form = "type=estesa&last_x=tutti&name_string=Poster&item_number=100&group_name=on";
  ASSERT_TRUE(client.Send("POST /joblist_filter HTTP/1.1\r\nContent-Length: " + std::to_string(form.size()) +
                          "\r\n\r\n" + form));
  EXPECT_EQ(test_support::FileContents(fs::path(WEB_PAGES_DIR) / "job_list_frame.html"), client.Receive().body);
  RawClient other(service->listeningPort());
  ASSERT_TRUE(other.Send("GET /job_list_filter.html HTTP/1.1\r\n\r\n"));
  EXPECT_EQ(FormState(other.Receive().body),
            (std::vector<std::string>{"type=estesa", "group_name=on", "last_x=tutti", "date_start=", "date_end=",
                                      "name_string=Poster", "item_number=100"}));
}

// A start date that is not one changes nothing: the post is answered with a page that
// says so, and the lists and the form keep the filter in force.
TEST_F(WebServiceTest, AFormWithADateThatIsNotOneIsRefusedAndTheFilterStays) {
  auto service = Started();
  RawClient client(service->listeningPort());
  const std::string kept = "type=estesa&last_x=settimana&name_string=Poster&item_number=50";
  ASSERT_TRUE(client.Send("POST /joblist_filter HTTP/1.1\r\nContent-Length: " + std::to_string(kept.size()) +
                          "\r\n\r\n" + kept));
  EXPECT_EQ("HTTP/1.1 200 OK", StatusLine(client.Receive()));
  const web::JobListFilter inForce = service->site().filter();

  const std::string bad = "type=normale&last_x=mese&name_string=Flag&item_number=20&date_start=%3Cb%3E32%2F01";
  ASSERT_TRUE(client.Send("POST /joblist_filter HTTP/1.1\r\nContent-Length: " + std::to_string(bad.size()) +
                          "\r\n\r\n" + bad));
  const Reply refused = client.Receive();
  EXPECT_EQ("HTTP/1.1 400 Bad Request", StatusLine(refused));
  EXPECT_EQ("text/html; charset=UTF-8", RawClient::Header(refused.head, "Content-Type"));
  EXPECT_NE(std::string::npos, refused.body.find("The start date &quot;&lt;b&gt;32/01&quot; was not understood"))
      << refused.body;
  EXPECT_NE(std::string::npos, refused.body.find("href=\"/job_list_frame.html\"")) << "a way back to the list";
  EXPECT_EQ(inForce, service->site().filter());

  ASSERT_TRUE(client.Send("GET /job_list_filter.html HTTP/1.1\r\n\r\n"));
  EXPECT_EQ(FormState(client.Receive().body),
            (std::vector<std::string>{"type=estesa", "last_x=settimana", "date_start=", "date_end=",
                                      "name_string=Poster", "item_number=50"}));
}

// A request refused while its head is read is answered with a page that says why, then
// its connection closes: the bytes after the head are neither a body to follow nor the
// next request.
TEST_F(WebServiceTest, ARefusedRequestIsAnsweredWithWhyAndItsConnectionCloses) {
  auto service = Started();
  const std::string form = "type=estesa&name_string=Flag&item_number=all&note=" + std::string(2000, 'x');
  const std::string smallForm = "type=estesa&name_string=Flag&item_number=all";
  const std::string hidden = "GET /frameset.html HTTP/1.1\r\n\r\n";
  const char* const kMalformedHeader =
      "A header line of the request is not a name followed directly by a colon (a blank before the colon, or a "
      "line continued on the next).";
  struct Case {
    std::string head;
    const char* status;
    const char* why;
  };
  const Case cases[] = {
      {"POST /joblist_filter HTTP/1.1\r\nContent-Length: " + std::to_string(form.size()) + "\r\n\r\n" + form,
       "HTTP/1.1 413 Payload Too Large", "The form sent is longer than the 1023 bytes the job list reads."},
      {"POST /joblist_filter HTTP/1.1\r\nContent-Length: -1\r\n\r\n", "HTTP/1.1 400 Bad Request",
       "The length the request gives its form (Content-Length) is not a number of bytes."},
      {"POST /joblist_filter HTTP/1.1\r\nContent-Length: 5\r\nContent-Length: 40\r\n\r\ntype=estesa", "HTTP/1.1 400 Bad Request",
       "The request gives its form two different lengths (Content-Length)."},
      {"POST /joblist_filter HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n5\r\ntype=\r\n0\r\n\r\n",
       "HTTP/1.1 400 Bad Request",
       "The request sends its form in pieces (Transfer-Encoding), which the job list does not read."},
      {"POST /joblist_filter HTTP/1.1\r\nContent-Length : " + std::to_string(smallForm.size()) + "\r\n\r\n" +
           smallForm,
       "HTTP/1.1 400 Bad Request", kMalformedHeader},
      {"POST /joblist_filter HTTP/1.1\r\nTransfer-Encoding : chunked\r\n\r\n5\r\ntype=\r\n0\r\n\r\n",
       "HTTP/1.1 400 Bad Request", kMalformedHeader},
      {"POST /joblist_filter HTTP/1.1\r\nAccept: text/html\r\n Content-Length: " + std::to_string(smallForm.size()) +
           "\r\n\r\n" + smallForm,
       "HTTP/1.1 400 Bad Request", kMalformedHeader},
      {"POST /joblist_filter HTTP/1.1\r\nHost: x\rContent-Length: " + std::to_string(smallForm.size()) +
           "\r\n\r\n" + smallForm,
       "HTTP/1.1 400 Bad Request", kBareCarriageReturn},
      {"GET /joblist HTTP/1.1\r\nCookie: " + std::string(1100, 'c') + "\r\n\r\n", "HTTP/1.1 400 Bad Request",
       "A line of the request (its address, or a header such as its cookies) is longer than the 1023 bytes the job "
       "list reads."},
      {"GET /joblist HTTP/1.1\r\n" + ManyHeaderLines(101) + "\r\n", "HTTP/1.1 431 Request Header Fields Too Large",
       kHeadTooLarge},
  };
  for (const Case& c : cases) {
    RawClient client(service->listeningPort());
    ASSERT_TRUE(client.Send(c.head + hidden));
    const Reply reply = client.Receive();
    EXPECT_EQ(c.status, StatusLine(reply)) << c.why;
    EXPECT_EQ("text/html; charset=UTF-8", RawClient::Header(reply.head, "Content-Type"));
    EXPECT_EQ("close", RawClient::Header(reply.head, "Connection"));
    EXPECT_NE(std::string::npos, reply.body.find("<b>" + std::string(c.why) + "</b>")) << reply.body;
    EXPECT_NE(std::string::npos, reply.body.find("href=\"/job_list_frame.html\"")) << "a way back to the list";
    EXPECT_TRUE(client.ClosedByService()) << c.why;
  }
  EXPECT_EQ(web::JobListFilter{}, service->site().filter()) << "no refused request may set the filter";
  EXPECT_TRUE(test_support::WaitFor([&] { return service->openConnections() == 0; }));

  // curl, as a browser, reads the answer too.
  const fs::path big = scratch.writeFile("form.txt", form), saved = scratch.path() / "refused.out";
  EXPECT_EQ("413", RunCommand("curl -s -o '" + saved.string() + "' -w '%{http_code}' --data-binary @'" + big.string() +
                              "' " + Url(*service, "/joblist_filter")));
  EXPECT_NE(std::string::npos, test_support::FileContents(saved).find("longer than the 1023 bytes"));
}

// Requests that could never be taken are answered at once, not left without an answer until
// a time-out (here far beyond the wait): lines ended by CR alone never end, and a head of
// endless header lines, each within its limit, is refused at its 101st line.
TEST_F(WebServiceTest, RequestsThatCannotBeTakenAreAnsweredAtOnce) {
  web::HttpServiceOptions options;
  options.receiveTimeout = options.requestTimeout = 10min;
  auto service = Started(options);
  struct Case {
    std::string request;
    const char* status;
    const char* why;
  };
  const Case cases[] = {
      {"GET /joblist HTTP/1.1\rHost: x\r\r", "HTTP/1.1 400 Bad Request", kBareCarriageReturn},
      {"GET /joblist HTTP/1.1\r\n" + ManyHeaderLines(10000) + "\r\n", "HTTP/1.1 431 Request Header Fields Too Large",
       kHeadTooLarge},
      // The head's end is never sent: the answer cannot wait for it.
      {"GET /joblist HTTP/1.1\r\n" + ManyHeaderLines(10000), "HTTP/1.1 431 Request Header Fields Too Large",
       kHeadTooLarge},
  };
  for (const Case& c : cases) {
    RawClient client(service->listeningPort());
    ASSERT_TRUE(client.Send(c.request));
    const Reply reply = client.Receive(20s);
    ASSERT_TRUE(reply.received) << "no answer before the time-outs: " << c.why;
    EXPECT_EQ(c.status, StatusLine(reply));
    EXPECT_NE(std::string::npos, reply.body.find("<b>" + std::string(c.why) + "</b>")) << reply.body;
    EXPECT_TRUE(client.ClosedByService()) << c.why;
  }
  EXPECT_TRUE(test_support::WaitFor([&] { return service->openConnections() == 0; }));
}

// A client that asks to close, with "Connection: close" or as HTTP/1.0 without keep-alive,
// finds the connection closed right after its answer, not at the receive time-out (here
// far beyond the wait); a request after it on the same connection is not answered.
TEST_F(WebServiceTest, ARequestThatAsksToCloseIsAnsweredAndItsConnectionClosedAtOnce) {
  web::HttpServiceOptions options;
  options.receiveTimeout = options.requestTimeout = 10min;
  auto service = Started(options);
  struct Case {
    std::string request;
    const char* status;  // nothing: no reply
  };
  const Case cases[] = {
      {"GET / HTTP/1.0\r\n\r\n", "HTTP/1.1 200 OK"},
      {"GET / HTTP/1.0\r\nUser-Agent: x\r\n\r\nGET / HTTP/1.0\r\n\r\n", "HTTP/1.1 200 OK"},
      {"GET / HTTP/1.1\r\nConnection: close\r\n\r\nGET / HTTP/1.1\r\n\r\n", "HTTP/1.1 200 OK"},
      {"GET /missing.html HTTP/1.1\r\nconnection: Close\r\n\r\n", "HTTP/1.1 404 Not Found"},
      {"POST /joblist_filter HTTP/1.0\r\nContent-Length: 11\r\n\r\ntype=estesa", "HTTP/1.1 200 OK"},
      {"GET /VX_joblist.csv HTTP/1.1\r\nConnection: close\r\n\r\n", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.request);
    RawClient client(service->listeningPort());
    ASSERT_TRUE(client.Send(c.request));
    if (c.status != nullptr) {
      const Reply reply = client.Receive(20s);
      ASSERT_TRUE(reply.received);
      EXPECT_EQ(c.status, StatusLine(reply));
      EXPECT_EQ("close", RawClient::Header(reply.head, "Connection"));
    }
    EXPECT_TRUE(client.ClosedByService()) << "the connection stayed open after the answer";
  }
  EXPECT_TRUE(test_support::WaitFor([&] { return service->openConnections() == 0; }));
}

// Every other request leaves its connection open for the next one, as HTTP/1.1 and an
// HTTP/1.0 client that asks for keep-alive expect.
TEST_F(WebServiceTest, OtherRequestsKeepTheirConnectionOpen) {
  auto service = Started();
  for (const std::string request :
       {"GET / HTTP/1.1\r\n\r\n", "GET / HTTP/1.1\r\nConnection: keep-alive\r\n\r\n",
        "GET / HTTP/1.0\r\nConnection: Keep-Alive\r\n\r\n", "GET /VX_joblist.csv HTTP/1.1\r\n\r\n"}) {
    SCOPED_TRACE(request);
    RawClient client(service->listeningPort());
    ASSERT_TRUE(client.Send(request + "GET /missing.html HTTP/1.1\r\n\r\n"));
    if (request.find("VX_joblist") == std::string::npos) {
      const Reply reply = client.Receive();
      EXPECT_EQ("HTTP/1.1 200 OK", StatusLine(reply));
      EXPECT_EQ("", RawClient::Header(reply.head, "Connection"));
    }
    EXPECT_EQ("HTTP/1.1 404 Not Found", StatusLine(client.Receive()));
    ASSERT_TRUE(client.Send("GET / HTTP/1.1\r\n\r\n"));
    EXPECT_EQ("HTTP/1.1 200 OK", StatusLine(client.Receive()));
  }
}

// A client still sending a large body when its answer goes out reads that answer: the
// service drops the rest of the body before it closes, as closing with bytes unread
// would reset the connection and destroy the answer on its way.
TEST_F(WebServiceTest, AHugeBodyStillGetsItsAnswer) {
  auto service = Started();
  RawClient client(service->listeningPort());
  const std::string body(4 << 20, 'x');
  ASSERT_TRUE(client.Send("POST /joblist_filter HTTP/1.1\r\nContent-Length: " + std::to_string(body.size()) +
                          "\r\n\r\n" + body));
  EXPECT_EQ("HTTP/1.1 413 Payload Too Large", StatusLine(client.Receive()));
  EXPECT_TRUE(client.ClosedByService());
}

// A body that stops short of its length holds its connection no longer than the receive
// time-out, gets no answer, and sets nothing.
TEST_F(WebServiceTest, ABodyShortOfItsLengthEndsAtTheReceiveTimeOut) {
  web::HttpServiceOptions options;
  options.receiveTimeout = 300ms;
  auto service = Started(options);
  RawClient client(service->listeningPort());
  ASSERT_TRUE(client.Send("POST /joblist_filter HTTP/1.1\r\nContent-Length: 100\r\n\r\ntype=estesa&item_number=all"));
  EXPECT_TRUE(client.ClosedByService(10s)) << "the connection outlived its receive time-out";
  EXPECT_TRUE(test_support::WaitFor([&] { return service->openConnections() == 0; }));
  EXPECT_EQ(web::JobListFilter{}, service->site().filter());
}

TEST_F(WebServiceTest, TheOldExportAddressGetsNoReplyAndTheIdleConnectionCloses) {
  web::HttpServiceOptions options;
  options.receiveTimeout = 300ms;
  auto service = Started(options);
  RawClient client(service->listeningPort());
  ASSERT_TRUE(client.Send("GET /VX_joblist.csv HTTP/1.1\r\n\r\n"));
  EXPECT_TRUE(client.ClosedByService());
  EXPECT_TRUE(test_support::WaitFor([&] { return service->openConnections() == 0; }));
}

TEST_F(WebServiceTest, NFirstOnAnyRequestMovesThePage) {
  AddJobs(Hourly(45));
  auto service = Started();
  RawClient client(service->listeningPort());
  ASSERT_TRUE(client.Send("GET /job_list_frame.html?n_first=20 HTTP/1.1\r\n\r\nGET /joblist HTTP/1.1\r\n\r\n"));
  EXPECT_EQ("HTTP/1.1 200 OK", StatusLine(client.Receive()));
  EXPECT_NE(std::string::npos, client.Receive().body.find("Current from 21 to 40"));
}

TEST_F(WebServiceTest, EveryListShowsTheLogAsItIsNow) {
  AddJobs({{"Before", kHour}});
  auto service = Started();
  RawClient client(service->listeningPort());
  ASSERT_TRUE(client.Send("GET /joblist HTTP/1.1\r\n\r\n"));
  EXPECT_NE(std::string::npos, client.Receive().body.find("Number: 1<"));
  JobLogRecord later = Record({"Later", 0}, 9);
  later.startTime = static_cast<std::int32_t>(kNow + 60);
  later.endTime = later.startTime + 60;
  ASSERT_TRUE(joblog::AppendJobLogRecord(joblog::JobLogPath((scratch.path() / "data").string()), later).ok());
  now = kNow + 300;
  ASSERT_TRUE(client.Send("GET /joblist HTTP/1.1\r\n\r\n"));
  const std::string list = client.Receive().body;
  EXPECT_NE(std::string::npos, list.find(">Later <"));
  EXPECT_NE(std::string::npos, list.find("Number: 2<"));

  // A log rewritten to the same size (the history renaming a job) is read again too.
  ASSERT_TRUE(joblog::RewriteJobLog(joblog::JobLogPath((scratch.path() / "data").string()),
                                    [](std::vector<JobLogRecord>& records) { records[0].description = "Renamed"; })
                  .ok());
  ASSERT_TRUE(client.Send("GET /joblist HTTP/1.1\r\n\r\n"));
  EXPECT_NE(std::string::npos, client.Receive().body.find(">Renamed <"));
}

TEST_F(WebServiceTest, StopClosesOnlyTheListeningSocket) {
  auto service = Started();
  const std::uint16_t port = service->listeningPort();
  RawClient client(port);
  ASSERT_TRUE(client.Send("GET / HTTP/1.1\r\n\r\n"));
  ASSERT_TRUE(client.Receive().received);
  service->Stop();
  std::string text = "?";
  EXPECT_FALSE(service->Status(text));
  EXPECT_TRUE(test_support::WaitFor([&] { return !platform::net::Connect("127.0.0.1", port, 1s).ok(); }))
      << "the port is still open";
  ASSERT_TRUE(client.Send("GET /joblist HTTP/1.1\r\n\r\n"));
  EXPECT_EQ("HTTP/1.1 200 OK", StatusLine(client.Receive())) << "the open connection goes on";

  service->Start();  // the service can be started again
  EXPECT_TRUE(test_support::WaitFor([&] { return service->Status(text); }));
  EXPECT_EQ("", text);
  service->Stop();
  service->Start();  // also at once, while the stopped listener is still ending
  EXPECT_TRUE(test_support::WaitFor([&] { return service->Status(text); }));
}

TEST_F(WebServiceTest, APortTakenGivesTheBindError) {
  auto taken = platform::net::TcpListener::Listen(0);
  ASSERT_TRUE(taken) << taken.error();
  web::HttpServiceOptions options;
  options.port = (*taken)->port();
  web::HttpService service(options, Site());
  std::string text;
  EXPECT_FALSE(service.Status(text));
  EXPECT_EQ("", text);
  service.Start();
  EXPECT_TRUE(test_support::WaitFor([&] {
    service.Status(text);
    return text == "Error 2: bind failed";
  })) << text;
  EXPECT_FALSE(service.Status(text));
}

TEST_F(WebServiceTest, ClientsOverTheLimitWaitForAPlace) {
  web::HttpServiceOptions options;
  options.maxConnections = 2;
  auto service = Started(options);
  RawClient first(service->listeningPort()), second(service->listeningPort());
  for (RawClient* client : {&first, &second}) {
    ASSERT_TRUE(client->Send("GET / HTTP/1.1\r\n\r\n"));
    ASSERT_TRUE(client->Receive().received);
  }
  RawClient third(service->listeningPort());
  ASSERT_TRUE(third.Send("GET / HTTP/1.1\r\n\r\n"));
  EXPECT_FALSE(third.Receive(300ms).received) << "a third connection was served beside two";
  first.Close();
  EXPECT_TRUE(third.Receive().received);
}

TEST_F(WebServiceTest, AClientTricklingItsRequestLosesItsConnection) {
  web::HttpServiceOptions options;
  options.requestTimeout = 500ms;
  auto service = Started(options);
  RawClient client(service->listeningPort());
  ASSERT_TRUE(client.Send("GET / HTTP/1.1\r\nX-Slow: "));
  // A byte every 50 ms never leaves the connection idle; only the request's own deadline
  // can end it.
  bool closed = false;
  const auto giveUp = std::chrono::steady_clock::now() + 20s;
  while (!closed && std::chrono::steady_clock::now() < giveUp) closed = !client.Send("a") || client.ClosedByService(50ms);
  EXPECT_TRUE(closed) << "the trickling client kept its place";
  EXPECT_TRUE(test_support::WaitFor([&] { return service->openConnections() == 0; }));
}

// The workers are few and shared: browsers that stop in the middle of a request, more of
// them than there are workers, must not keep the others waiting.
TEST_F(WebServiceTest, HalfSentRequestsHoldNoWorker) {
  web::HttpServiceOptions options;
  options.workers = 2;
  auto service = Started(options);
  std::vector<std::unique_ptr<RawClient>> halted;
  for (int i = 0; i < 3; ++i) {
    halted.push_back(std::make_unique<RawClient>(service->listeningPort()));
    ASSERT_TRUE(halted.back()->Send("GET / HTTP/1.1\r\nX-Slow: "));
  }
  RawClient client(service->listeningPort());
  ASSERT_TRUE(client.Send("GET /joblist HTTP/1.1\r\n\r\n"));
  EXPECT_EQ("HTTP/1.1 200 OK", StatusLine(client.Receive()));
  for (const auto& half : halted) {
    ASSERT_TRUE(half->Send("1\r\n\r\n"));
    EXPECT_EQ(test_support::FileContents(fs::path(WEB_PAGES_DIR) / "frameset.html"), half->Receive().body);
  }
}

// A client that sends many requests at once gets every reply, in order, even past the
// share of replies a connection gets before the others have their turn.
TEST_F(WebServiceTest, ManyRequestsSentAtOnceGetEveryReplyInOrder) {
  web::HttpServiceOptions options;
  options.workers = 1;
  auto service = Started(options);
  RawClient busy(service->listeningPort()), other(service->listeningPort());
  std::string requests;
  for (int i = 0; i < 50; ++i) requests += i % 2 == 0 ? "GET / HTTP/1.1\r\n\r\n" : "GET /missing.html HTTP/1.1\r\n\r\n";
  ASSERT_TRUE(busy.Send(requests));
  ASSERT_TRUE(other.Send("GET /missing.html HTTP/1.1\r\n\r\n"));
  EXPECT_EQ("HTTP/1.1 404 Not Found", StatusLine(other.Receive()));
  for (int i = 0; i < 50; ++i)
    ASSERT_EQ(i % 2 == 0 ? "HTTP/1.1 200 OK" : "HTTP/1.1 404 Not Found", StatusLine(busy.Receive())) << i;
}

// 200 browsers at once, every one of them connected while all the others are: each gets
// its first list, waits until every client has had one, then asks for three more on the
// same connection and two on a new one. Every reply is the whole list, byte for byte.
TEST_F(WebServiceTest, TwoHundredClientsAtOnceGetEveryReplyWhole) {
  constexpr int kClients = 200;
  AddJobs(Hourly(20));
  auto service = Started();
  const std::uint16_t port = service->listeningPort();
  const std::string request = "GET /joblist HTTP/1.1\r\nHost: load\r\n\r\n";
  std::string expected;
  {
    RawClient reference(port);
    ASSERT_TRUE(reference.Send(request));
    expected = reference.Receive().body;
    ASSERT_NE(std::string::npos, expected.find("Number: 20<"));
  }

  std::atomic<int> firstRepliesIn{0}, wholeReplies{0}, failures{0};
  auto ask = [&](RawClient& client) {
    const Reply reply = client.Send(request) ? client.Receive(30s) : Reply{};
    if (reply.received && StatusLine(reply) == "HTTP/1.1 200 OK" && reply.body == expected) {
      ++wholeReplies;
      return true;
    }
    ++failures;
    return false;
  };
  std::vector<std::thread> clients;
  for (int i = 0; i < kClients; ++i)
    clients.emplace_back([&] {
      {
        RawClient client(port);
        const bool first = ask(client);
        ++firstRepliesIn;
        if (!first || !test_support::WaitFor([&] { return firstRepliesIn.load() == kClients; })) return;
        for (int more = 0; more < 3 && ask(client); ++more) {
        }
      }
      RawClient again(port);
      for (int more = 0; more < 2 && ask(again); ++more) {
      }
    });
  for (std::thread& client : clients) client.join();
  EXPECT_EQ(0, failures.load());
  EXPECT_EQ(kClients * 6, wholeReplies.load());
}

}  // namespace
