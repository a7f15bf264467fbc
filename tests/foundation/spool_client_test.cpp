// The spool-protocol client against the real svcnetd program (started as a child with the
// tests' settings and data folders and a free port), and against scripted servers that
// misbehave on purpose.

#include "foundation/spool_client/spool_client.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <thread>

#include "platform/child_process.h"
#include "platform/net/tcp_socket.h"
#include "platform/settings_store.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/wait_for.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const fs::path& path, std::string_view content) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << content;
}

// svcnetd -debug in a log folder of the test, on a free port it reports in its log.
class SvcnetdProgram {
 public:
  explicit SvcnetdProgram(const fs::path& logFolder) {
    platform::ChildOptions options;
    options.pipeOutput = true;
    platform::Result<platform::ChildProcess> child =
        platform::ChildProcess::start("env", {"-C", logFolder.string(), SVCNETD_PROGRAM, "-debug"}, options);
    if (!child) return;
    child_ = std::move(*child);
    const std::string marker = "Serving on port ";
    std::string line;
    char byte = 0;
    while (port_ == 0) {
      platform::Result<std::size_t> got = child_->read(&byte, 1, test_support::kGenerousDeadline);
      if (!got || *got == 0) break;
      if (byte != '\n') {
        line.push_back(byte);
        continue;
      }
      if (const std::size_t at = line.find(marker); at != std::string::npos)
        port_ = static_cast<std::uint16_t>(std::stoi(line.substr(at + marker.size())));
      line.clear();
    }
    // The log goes on on standard output; a thread drains it so the program never stalls.
    drain_ = std::thread([this] {
      char buffer[4096];
      while (true) {
        platform::Result<std::size_t> got = child_->read(buffer, sizeof buffer, std::chrono::hours(1));
        if (!got || *got == 0) break;
      }
    });
  }
  ~SvcnetdProgram() {
    if (child_) {
      ::kill(child_->pid(), SIGKILL);
      if (drain_.joinable()) drain_.join();
    }
  }
  std::uint16_t port() const { return port_; }
  platform::ChildProcess& child() { return *child_; }
  std::optional<int> Terminate() {
    ::kill(child_->pid(), SIGTERM);
    platform::Result<std::optional<platform::ExitStatus>> ended = child_->wait(test_support::kGenerousDeadline);
    drain_.join();
    if (!ended || !*ended) return std::nullopt;
    return (*ended)->signal == 0 ? std::optional<int>((*ended)->exitCode) : std::nullopt;
  }

 private:
  std::optional<platform::ChildProcess> child_;
  std::thread drain_;
  std::uint16_t port_ = 0;
};

class SpoolClientProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A free port, and no printers: the scheduler the program asks is not there.
    ASSERT_TRUE(platform::SettingsStore::fromEnvironment().setDword(R"(SOFTWARE\QVR\svcnetd)", "Port", 0).ok());
    setenv("CUPS_SERVER", (logs_.path() / "no-cupsd.sock").c_str(), 1);
    data_ = std::getenv("TESSARO_DATA_DIR");
    corvane_ = data_.parent_path() / "Corvane";
    fs::remove_all(corvane_);
    fs::create_directories(corvane_ / "spool");
    fs::create_directories(corvane_ / "gamut/Proofer");
    // The sibling product's program folder, registered where the system looks it up.
    WriteFile(data_ / "Corvane", (logs_.path() / "corvane-bin").string());
    WriteFile(logs_.path() / "corvane-bin/plotrund", "#!/bin/sh\nread line\necho \"got $line\"\n");
    fs::permissions(logs_.path() / "corvane-bin/plotrund", fs::perms::owner_all);
  }

  test_support::ScratchFolder logs_;
  fs::path data_;
  fs::path corvane_;
};

TEST_F(SpoolClientProgramTest, EveryCommandAgainstTheProgram) {
  Bytes gamut(20000);
  for (std::size_t i = 0; i < gamut.size(); ++i) gamut[i] = static_cast<std::uint8_t>(i % 253);
  WriteFile(corvane_ / "gamut/Proofer/Matte.gamut", std::string(gamut.begin(), gamut.end()));
  WriteFile(corvane_ / "gamut/Proofer/Matte.cfg", "cfg");
  WriteFile(corvane_ / "PrinterList", "\x02printers");

  SvcnetdProgram program(logs_.path());
  ASSERT_NE(program.port(), 0);
  // -debug made its log in the folder it was started in.
  EXPECT_TRUE(std::any_of(fs::directory_iterator(logs_.path()), fs::directory_iterator(),
                          [](const fs::directory_entry& e) { return e.path().filename().string().starts_with("svcnetd-S"); }));

  // An empty host is the local machine.
  int socket = spool_client::ConnectSpoolServer("", program.port());
  ASSERT_GE(socket, 0);

  Bytes records;
  EXPECT_EQ(spool_client::GetSpoolJobList(socket, records, 1 << 20), 0);
  EXPECT_TRUE(records.empty());

  std::uint8_t first = 0xff;
  Bytes rest;
  EXPECT_EQ(spool_client::GetPrinterListFile(socket, first, rest, 1024), 8);
  EXPECT_EQ(first, 2);
  EXPECT_EQ(std::string(rest.begin(), rest.end()), "printers");
  EXPECT_EQ(spool_client::GetScannerListFile(socket, first, rest, 1024), 0);
  EXPECT_EQ(first, 0);

  const Bytes spool(5000, 's');
  EXPECT_EQ(spool_client::SendSpoolFile(socket, "job1", spool), 1);
  EXPECT_EQ(fs::file_size(corvane_ / "spool/job1.spl"), 5000u);

  const fs::path local = logs_.path() / "fetched.gamut";
  EXPECT_EQ(spool_client::FetchGamutFile(socket, "Proofer", "Matte", local.string()), 0);
  EXPECT_EQ(ReadFile(local), std::string(gamut.begin(), gamut.end()));
  const fs::path none = logs_.path() / "none.gamut";
  EXPECT_EQ(spool_client::FetchGamutFile(socket, "Proofer", "Missing", none.string()), 0);
  EXPECT_FALSE(fs::exists(none));
  // A local path that cannot be written: the body is still taken, the connection works on.
  EXPECT_EQ(spool_client::FetchGamutFile(socket, "Proofer", "Matte", "/nonexistent-folder/x.gamut"), 1);

  std::string id;
  EXPECT_EQ(spool_client::GetNewJobId(socket, id), 1);
  EXPECT_EQ(id.size(), 15u);

  Bytes entries;
  EXPECT_EQ(spool_client::GetGamutList(socket, "Proofer", entries, 10), 1);
  ASSERT_EQ(entries.size(), 48u);
  EXPECT_STREQ(reinterpret_cast<const char*>(entries.data()), "Matte");

  EXPECT_EQ(spool_client::CancelSpoolJob(socket, "job1"), 1);
  WriteFile(corvane_ / "spool/job2.spl", "x");
  EXPECT_EQ(spool_client::DeleteRemoteFile(socket, (corvane_ / "spool/job2.spl").string()), 1);
  EXPECT_EQ(spool_client::DeleteRemoteFile(socket, (corvane_ / "spool/job2.spl").string()), 0);
  EXPECT_TRUE(fs::is_empty(corvane_ / "spool"));

  // A healthy idle connection is kept; once the server has closed it, a new one is made.
  const int before = socket;
  EXPECT_EQ(spool_client::CheckSpoolConnection(nullptr, socket, program.port()), 0);
  EXPECT_EQ(socket, before);
  EXPECT_EQ(spool_client::SendSpoolTexts(socket, "a", "b c"), 1);
  pollfd closed{socket, POLLIN, 0};
  ASSERT_EQ(::poll(&closed, 1, 60000), 1);
  EXPECT_EQ(spool_client::CheckSpoolConnection(nullptr, socket, program.port()), 1);
  ASSERT_GE(socket, 0);
  EXPECT_EQ(spool_client::GetNewJobId(socket, id), 1);

  // The hand-over: the print program answers on the same connection.
  EXPECT_EQ(spool_client::HandOverConnection(socket), 1);
  EXPECT_EQ(spool_client::SendAll(socket, "hello\n", 6), 6);
  char answer[10] = {};
  EXPECT_EQ(spool_client::RecvAll(socket, answer, 10), 10);
  EXPECT_EQ(std::string(answer, 10), "got hello\n");
  spool_client::CloseSpoolConnection(socket);

  EXPECT_EQ(program.Terminate(), 0);
}

TEST_F(SpoolClientProgramTest, AsTheServiceItServesAndSaysSoWhenLeaving) {
  // A port that was free a moment ago, since the service tells no port.
  std::uint16_t port = 0;
  {
    platform::Result<std::unique_ptr<platform::net::TcpListener>> probe = platform::net::TcpListener::Listen(0);
    ASSERT_TRUE(probe);
    port = (*probe)->port();
  }
  ASSERT_TRUE(platform::SettingsStore::fromEnvironment().setDword(R"(SOFTWARE\QVR\svcnetd)", "Port", port).ok());
  platform::ChildOptions options;
  options.pipeOutput = true;
  platform::Result<platform::ChildProcess> child =
      platform::ChildProcess::start("env", {"-C", logs_.str(), SVCNETD_PROGRAM, "-s"}, options);
  ASSERT_TRUE(child);
  int socket = -1;
  ASSERT_TRUE(test_support::WaitFor([&] {
    socket = spool_client::ConnectSpoolServer("127.0.0.1", port);
    return socket >= 0;
  }));
  std::string id;
  EXPECT_EQ(spool_client::GetNewJobId(socket, id), 1);
  spool_client::CloseSpoolConnection(socket);

  ASSERT_EQ(::kill(child->pid(), SIGTERM), 0);
  std::string said(64, '\0');
  platform::Result<std::size_t> got = child->read(said.data(), said.size(), test_support::kGenerousDeadline);
  ASSERT_TRUE(got);
  said.resize(*got);
  EXPECT_EQ(said, "svcnetd Leaving svcnetd \n");
  platform::Result<std::optional<platform::ExitStatus>> ended = child->wait(test_support::kGenerousDeadline);
  ASSERT_TRUE(ended && *ended);
  EXPECT_TRUE((*ended)->succeeded());
  // Without -debug no log file is made.
  EXPECT_FALSE(std::any_of(fs::directory_iterator(logs_.path()), fs::directory_iterator(),
                           [](const fs::directory_entry& e) { return e.path().filename().string().starts_with("svcnetd-S"); }));
}

// A server of the test's own: it answers the byte-order word with `answer`, then runs
// `script` on the connection.
class ScriptedServer {
 public:
  ScriptedServer(std::uint8_t answer, std::function<void(platform::net::TcpConnection&)> script) {
    platform::Result<std::unique_ptr<platform::net::TcpListener>> listening =
        platform::net::TcpListener::Listen(0, "127.0.0.1");
    EXPECT_TRUE(listening) << listening.error();
    listener_ = std::move(listening.value());
    thread_ = std::thread([this, answer, script = std::move(script)] {
      platform::Result<std::optional<platform::net::TcpConnection>> accepted = listener_->Accept();
      if (!accepted || !*accepted) return;
      platform::net::TcpConnection& connection = **accepted;
      Bytes word(4);
      if (!connection.RecvAll(word, test_support::kGenerousDeadline)) return;
      if (!connection.SendAll(Bytes{answer}, test_support::kGenerousDeadline)) return;
      if (script) script(connection);
      // Held open until the client has gone, so what it sees is the script's doing.
      Bytes rest(4096);
      while (connection.open()) {
        platform::Result<std::size_t> got = connection.RecvSome(rest, test_support::kGenerousDeadline);
        if (!got || *got == 0) break;
      }
    });
  }
  ~ScriptedServer() {
    listener_->Stop();
    thread_.join();
  }
  std::uint16_t port() const { return listener_->port(); }

 private:
  std::unique_ptr<platform::net::TcpListener> listener_;
  std::thread thread_;
};

Bytes Int(std::int32_t value) {
  Bytes bytes(4);
  std::memcpy(bytes.data(), &value, 4);
  return bytes;
}

TEST(SpoolClientScripted, HandshakeAnsweredWithZeroIsRefused) {
  ScriptedServer server(0, nullptr);
  EXPECT_EQ(spool_client::ConnectSpoolServer("127.0.0.1", server.port()), spool_client::kServerRefused);
}

TEST(SpoolClientScripted, NoServerAndNoHost) {
  platform::Result<std::unique_ptr<platform::net::TcpListener>> taken = platform::net::TcpListener::Listen(0);
  ASSERT_TRUE(taken);
  const std::uint16_t port = (*taken)->port();
  taken->reset();  // the port is free again and nobody listens
  EXPECT_EQ(spool_client::ConnectSpoolServer("127.0.0.1", port), spool_client::kConnectFailed);
  EXPECT_EQ(spool_client::ConnectSpoolServer("no-such-host.invalid", port), spool_client::kHostNotFound);
}

TEST(SpoolClientScripted, RepliesLargerThanTheLimitCloseTheConnection) {
  struct Case {
    const char* what;
    Bytes reply;
    std::function<int(int&)> call;
  };
  const Case cases[] = {
      {"job list over its limit", Int(1249),
       [](int& s) {
         Bytes records;
         return spool_client::GetSpoolJobList(s, records, 1248);
       }},
      {"job list of negative size", Int(-1),
       [](int& s) {
         Bytes records;
         return spool_client::GetSpoolJobList(s, records, 1248);
       }},
      {"printer list over its limit", [] {
         Bytes b{1};
         const Bytes n = Int(100);
         b.insert(b.end(), n.begin(), n.end());
         return b;
       }(),
       [](int& s) {
         std::uint8_t first = 0;
         Bytes rest;
         return spool_client::GetPrinterListFile(s, first, rest, 99);
       }},
      {"gamut list over its limit", Int(11),
       [](int& s) {
         Bytes entries;
         return spool_client::GetGamutList(s, "P", entries, 10);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Bytes reply = c.reply;
    ScriptedServer server(1, [reply](platform::net::TcpConnection& connection) {
      Bytes request(4);
      if (connection.RecvAll(request, test_support::kGenerousDeadline))
        (void)connection.SendAll(reply, test_support::kGenerousDeadline);
    });
    int socket = spool_client::ConnectSpoolServer("127.0.0.1", server.port());
    ASSERT_GE(socket, 0);
    EXPECT_EQ(c.call(socket), -1);
    EXPECT_EQ(socket, -1);
  }
}

TEST(SpoolClientScripted, GamutBodyCutShortLeavesNoFile) {
  test_support::ScratchFolder folder;
  ScriptedServer server(1, [](platform::net::TcpConnection& connection) {
    Bytes request(4 + 100 + 40);
    if (!connection.RecvAll(request, test_support::kGenerousDeadline)) return;
    Bytes reply = Int(1700000000);
    const Bytes size = Int(20000);
    reply.insert(reply.end(), size.begin(), size.end());
    reply.resize(reply.size() + 9000, 'g');
    (void)connection.SendAll(reply, test_support::kGenerousDeadline);
    connection.close();
  });
  int socket = spool_client::ConnectSpoolServer("127.0.0.1", server.port());
  ASSERT_GE(socket, 0);
  EXPECT_EQ(spool_client::FetchGamutFile(socket, "P", "M", (folder.path() / "cut.gamut").string()), -1);
  EXPECT_TRUE(fs::is_empty(folder.path()));
  spool_client::CloseSpoolConnection(socket);
}

TEST(SpoolClientLocal, AddressOfThisHost) {
  std::string name;
  EXPECT_EQ(spool_client::GetLocalHostName(name), 0);
  EXPECT_FALSE(name.empty());
  std::string address;
  EXPECT_EQ(spool_client::GetLocalAddress(address), 0);
  in_addr parsed{};
  EXPECT_EQ(::inet_pton(AF_INET, address.c_str(), &parsed), 1) << address;
}

}  // namespace
