/*
 * Serves one spool client connection. A four-byte word fixes the client's byte order and is
 * answered with one handshake byte. The server then loops: it reads a fixed-size command, checks
 * its tag, lets ReadRequest parse the request's fields through this Connection as the
 * RequestSource, and runs the handler for the code. Waiting for a command uses the idle limit, and
 * every read and send inside a request uses the in-request limit. A failed receive, a bad tag or a
 * handler returning false ends the loop, and the caller then closes the socket.
 */
#include "spoolsvc/spool_connection.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "foundation/spool_client/spool_protocol.h"
#include "platform/byte_order.h"
#include "spoolsvc/job_list.h"
#include "spoolsvc/spool_files.h"
#include "spoolsvc/spool_programs.h"
#include "spoolsvc/spool_request.h"

namespace spoolsvc {
namespace {

namespace p = spool_protocol;
using Bytes = std::vector<std::uint8_t>;

// The workstation's own exit code for a calibration it does not know, replied without
// starting it when the name is not in the calibration list.
constexpr std::int32_t kUnknownCalibrationReply = 4;

class Connection : public RequestSource {
 public:
  Connection(platform::net::TcpConnection& socket, const SpoolServer::Shared& shared)
      : socket_(socket), shared_(shared), options_(shared.options) {}

  void Serve();

  // Reads exactly the span or fails. A false here leaves the stream out of step, so callers end
  // the connection.
  bool Read(std::span<std::uint8_t> bytes) override { return socket_.RecvAll(bytes, options_.insideRequest); }

 private:
  // Each command's handler; false ends the connection.
  bool Carry(std::uint8_t code);
  bool SendJobList();
  bool SendListFile(const std::string& path);
  bool StoreSpool(const SpoolRequest& request);
  bool SendGamutFile(const SpoolRequest& request);
  bool SendNewJobId();
  bool CancelJob(const SpoolRequest& request);
  bool DeleteFile(const SpoolRequest& request);
  bool HandOver();
  bool SendGamutList(const SpoolRequest& request);
  bool QueueLayout(const SpoolRequest& request);

  bool Send(std::span<const std::uint8_t> bytes) { return socket_.SendAll(bytes, options_.insideRequest); }
  bool SendByte(std::uint8_t byte) { return Send(std::span(&byte, 1)); }
  // Uses the byte order fixed by the handshake, so it is valid only after Serve has set order_.
  bool SendClientInt(std::int32_t value) { return Send(order_.Encode(value)); }
  // A count (client order) and what it counts, in one send.
  bool SendCounted(std::int32_t count, const Bytes& bytes) {
    // The count and its bytes go out in one buffer and one SendAll call.
    const std::array<std::uint8_t, 4> head = order_.Encode(count);
    Bytes reply(head.begin(), head.end());
    reply.insert(reply.end(), bytes.begin(), bytes.end());
    return Send(reply);
  }
  // Streams `size` bytes of the file in blocks; false when the file fell short or the
  // client is gone.
  bool SendFileBytes(int fd, std::int64_t size);
  // Reads and drops a body the request cannot use, so the connection stays in step.
  bool SkipBody(std::uint32_t length);

  // Borrowed from the caller, who keeps it open for the whole of Serve.
  platform::net::TcpConnection& socket_;
  // Shared with every other connection, which is why the job id counter in it is atomic.
  const SpoolServer::Shared& shared_;
  const SpoolServerOptions& options_;
  // Default-constructed until Serve reads the first word.
  p::ByteOrder order_;
  // Per connection: handed to BuildJobList, and consulted by CancelJob only once it reports built.
  PrinterTable printerTable_;
};

void Connection::Serve() {
  std::array<std::uint8_t, 4> word{};
  if (!socket_.RecvAll(word, options_.insideRequest)) return;
  // The byte order must be fixed before anything is encoded for the client.
  order_ = p::ByteOrder::FromWord(word);
  if (!SendByte(p::kHandshakeReply)) return;

  for (;;) {
    shared_.Log("Waiting command...");
    std::array<std::uint8_t, p::kCommandSize> command{};
    if (!socket_.RecvAll(command, options_.idleBetweenCommands)) {
      shared_.Log("Receive error");
      break;
    }
    if (!std::equal(p::kCommandTag.begin(), p::kCommandTag.end(), command.begin())) {
      shared_.Log("Invalid command");
      break;
    }
    shared_.Log("Got command code: " + std::to_string(command[3]));
    // The command code is byte 3 of the command.
    if (!Carry(command[3])) break;
  }
  shared_.Log("Closing connection...");
}

bool Connection::Carry(std::uint8_t code) {
  // The request's fields are read for every code, unassigned ones and close included. An
  // incomplete request ends the connection because the next command could not be found in the
  // stream.
  SpoolRequest request = ReadRequest(code, *this, order_, options_.folders.spool);
  if (request.state != RequestState::kComplete) return false;
  switch (code) {
    case p::kClose: return false;
    case p::kJobList: return SendJobList();
    case p::kPrinterList: return SendListFile(options_.folders.printerList);
    case p::kScannerList: return SendListFile(options_.folders.scannerList);
    case p::kStoreSpoolFile: return StoreSpool(request);
    case p::kGamutFile: return SendGamutFile(request);
    case p::kNewJobId: return SendNewJobId();
    case p::kCancelJob: return CancelJob(request);
    case p::kDeleteFile: return DeleteFile(request);
    case p::kHandOver: return HandOver();
    // This code ends the connection without a reply.
    case p::kTexts: return false;
    case p::kGamutList: return SendGamutList(request);
    case p::kQueueLayout: return QueueLayout(request);
    default: return true;  // unassigned codes: wait for the next command
  }
}

bool Connection::SendJobList() {
  const Bytes list = BuildJobList(options_.printers.get(), printerTable_, options_.folders.spool);
  // The count is the list's length in bytes, not in jobs: a 120-byte list is preceded by 120.
  return SendCounted(static_cast<std::int32_t>(list.size()), list);
}

bool Connection::SendListFile(const std::string& path) {
  std::optional<OpenedFile> file = OpenPlainFile(path);
  // A missing file, one that is too large, or one under 2 bytes gets a single 0 byte. A 10-byte
  // file instead gets its first byte, the count 9, and then its other 9 bytes.
  if (!file || file->size < 2 || file->size > kMaxServedFileBytes) return SendByte(0);
  std::uint8_t first = 0;
  if (::read(file->fd.get(), &first, 1) != 1) return SendByte(0);
  return SendByte(first) && SendClientInt(static_cast<std::int32_t>(file->size - 1)) &&
         SendFileBytes(file->fd.get(), file->size - 1);
}

bool Connection::StoreSpool(const SpoolRequest& request) {
  bool arrived = false;
  const bool stored = StoreSpoolFile(options_.folders.spool, request.name, request.bodyLength, *this, arrived);
  // If the body did not fully arrive, the stream is out of step and nothing is replied.
  if (!arrived) return false;
  if (stored) {
    // The print program belongs to the sibling product: its failure is only logged.
    if (platform::Status started = StartPrintProgram(options_.folders.printProgram); !started)
      shared_.Log(started.error());
  }
  // The client gets 1 when the .spl file was stored and 0 otherwise.
  return SendByte(stored ? 1 : 0);
}

bool Connection::SendGamutFile(const SpoolRequest& request) {
  std::optional<OpenedFile> file;
  if (request.folder && request.name) file = OpenGamutFile(options_.folders.gamutRoot, *request.folder, *request.name);
  // A folder or name that is absent or failed its check, a file that cannot be opened, or one that
  // is too large all get 8 zero bytes: a zero time and a zero size.
  if (!file || file->size > kMaxServedFileBytes) return Send(Bytes(8, 0));
  // The modification time is cut to its low 32 bits before it is sent as a signed client int.
  return SendClientInt(static_cast<std::int32_t>(static_cast<std::uint32_t>(file->modified))) &&
         SendClientInt(static_cast<std::int32_t>(file->size)) && SendFileBytes(file->fd.get(), file->size);
}

// Works in blocks: with a size of 2.5 blocks it sends two full blocks and then half a block, each
// read completed first across short reads.
bool Connection::SendFileBytes(int fd, std::int64_t size) {
  Bytes block(p::kFileBlockSize);
  while (size > 0) {
    const std::size_t wanted = static_cast<std::size_t>(std::min<std::int64_t>(size, static_cast<std::int64_t>(block.size())));
    std::size_t got = 0;
    while (got < wanted) {
      const ssize_t n = ::read(fd, block.data() + got, wanted - got);
      if (n > 0) {
        got += static_cast<std::size_t>(n);
        continue;
      }
      // An interrupted read is retried. End of file or another error falls through to the
      // shortfall handling below.
      if (n < 0 && errno == EINTR) continue;
      // The file shrank or failed under us: what arrived is sent, then the connection
      // ends, since the client still waits for bytes that do not exist.
      shared_.Log("data read error " + std::to_string(n < 0 ? errno : 0));
      Send(std::span(block).first(got));
      return false;
    }
    if (!Send(std::span(block).first(got))) return false;
    size -= static_cast<std::int64_t>(got);
  }
  return true;
}

bool Connection::SendNewJobId() {
  // fetch_add hands each request a distinct counter across all connections.
  const std::uint32_t counter = shared_.jobIdCounter.fetch_add(1);
  const std::string id = JobIdText(static_cast<std::int64_t>(std::time(nullptr)), counter);
  Bytes reply(p::kJobIdSize, 0);
  // At most size - 1 characters are copied, so the zero-filled reply always ends in a zero byte.
  // The 15-character text fits when kJobIdSize is at least 16.
  std::copy_n(id.begin(), std::min(id.size(), reply.size() - 1), reply.begin());
  return Send(reply);
}

bool Connection::CancelJob(const SpoolRequest& request) {
  if (request.jobKey) {
    // Only a job of a printer this connection has listed; the reply is 0 either way.
    const std::optional<std::string> printer =
        printerTable_.built() ? printerTable_.At(request.jobKey->printerIndex) : std::nullopt;
    // A printer index that was never listed, or a table not yet built, cancels nothing.
    if (printer && options_.printers) options_.printers->Cancel(*printer, request.jobKey->jobId);
    return SendByte(0);
  }
  // Without a job key, the name form deletes <name>.spl from the spool folder and replies 1 or 0.
  const bool deleted = request.name && DeletePlainFile(options_.folders.spool, *request.name + ".spl");
  return SendByte(deleted ? 1 : 0);
}

bool Connection::DeleteFile(const SpoolRequest& request) {
  // Deletes the name exactly as given, with no suffix added.
  const bool deleted = request.name && DeletePlainFile(options_.folders.spool, *request.name);
  return SendByte(deleted ? 1 : 0);
}

bool Connection::HandOver() {
  // The program reads and writes the socket as its standard streams, which must block.
  ::fcntl(socket_.fd(), F_SETFL, ::fcntl(socket_.fd(), F_GETFL) & ~O_NONBLOCK);
  if (platform::Status ran = HandOverConnection(options_.folders.printProgram, socket_.fd(), shared_.stopping); !ran)
    shared_.Log(ran.error());
  // Once the program has had the stream, the server cannot know where the protocol stands, so the
  // connection always ends.
  return false;
}

bool Connection::SendGamutList(const SpoolRequest& request) {
  const Bytes list = request.folder ? GamutList(options_.folders.gamutRoot, *request.folder, order_) : Bytes();
  // The count here is in entries: 3 entries mean 3 * kGamutEntrySize bytes and a count of 3.
  // Without a folder in the request the count is 0 and no bytes follow.
  return SendCounted(static_cast<std::int32_t>(list.size() / p::kGamutEntrySize), list);
}

bool Connection::SkipBody(std::uint32_t length) {
  Bytes block(p::kFileBlockSize);
  while (length > 0) {
    const std::size_t size = std::min<std::size_t>(length, block.size());
    // Each block is read and dropped until length reaches 0.
    if (!Read(std::span(block).first(size))) return false;
    length -= static_cast<std::uint32_t>(size);
  }
  return true;
}

bool Connection::QueueLayout(const SpoolRequest& request) {
  // An unknown or missing calibration name still has its body drained. The reply is always
  // little-endian, whatever the client's order.
  if (!request.name || !options_.isCalibration(*request.name)) {
    if (!SkipBody(request.bodyLength)) return false;
    return Send(p::kLittleEndian.Encode(kUnknownCalibrationReply));
  }

  // The layout waits in a file of its own, created exclusively, for as long as the
  // workstation reads it.
  std::string path = options_.folders.temporary + "/XXXXXX.ldf";
  // The suffix length 4 keeps ".ldf" after the six characters mkostemps fills in.
  platform::UniqueFd file(::mkostemps(path.data(), 4, O_CLOEXEC));
  const bool created = static_cast<bool>(file);
  bool written = created;
  Bytes block(p::kFileBlockSize);
  for (std::uint32_t left = request.bodyLength; left > 0;) {
    const std::size_t size = std::min<std::size_t>(left, block.size());
    // The body is read to its end even when the file could not be created or a write failed, so
    // the stream stays in step.
    if (!Read(std::span(block).first(size))) {
      if (created) ::unlink(path.c_str());
      return false;
    }
    left -= static_cast<std::uint32_t>(size);
    // After the first failed write, the remaining blocks are only read.
    if (written) written = ::write(file.get(), block.data(), size) == static_cast<ssize_t>(size);
  }
  std::int32_t reply = 0;
  // The workstation runs only when every byte was written and the file closed without error;
  // otherwise the reply stays 0.
  if (written && file.close() == 0)
    reply = RunWorkstationAdd(options_.folders.workstation, *request.name, path, options_.workstationLimit,
                              shared_.stopping);
  // The layout file is removed on every path that created it, once the workstation has finished.
  if (created) ::unlink(path.c_str());
  return Send(p::kLittleEndian.Encode(reply));
}

}  // namespace

void ServeSpoolConnection(platform::net::TcpConnection& connection, const SpoolServer::Shared& shared) {
  // The Connection lives on the stack for the whole conversation.
  Connection(connection, shared).Serve();
}

std::string JobIdText(std::int64_t nowSeconds, std::uint32_t counter) {
  char text[32];
  // The time is cut to 32 bits and the counter to 5 digits. nowSeconds 42 with counter 7 gives
  // "000000004200007", and counter 123456 contributes "23456".
  std::snprintf(text, sizeof text, "%010d%05d", static_cast<std::int32_t>(static_cast<std::uint32_t>(nowSeconds)),
                static_cast<int>(counter % 100000));
  return text;
}

}  // namespace spoolsvc
