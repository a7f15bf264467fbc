// svcnetd installing, stopping and removing itself under the real systemd user manager,
// with a unit name of the test's own. Skipped where `systemctl --user` cannot reach a
// manager (containers, CI without a user session) or the service's port is taken.

#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

#include <filesystem>

#include "foundation/spool_client/spool_client.h"
#include "platform/child_process.h"
#include "platform/net/tcp_socket.h"
#include "tests/support/wait_for.h"

namespace {

namespace fs = std::filesystem;

// Runs svcnetd with one argument against the user's own unit folder, where the user
// manager looks; its exit code, -1 when it did not end.
int Svcnetd(const std::string& argument, const std::string& unit, const fs::path& config) {
  platform::Result<platform::ChildProcess> child = platform::ChildProcess::start(
      "env", {"TESSARO_SVCNETD_UNIT=" + unit, "XDG_CONFIG_HOME=" + config.string(), SVCNETD_PROGRAM, argument});
  if (!child) return -1;
  platform::Result<std::optional<platform::ExitStatus>> ended = child->wait(test_support::kGenerousDeadline);
  return ended && *ended ? (*ended)->exitCode : -1;
}

bool UserManagerAnswers() {
  platform::Result<platform::ChildProcess> probe =
      platform::ChildProcess::start("systemctl", {"--user", "show-environment"});
  if (!probe) return false;
  platform::Result<std::optional<platform::ExitStatus>> ended = probe->wait(test_support::kGenerousDeadline);
  return ended && *ended && (*ended)->succeeded();
}

TEST(SvcnetdService, InstallStopAndRemoveUnderTheUserManager) {
  if (!UserManagerAnswers()) GTEST_SKIP() << "no systemd user manager here";
  if (!platform::net::TcpListener::Listen(spool_protocol::kDefaultPort))
    GTEST_SKIP() << "port " << spool_protocol::kDefaultPort << " is taken";

  const passwd* user = ::getpwuid(::getuid());
  ASSERT_NE(user, nullptr);
  const fs::path config = fs::path(user->pw_dir) / ".config";
  const std::string unit = "tessaro-test-svcnetd-" + std::to_string(::getpid());
  const fs::path unitFile = config / "systemd/user" / (unit + ".service");

  ASSERT_EQ(Svcnetd("-c", unit, config), 0);
  EXPECT_TRUE(fs::exists(unitFile));
  int socket = -1;
  EXPECT_TRUE(test_support::WaitFor([&] {
    socket = spool_client::ConnectSpoolServer("127.0.0.1");
    return socket >= 0;
  }));
  if (socket >= 0) {
    std::string id;
    EXPECT_EQ(spool_client::GetNewJobId(socket, id), 1);
    spool_client::CloseSpoolConnection(socket);
  }
  EXPECT_EQ(Svcnetd("-k", unit, config), 0);
  EXPECT_TRUE(test_support::WaitFor([&] {
    const int after = spool_client::ConnectSpoolServer("127.0.0.1");
    if (after >= 0) spool_client::CloseSpoolConnection(after);
    return after < 0;
  }));
  EXPECT_EQ(Svcnetd("-d", unit, config), 0);
  EXPECT_FALSE(fs::exists(unitFile));
  // Removing it again finds nothing and is quiet about it.
  EXPECT_EQ(Svcnetd("-d", unit, config), 0);
}

}  // namespace
