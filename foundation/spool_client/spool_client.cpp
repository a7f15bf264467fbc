/*
 * Client side of a spool protocol over IPv4 TCP. ConnectSpoolServer resolves the host, connects
 * within a time-out, sets send and receive time-outs and no-delay, then sends this machine's byte
 * order word and needs a nonzero answer byte before it returns the socket. Every request then goes
 * out as a four-byte command (the tag and a code), followed by fixed-width NUL-ended fields or raw
 * integers, and its reply is read with RecvAll before the next request can follow. Calls that take
 * the socket by reference may close it and set it to -1 when a reply is larger than the caller's
 * limit, or replace it with a new connection.
 */
#include "foundation/spool_client/spool_client.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "foundation/system/threads.h"

namespace spool_client {
namespace {

namespace p = spool_protocol;

// 10 s for the connect itself; 60 s of silence ends any later send or receive.
constexpr int kConnectTimeoutMs = 10000;
constexpr int kReceiveTimeoutSeconds = 60;

// Waits for the connect of a non-blocking socket: true when it succeeded in time.
bool ConnectWithin(int fd, const sockaddr* address, socklen_t length, int timeoutMs) {
  // The old flags are put back once the connect is done, so the socket blocks again for every
  // later transfer.
  const int flags = ::fcntl(fd, F_GETFL);
  ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  bool connected = ::connect(fd, address, length) == 0;
  if (!connected && errno == EINPROGRESS) {
    pollfd entry{fd, POLLOUT, 0};
    int ready = 0;
    do ready = ::poll(&entry, 1, timeoutMs);
    while (ready < 0 && errno == EINTR);
    int error = 0;
    socklen_t size = sizeof error;
    // A ready socket alone does not mean success: SO_ERROR tells whether the connect worked. errno
    // is left for the caller: ETIMEDOUT when poll ran out, else the socket's own error.
    connected = ready == 1 && ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
    if (ready == 0) errno = ETIMEDOUT;
    else if (!connected && error != 0) errno = error;
  }
  ::fcntl(fd, F_SETFL, flags);
  return connected;
}

// A text in a zero-filled field of `width` bytes, cut so that a NUL ends it.
std::vector<std::uint8_t> Field(const std::string& text, std::size_t width) {
  std::vector<std::uint8_t> field(width, 0);
  // At most width - 1 bytes are copied, so the last byte stays zero: a 20-character text in a
  // 16-byte field keeps 15.
  std::copy_n(text.begin(), std::min(text.size(), width - 1), field.begin());
  return field;
}

bool SendField(int socket, const std::string& text, std::size_t width) {
  const std::vector<std::uint8_t> field = Field(text, width);
  return SendAll(socket, field.data(), field.size()) == static_cast<int>(width);
}

bool ReceiveInt(int socket, std::int32_t& value) {
  std::array<std::uint8_t, 4> bytes{};
  // Copied raw, with no byte swap: the handshake told the server this machine's byte order.
  if (RecvAll(socket, bytes.data(), bytes.size()) != 4) return false;
  // The server sends in this machine's order.
  std::memcpy(&value, bytes.data(), sizeof value);
  return true;
}

// A reply too large for the caller: the rest of it would stay in the stream, so the
// connection is of no further use.
int Abandon(int& socket) {
  CloseSpoolConnection(socket);
  socket = -1;
  return -1;
}

// Receives n (checked against `limit`) and n bytes into `out`.
int ReceiveSized(int& socket, std::vector<std::uint8_t>& out, std::size_t limit, std::size_t unit) {
  std::int32_t count = 0;
  if (!ReceiveInt(socket, count)) return -1;
  // `limit` counts units, not bytes: with a limit of 100 entries, a count of 101 closes the
  // connection. A short read returns -1 but leaves the socket open.
  if (count < 0 || static_cast<std::uint64_t>(count) > limit) return Abandon(socket);
  out.assign(static_cast<std::size_t>(count) * unit, 0);
  if (!out.empty() && RecvAll(socket, out.data(), out.size()) != static_cast<int>(out.size())) return -1;
  // The count of units is returned, not the byte count.
  return count;
}

int ListFile(int& socket, std::uint8_t code, std::uint8_t& first, std::vector<std::uint8_t>& rest,
             std::size_t limit) {
  rest.clear();
  if (SendSpoolCommand(socket, code) != 4 || RecvAll(socket, &first, 1) != 1) return -1;
  // A zero first byte means no list follows: `rest` stays empty and the result is 0.
  if (first == 0) return 0;
  return ReceiveSized(socket, rest, limit, 1);
}

int ReplyByte(int socket) {
  std::uint8_t reply = 0;
  // The reply byte's value (0 to 255), or -1 when none arrived.
  return RecvAll(socket, &reply, 1) == 1 ? reply : -1;
}

}  // namespace

void InitSockets() {
  static std::once_flag once;
  // Nothing to start on this platform; kept so that every entry point prepares alike.
  std::call_once(once, [] {});
}

int ConnectSpoolServer(const char* host, std::uint16_t port) {
  InitSockets();
  // A null or empty host means this machine.
  const std::string name = host != nullptr && *host != '\0' ? host : "localhost";
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (::getaddrinfo(name.c_str(), nullptr, &hints, &found) != 0 || found == nullptr) return kHostNotFound;
  sockaddr_in address{};
  // Only the first address found is used.
  std::memcpy(&address, found->ai_addr, sizeof address);
  ::freeaddrinfo(found);
  address.sin_port = htons(port);

  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return kNoSocket;
  if (!ConnectWithin(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address, kConnectTimeoutMs)) {
    // errno is saved because close may change it, and callers read it after kConnectFailed.
    const int error = errno;
    ::close(fd);
    errno = error;
    return kConnectFailed;
  }
  // Every later receive and send on the connection gives up after this much silence.
  const timeval limit{kReceiveTimeoutSeconds, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
  // A request goes out in several sends (command, then fields); without this each
  // later one waits for the server's delayed acknowledgement of the first.
  const int noDelay = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay);

  const std::array<std::uint8_t, 4> word = p::NativeByteOrderWord();
  std::uint8_t answer = 0;
  if (SendAll(fd, word.data(), word.size()) != 4 || RecvAll(fd, &answer, 1) != 1) {
    ::close(fd);
    return kConnectFailed;
  }
  // A zero answer to the byte order word means the server will not serve this client.
  if (answer == 0) {
    ::close(fd);
    return kServerRefused;
  }
  return fd;
}

int CheckSpoolConnection(const char* host, int& socket, std::uint16_t port) {
  pollfd entry{socket, POLLIN, 0};
  // A zero time-out only checks: an idle connection with data or a hang-up waiting is taken as
  // lost. The result is 1 only when the first reconnect works. The second attempt's result, a
  // socket or an error code, is left in `socket`, and 0 is returned.
  if (::poll(&entry, 1, 0) != 1) return 0;
  CloseSpoolConnection(socket);
  socket = ConnectSpoolServer(host, port);
  if (socket >= 0) return 1;
  socket = ConnectSpoolServer(host, port);
  return 0;
}

int CloseSpoolConnection(int socket) { return ::close(socket); }

int SendSpoolCommand(int socket, std::uint8_t code) {
  const std::array<std::uint8_t, 4> command{p::kCommandTag[0], p::kCommandTag[1], p::kCommandTag[2], code};
  return SendAll(socket, command.data(), command.size());
}

int SendAll(int socket, const void* bytes, std::size_t length) {
  const auto* data = static_cast<const std::uint8_t*>(bytes);
  std::size_t sent = 0;
  while (sent < length) {
    // MSG_NOSIGNAL makes a closed peer an error here instead of a SIGPIPE that would end the
    // process.
    const ssize_t n = ::send(socket, data + sent, length - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    // A send of nothing returns 0, which fails every caller's check against the length.
    if (n == 0) return 0;
    sent += static_cast<std::size_t>(n);
  }
  return static_cast<int>(length);
}

int RecvAll(int socket, void* buffer, std::size_t length) {
  auto* data = static_cast<std::uint8_t*>(buffer);
  std::size_t received = 0;
  while (received < length) {
    // Sockets of other origins have no receive time-out of their own: wait here.
    pollfd entry{socket, POLLIN, 0};
    // Each chunk gets its own 60 s wait, so a slow but steady reply may take longer in all.
    const int ready = ::poll(&entry, 1, kReceiveTimeoutSeconds * 1000);
    if (ready < 0 && errno == EINTR) continue;
    if (ready != 1) return -1;
    const ssize_t n = ::recv(socket, data + received, length - received, 0);
    if (n < 0 && errno == EINTR) continue;
    // Zero means the peer closed the connection, which counts as a failure.
    if (n <= 0) return -1;
    received += static_cast<std::size_t>(n);
  }
  return static_cast<int>(length);
}

int GetLocalHostName(std::string& name) {
  InitSockets();
  char buffer[65] = {};
  // One byte is kept back so the name stays NUL-ended even when gethostname cuts it.
  if (::gethostname(buffer, sizeof buffer - 1) != 0) return -1;
  name = buffer;
  return 0;
}

int GetLocalAddress(std::string& address) {
  // The loopback address stays when the name or its address cannot be found, and the result is 0
  // either way.
  address = "127.0.0.1";
  std::string name;
  if (GetLocalHostName(name) != 0) return 0;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  addrinfo* found = nullptr;
  if (::getaddrinfo(name.c_str(), nullptr, &hints, &found) != 0 || found == nullptr) return 0;
  char text[INET_ADDRSTRLEN] = {};
  const auto* ipv4 = reinterpret_cast<const sockaddr_in*>(found->ai_addr);
  if (::inet_ntop(AF_INET, &ipv4->sin_addr, text, sizeof text) != nullptr) address = text;
  ::freeaddrinfo(found);
  return 0;
}

int GetSpoolJobList(int& socket, std::vector<std::uint8_t>& records, std::size_t limit) {
  records.clear();
  if (SendSpoolCommand(socket, p::kJobList) != 4) return -1;
  return ReceiveSized(socket, records, limit, 1);
}

int GetPrinterListFile(int& socket, std::uint8_t& first, std::vector<std::uint8_t>& rest, std::size_t limit) {
  return ListFile(socket, p::kPrinterList, first, rest, limit);
}

int GetScannerListFile(int& socket, std::uint8_t& first, std::vector<std::uint8_t>& rest, std::size_t limit) {
  return ListFile(socket, p::kScannerList, first, rest, limit);
}

int SendSpoolFile(int socket, const std::string& name, std::span<const std::uint8_t> bytes) {
  // The length goes out as a 4-byte integer, so it must fit an int32.
  if (bytes.size() > 0x7fffffff) return -1;
  const auto length = static_cast<std::int32_t>(bytes.size());
  if (SendSpoolCommand(socket, p::kStoreSpoolFile) != 4 || !SendField(socket, name, p::kSpoolNameField) ||
      SendAll(socket, &length, sizeof length) != 4 ||
      (!bytes.empty() && SendAll(socket, bytes.data(), bytes.size()) != static_cast<int>(bytes.size())))
    return -1;
  return ReplyByte(socket);
}

int FetchGamutFile(int socket, const std::string& folder, const std::string& name, const std::string& localPath) {
  std::int32_t modified = 0;
  std::int32_t size = 0;
  if (SendSpoolCommand(socket, p::kGamutFile) != 4 || !SendField(socket, folder, p::kGamutFolderField) ||
      !SendField(socket, name, p::kGamutNameField) || !ReceiveInt(socket, modified) || !ReceiveInt(socket, size))
    return -1;
  // An empty or negative size writes no file and counts as success.
  if (size <= 0) return 0;

  // The body goes to a temporary file beside the target that takes its name only when
  // whole; a transfer cut short leaves nothing.
  std::string temporary = localPath + ".XXXXXX";
  int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
  // When no temporary file can be made, the body is still read and thrown away, so the stream
  // stays in step, and the result is 1.
  int result = fd >= 0 ? 0 : 1;
  std::vector<std::uint8_t> piece(p::kFileBlockSize);
  for (std::int32_t left = size; left > 0;) {
    const std::size_t wanted = std::min<std::size_t>(static_cast<std::size_t>(left), piece.size());
    if (RecvAll(socket, piece.data(), wanted) != static_cast<int>(wanted)) {
      if (fd >= 0) {
        ::close(fd);
        ::unlink(temporary.c_str());
      }
      return -1;
    }
    left -= static_cast<std::int32_t>(wanted);
    // After a failed write the rest is still received, for the same reason, and only the result
    // records the failure.
    if (fd >= 0 && result == 0 && ::write(fd, piece.data(), wanted) != static_cast<ssize_t>(wanted)) result = 1;
  }
  if (fd < 0) return result;
  if (::close(fd) != 0) result = 1;
  // The rename happens only after a clean close, so localPath never holds a partial body.
  if (result == 0 && ::rename(temporary.c_str(), localPath.c_str()) != 0) result = 1;
  if (result != 0) ::unlink(temporary.c_str());
  NullHook(localPath.c_str(), modified, modified);
  return result;
}

int GetNewJobId(int socket, std::string& id) {
  std::array<char, p::kJobIdSize> reply{};
  if (SendSpoolCommand(socket, p::kNewJobId) != 4 || RecvAll(socket, reply.data(), reply.size()) != 16) return -1;
  // The id ends at its first NUL, or at the end of the reply when there is none.
  id.assign(reply.data(), strnlen(reply.data(), reply.size()));
  return 1;
}

int CancelSpoolJob(int socket, const std::string& id) {
  if (SendSpoolCommand(socket, p::kCancelJob) != 4 || !SendField(socket, id, p::kJobIdField)) return -1;
  return ReplyByte(socket);
}

int DeleteRemoteFile(int socket, const std::string& path) {
  if (SendSpoolCommand(socket, p::kDeleteFile) != 4 || !SendField(socket, path, p::kPathField)) return -1;
  return ReplyByte(socket);
}

// No reply is read: once this command is sent, the connection serves something else.
int HandOverConnection(int socket) { return SendSpoolCommand(socket, p::kHandOver) == 4 ? 1 : -1; }

int SendSpoolTexts(int socket, const std::string& first, const std::string& second) {
  if (SendSpoolCommand(socket, p::kTexts) != 4 || !SendField(socket, first, p::kTextField) ||
      !SendField(socket, second, p::kTextField))
    return -1;
  // No reply is read, so 1 means only that both fields were sent.
  return 1;
}

int GetGamutList(int& socket, const std::string& folder, std::vector<std::uint8_t>& entries, std::size_t limitEntries) {
  entries.clear();
  if (SendSpoolCommand(socket, p::kGamutList) != 4 || !SendField(socket, folder, p::kGamutListFolderField)) return -1;
  // The limit counts entries, and each entry is kGamutEntrySize bytes.
  return ReceiveSized(socket, entries, limitEntries, p::kGamutEntrySize);
}

}  // namespace spool_client
