/*
 * Drives the spool server byte by byte for its tests. RawClient connects on the loopback and sends
 * its byte-order word. It then writes commands, zero-padded fields and integers, and reads
 * replies, each call bounded by one deadline. FakePrinterJobs answers job queries from its table
 * and records cancels. RunningServer opens the server and runs it on its own thread until
 * destruction stops and joins it.
 */
#include "tests/spoolsvc/spool_test_client.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>

#include "tests/support/wait_for.h"

namespace spool_test {
namespace {

// Every connect, send and receive below waits at most this long.
constexpr auto kWait = std::chrono::duration_cast<std::chrono::milliseconds>(test_support::kGenerousDeadline);

// Lays the two's-complement bits out lowest byte first, then reverses them for big-endian, e.g. 1
// gives 01 00 00 00 or 00 00 00 01.
Bytes IntBytes(std::int32_t value, bool bigEndian) {
  const auto bits = static_cast<std::uint32_t>(value);
  Bytes bytes{static_cast<std::uint8_t>(bits), static_cast<std::uint8_t>(bits >> 8),
              static_cast<std::uint8_t>(bits >> 16), static_cast<std::uint8_t>(bits >> 24)};
  if (bigEndian) std::reverse(bytes.begin(), bytes.end());
  return bytes;
}

// A failed read stays empty; otherwise the bytes are put into little-endian order so DecodeLittle
// alone does the decoding.
std::optional<std::int32_t> DecodeInt(const std::optional<Bytes>& bytes, bool bigEndian) {
  if (!bytes) return std::nullopt;
  Bytes le = *bytes;
  if (bigEndian) std::reverse(le.begin(), le.end());
  return DecodeLittle(le, 0);
}

}  // namespace

// Combines four bytes from offset, lowest first; the caller must supply at least offset+4 bytes,
// since nothing is checked.
std::int32_t DecodeLittle(const Bytes& bytes, std::size_t offset) {
  return static_cast<std::int32_t>(std::uint32_t{bytes[offset]} | std::uint32_t{bytes[offset + 1]} << 8 |
                                   std::uint32_t{bytes[offset + 2]} << 16 | std::uint32_t{bytes[offset + 3]} << 24);
}

RawClient::RawClient(std::uint16_t port, bool bigEndian) : bigEndian_(bigEndian) {
  platform::Result<platform::net::TcpConnection> connected = platform::net::Connect("127.0.0.1", port, kWait);
  // On a failed connect the connection stays closed, so connected() is false and answer() stays
  // empty.
  if (!connected) return;
  connection_ = std::move(*connected);
  // The value 0x01020304 as each byte order lays it out in memory.
  const Bytes word = bigEndian ? Bytes{1, 2, 3, 4} : Bytes{4, 3, 2, 1};
  if (!Send(word)) return;
  // Only one reply byte is read; a failed send or read leaves answer() empty.
  if (std::optional<Bytes> reply = Receive(1)) answer_ = (*reply)[0];
}

bool RawClient::Send(std::string_view bytes) {
  return connection_.SendAll(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), kWait);
}

bool RawClient::Send(const Bytes& bytes) { return connection_.SendAll(bytes, kWait); }

bool RawClient::Command(std::uint8_t code) { return Send(Bytes{'Q', 'V', 'R', code}); }

bool RawClient::Field(std::string_view text, std::size_t width) {
  Bytes field(width, 0);
  // Longer text is cut to width and shorter text keeps the trailing zeros, e.g. "ab" at width 4
  // sends a, b, 0, 0.
  std::copy_n(text.begin(), std::min(text.size(), width), field.begin());
  return Send(field);
}

bool RawClient::ClientInt(std::int32_t value) { return Send(IntBytes(value, bigEndian_)); }
bool RawClient::LittleInt(std::int32_t value) { return Send(IntBytes(value, false)); }

std::optional<Bytes> RawClient::Receive(std::size_t count) {
  Bytes bytes(count);
  if (!connection_.RecvAll(bytes, kWait)) return std::nullopt;
  return bytes;
}

std::optional<std::int32_t> RawClient::ReceiveClientInt() { return DecodeInt(Receive(4), bigEndian_); }
std::optional<std::int32_t> RawClient::ReceiveLittleInt() { return DecodeInt(Receive(4), false); }

std::optional<std::uint8_t> RawClient::ReceiveByte() {
  std::optional<Bytes> byte = Receive(1);
  return byte ? std::optional<std::uint8_t>((*byte)[0]) : std::nullopt;
}

bool RawClient::ServerClosed() {
  std::uint8_t byte = 0;
  // Only a successful read of zero bytes counts as closed; a timeout, an error or an arriving byte
  // gives false.
  platform::Result<std::size_t> got = connection_.RecvSome(std::span(&byte, 1), kWait);
  return got.ok() && *got == 0;
}

// An unknown printer and one mapped to nullopt both give nullopt; otherwise a copy of its jobs cut
// to at most limit.
std::optional<std::vector<spoolsvc::PrinterJob>> FakePrinterJobs::Jobs(const std::string& printer, int limit) {
  auto found = jobs.find(printer);
  if (found == jobs.end() || !found->second) return std::nullopt;
  std::vector<spoolsvc::PrinterJob> first = *found->second;
  if (static_cast<int>(first.size()) > limit) first.resize(static_cast<std::size_t>(limit));
  return first;
}

bool FakePrinterJobs::Cancel(const std::string& printer, int jobId) {
  // Every cancel is recorded, repeats included, and always reported as done.
  cancels.emplace_back(printer, jobId);
  return true;
}

RunningServer::RunningServer(spoolsvc::SpoolServerOptions options) : server_(std::move(options)) {
  const platform::Status opened = server_.Open();
  // A failed open is reported without stopping the test, and Run is started all the same.
  EXPECT_TRUE(opened.ok()) << opened.error();
  thread_ = std::thread([this] { server_.Run(); });
}

RunningServer::~RunningServer() {
  // Stop is asked first; join then waits for Run to return on the server thread.
  server_.Stop();
  thread_.join();
}

}  // namespace spool_test
