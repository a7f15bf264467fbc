// The workstation's one web service, as the main window starts it: it listens on the
// port of the settings' HTTP_port and serves the job log of the data folder.

#include "app/web/workstation_http_service.h"

#include <gtest/gtest.h>

#include "app/startup/workstation_settings.h"
#include "platform/known_folders.h"
#include "platform/net/tcp_socket.h"
#include "tests/app/web_job_log_fixture.h"
#include "tests/support/wait_for.h"

namespace {

using namespace std::chrono_literals;

TEST(WebWorkstationServiceTest, ListensOnTheConfiguredPortAndServesTheDataFolder) {
  std::uint16_t port = 0;
  {
    auto probe = platform::net::TcpListener::Listen(0);
    ASSERT_TRUE(probe) << probe.error();
    port = (*probe)->port();
  }
  platform::SettingsStore settings = platform::SettingsStore::fromEnvironment();
  ASSERT_TRUE(settings.setDword(WorkstationSettingsKey("Settings"), "HTTP_port", port).ok());
  std::filesystem::create_directories(platform::dataFolder() + "/Que/Done");
  ASSERT_TRUE(joblog::AppendJobLogRecord(joblog::JobLogPath(platform::dataFolder()),
                                         web_test::Record({"Workstation job", web_test::kHour}, 1))
                  .ok());

  web::HttpService& service = web::WorkstationHttpService();
  service.Start();
  ASSERT_TRUE(test_support::WaitFor([&] { return service.listeningPort() != 0; }));
  EXPECT_EQ(port, service.listeningPort());

  auto client = platform::net::Connect("127.0.0.1", port, 5s);
  ASSERT_TRUE(client) << client.error();
  // "All" jobs, so that the record's fixed date is inside the period whatever today is.
  const std::string form = "last_x=tutti&item_number=all";
  const std::string requests = "POST /joblist_filter HTTP/1.1\r\nContent-Length: " + std::to_string(form.size()) +
                               "\r\n\r\n" + form + "GET /joblist HTTP/1.1\r\nConnection: close\r\n\r\n";
  ASSERT_TRUE(client->SendAll(std::span(reinterpret_cast<const std::uint8_t*>(requests.data()), requests.size()), 5s));
  std::string replies;
  std::uint8_t buffer[4096];
  EXPECT_TRUE(test_support::WaitFor([&] {
    auto got = client->RecvSome(buffer, 100ms);
    if (got) replies.append(reinterpret_cast<const char*>(buffer), *got);
    return replies.find("</body></html>") != std::string::npos;
  })) << replies;
  EXPECT_NE(std::string::npos, replies.find("Workstation job")) << replies;
  service.Stop();
}

}  // namespace
