// The web job list in a real browser: headless Chromium driven through chromedriver
// (WebDriver over HTTP) loads the frameset from the service, sees the job list, posts
// the filter form, sees the list change and the form opened anew show the filter, and
// leaves no error in the browser's console.
// Where the browser cannot start, the test is skipped and says so loudly.

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>

#include "app/web/http_service.h"
#include "platform/child_process.h"
#include "platform/net/tcp_socket.h"
#include "tests/app/web_job_log_fixture.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/wait_for.h"

namespace {

namespace fs = std::filesystem;
using namespace web_test;
using namespace std::chrono_literals;

constexpr const char* kChromium = "/usr/bin/chromium";
constexpr const char* kChromeDriver = "/usr/bin/chromedriver";
// Run through it, the driver and the browser are killed when the process that started
// them ends, even when a time-out kills the test before it can close them.
constexpr const char* kSetpriv = "/usr/bin/setpriv";

std::string JsonString(const std::string& text) {
  std::string json = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') json += '\\';
    if (c == '\n') {
      json += "\\n";
      continue;
    }
    json += c;
  }
  return json + "\"";
}

// The string value of the first `"key":"..."` in a JSON reply, unescaped enough for the
// texts these tests read (ASCII with escapes).
std::optional<std::string> JsonField(const std::string& json, const std::string& key) {
  const std::string opening = "\"" + key + "\":\"";
  std::size_t at = json.find(opening);
  if (at == std::string::npos) return std::nullopt;
  std::string value;
  for (at += opening.size(); at < json.size() && json[at] != '"'; ++at) {
    if (json[at] != '\\' || at + 1 >= json.size()) {
      value += json[at];
      continue;
    }
    const char escaped = json[++at];
    if (escaped == 'n') value += '\n';
    else if (escaped == 't') value += '\t';
    else if (escaped == 'u' && at + 4 < json.size()) {
      value += static_cast<char>(std::stoi(json.substr(at + 1, 4), nullptr, 16));
      at += 4;
    } else value += escaped;
  }
  return value;
}

// A free port for chromedriver: taken from the system and let go again at once.
std::uint16_t FreePort() {
  auto listener = platform::net::TcpListener::Listen(0);
  return listener ? (*listener)->port() : 0;
}

// A WebDriver session on a headless Chromium.
class Browser {
 public:
  // Why the browser could not start; empty once it runs.
  std::string Start(const fs::path& profile) {
    if (!fs::exists(kChromium) || !fs::exists(kChromeDriver))
      return std::string("chromium or chromedriver is not installed (") + kChromium + ", " + kChromeDriver + ")";
    port_ = FreePort();
    const bool tied = fs::exists(kSetpriv);
    std::string browser = kChromium;
    if (tied) {
      browser = (profile.parent_path() / "chromium-tied").string();
      std::ofstream(browser) << "#!/bin/sh\nexec " << kSetpriv << " --pdeathsig KILL " << kChromium << " \"$@\"\n";
      fs::permissions(browser, fs::perms::owner_all);
    }
    const std::string portArgument = "--port=" + std::to_string(port_);
    auto driver = tied ? platform::ChildProcess::start(kSetpriv, {"--pdeathsig", "KILL", kChromeDriver, portArgument})
                       : platform::ChildProcess::start(kChromeDriver, {portArgument});
    if (!driver) return "chromedriver does not start: " + driver.error();
    driver_.emplace(std::move(*driver));
    if (!test_support::WaitFor([&] { return Call("GET", "/status", "").find("\"ready\":true") != std::string::npos; },
                               30s))
      return "chromedriver does not answer on port " + std::to_string(port_);
    const std::string reply = Call(
        "POST", "/session",
        "{\"capabilities\":{\"alwaysMatch\":{\"browserName\":\"chrome\",\"goog:chromeOptions\":{\"binary\":" +
            JsonString(browser) +
            ",\"args\":[\"--headless=new\",\"--no-sandbox\",\"--disable-gpu\",\"--disable-dev-shm-usage\","
            "\"--no-first-run\",\"--user-data-dir=" + profile.string() + "\"]},"
            "\"goog:loggingPrefs\":{\"browser\":\"ALL\"}}}}");
    const std::optional<std::string> session = JsonField(reply, "sessionId");
    if (!session) return "the browser does not start: " + reply.substr(0, 600);
    session_ = *session;
    return "";
  }

  ~Browser() {
    if (!session_.empty()) Call("DELETE", "/session/" + session_, "");
  }

  std::string Command(const std::string& method, const std::string& path, const std::string& body) {
    return Call(method, "/session/" + session_ + path, body);
  }

  // Runs a script in the top document; its string result.
  std::string Script(const std::string& script) {
    const std::string reply = Command("POST", "/execute/sync", "{\"script\":" + JsonString(script) + ",\"args\":[]}");
    return JsonField(reply, "value").value_or("");
  }

  // The browser console's entries since the last call, as the driver reports them.
  std::string ConsoleLog() { return Command("POST", "/se/log", "{\"type\":\"browser\"}"); }

 private:
  // One request to chromedriver on a connection of its own; the reply's body.
  std::string Call(const std::string& method, const std::string& path, const std::string& body) {
    auto connection = platform::net::Connect("127.0.0.1", port_, 5s);
    if (!connection) return "";
    const std::string request = method + " " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" +
                                "Content-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
                                "\r\n\r\n" + body;
    if (!connection->SendAll(std::span(reinterpret_cast<const std::uint8_t*>(request.data()), request.size()), 60s))
      return "";
    // The driver keeps its connections open: the reply ends where its length says.
    std::string reply;
    std::uint8_t buffer[8192];
    std::size_t headEnd = std::string::npos, length = std::string::npos;
    while (length == std::string::npos || reply.size() < headEnd + 4 + length) {
      platform::Result<std::size_t> got = connection->RecvSome(buffer, 120s);
      if (!got || *got == 0) break;
      reply.append(reinterpret_cast<const char*>(buffer), *got);
      if (length == std::string::npos && (headEnd = reply.find("\r\n\r\n")) != std::string::npos) {
        std::string head = reply.substr(0, headEnd);
        for (char& c : head) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        const std::size_t at = head.find("content-length:");
        length = at != std::string::npos ? std::stoul(head.substr(at + 15)) : 0;
      }
    }
    return headEnd == std::string::npos ? "" : reply.substr(headEnd + 4);
  }

  std::uint16_t port_ = 0;
  std::optional<platform::ChildProcess> driver_;
  std::string session_;
};

TEST(WebBrowserTest, TheFramesetListsJobsAndTheFormFiltersThem) {
  PinTimeZone();
  test_support::ScratchFolder scratch;
  for (const char* page : {"frameset.html", "job_list_frame.html"})
    fs::copy_file(fs::path(WEB_PAGES_DIR) / page, scratch.makeFolder("program/Http") / page);
  scratch.makeFolder("data/Que/Done");
  for (const JobLogRecord& record : Log({{"Poster blue", kHour}, {"Flag <b>", 2 * kHour}, {"Poster red", 3 * kHour}}))
    ASSERT_TRUE(joblog::AppendJobLogRecord(joblog::JobLogPath((scratch.path() / "data").string()), record).ok());
  web::HttpServiceOptions options;
  options.port = 0;
  web::HttpService service(options, {(scratch.path() / "program").string(), (scratch.path() / "data").string(),
                                     scratch.str(), platform::SettingsStore(scratch.path() / "s", scratch.path() / "m"),
                                     [] { return kNow; }});
  service.Start();
  ASSERT_TRUE(test_support::WaitFor([&] { return service.listeningPort() != 0; }));

  Browser browser;
  if (const std::string why = browser.Start(scratch.path() / "profile"); !why.empty()) {
    std::cerr << "\n*** SKIPPED: the web pages were NOT tested in a browser: " << why << " ***\n\n";
    GTEST_SKIP() << "the browser cannot start: " << why;
  }
  const std::string root = "http://127.0.0.1:" + std::to_string(service.listeningPort()) + "/";
  browser.Command("POST", "/url", "{\"url\":" + JsonString(root) + "}");

  const std::string listText =
      "var f = top.frames['jobs'] && top.frames['jobs'].frames['list'];"
      "return f && f.document && f.document.body ? f.document.body.innerText : '';";
  std::string list;
  EXPECT_TRUE(test_support::WaitFor([&] {
    list = browser.Script(listText);
    return list.find("Number: 3") != std::string::npos;
  })) << list;
  EXPECT_NE(std::string::npos, list.find("Flag <b>")) << "the description shows as text: " << list;
  const std::string header = browser.Script(
      "var f = top.frames['jobs'].frames['header']; return f.document.body ? f.document.body.innerText : '';");
  EXPECT_NE(std::string::npos, header.find("Date")) << header;

  // The operator asks for the posters only, in the extended view.
  browser.Script(
      "var d = top.frames['filter'].document;"
      "d.getElementById('name_string').value = 'Poster';"
      "d.querySelector('input[name=type][value=estesa]').checked = true;"
      "d.getElementById('apply').click(); return '';");
  EXPECT_TRUE(test_support::WaitFor([&] {
    list = browser.Script(listText);
    return list.find("Number: 2") != std::string::npos;
  })) << list;
  EXPECT_EQ(std::string::npos, list.find("Flag")) << list;
  EXPECT_NE(std::string::npos, list.find("Glossy 720")) << "the extended view shows the calibration: " << list;

  // The form opened anew (the old page marked, so that only the new one counts) shows the
  // filter the list follows.
  browser.Script(
      "var f = top.frames['filter']; f.document.body.setAttribute('data-old', '1');"
      "f.location.href = '/job_list_filter.html?again'; return '';");
  std::string form;
  EXPECT_TRUE(test_support::WaitFor([&] {
    form = browser.Script(
        "var d = top.frames['filter'].document;"
        "if (!d.body || d.body.getAttribute('data-old') || !d.getElementById('apply')) return '';"
        "var extended = d.querySelector('input[name=type][value=estesa]').checked;"
        "return d.getElementById('name_string').value + (extended ? ' extended' : ' simple');");
    return !form.empty();
  }));
  EXPECT_EQ("Poster extended", form);

  const std::string console = browser.ConsoleLog();
  EXPECT_EQ(std::string::npos, console.find("SEVERE")) << console;
  // The console is really watched: an error thrown now is seen.
  browser.Script("setTimeout(function () { throw new Error('probe of the console'); }, 0); return '';");
  EXPECT_TRUE(test_support::WaitFor([&] { return browser.ConsoleLog().find("probe of the console") != std::string::npos; }))
      << "the browser's console cannot be read";
}

}  // namespace
