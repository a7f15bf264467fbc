/*
 * Carries out the status-port questions over a PrinterSocket. Open resolves the host and connects
 * with the connect time-out; AskStatus and SendStatusCommand then each send one command byte, plus
 * any data, under the send time-out and read the answer under the receive time-out. Each question
 * reads its whole answer before returning, so the next question starts in step with the printer.
 * InkCodesOf works on an answer already read and does not use the socket.
 */
#include "drivers/dune_driver/status_port.h"

#include <algorithm>
#include <array>
#include <vector>

#include "drivers/dune_driver/dune_queue_texts.h"
#include "foundation/log/debug_log.h"
#include "platform/byte_order.h"

namespace dune {
namespace {

constexpr std::size_t kInkRecordSize = 64;
// Records follow the count byte and one more byte, so 16 records of 64 bytes end at 2 + 16 × 64 =
// 1026, exactly kInkSetAnswerSize.
constexpr std::size_t kInkRecordsOffset = 2;
constexpr int kMaxInkRecords = 16;

}  // namespace

bool StatusPort::Open(const PrinterAddress& address, std::string& text) {
  const platform::Result<in_addr> host = ResolvePrinterHost(address.host);
  if (!host) {
    text = host.error();
    return false;
  }
  std::string why;
  // Every outcome but kConnected, a refusal included, gives the operator the cannot-connect text
  // with the dotted address; the reason goes only to the log.
  if (socket_.connect(*host, address.statusPort, timings_.connect, why) != ConnectOutcome::kConnected) {
    LogPrintf("OpenStatusPort: %s\n", why.c_str());
    text = FillQueueText(kCannotConnectText, {DottedAddress(*host)});
    return false;
  }
  LogPrintf("OpenStatusPort OK (%s)\n", DottedAddress(*host).c_str());
  return true;
}

bool StatusPort::AskStatus(int command, std::span<std::uint8_t> answer) {
  std::fill(answer.begin(), answer.end(), 0);
  const std::uint8_t byte = static_cast<std::uint8_t>(command);
  if (!socket_.sendAll({&byte, 1}, timings_.send)) return false;
  std::array<std::uint8_t, 2> length{};
  if (!socket_.receiveExact(length, timings_.receive)) return false;
  // The length is read as signed, so a high byte of 0x80 or more reads negative and is rejected
  // below; the longest answer read is 32767 bytes.
  const int size = platform::loadLE<std::int16_t>(length, 0);
  if (size <= 0) return false;
  // The whole answer is read, so the next question is answered in step.
  std::vector<std::uint8_t> whole(static_cast<std::size_t>(size));
  if (!socket_.receiveExact(whole, timings_.receive)) return false;
  // A longer answer loses its tail; a shorter one leaves the rest of `answer` zero from the fill
  // above.
  std::copy_n(whole.begin(), std::min(whole.size(), answer.size()), answer.begin());
  return true;
}

int StatusPort::SendStatusCommand(int command, std::span<const std::uint8_t> data) {
  std::vector<std::uint8_t> message{static_cast<std::uint8_t>(command)};
  message.insert(message.end(), data.begin(), data.end());
  if (!socket_.sendAll(message, timings_.send)) return 0;
  std::array<std::uint8_t, 2> answer{};
  if (!socket_.receiveExact(answer, timings_.receive)) return 0;
  // A printer answering 0 looks the same to the caller as a failed send or read.
  return platform::loadLE<std::int16_t>(answer, 0);
}

std::vector<std::uint8_t> InkCodesOf(std::span<const std::uint8_t, kInkSetAnswerSize> answer, int heads) {
  // For example, a count byte of 20 with 4 heads gives 4 codes; 0 or fewer heads give none.
  const int records = std::min({static_cast<int>(answer[0]), kMaxInkRecords, heads});
  std::vector<std::uint8_t> codes;
  for (int k = 0; k < records; ++k) codes.push_back(answer[kInkRecordsOffset + kInkRecordSize * static_cast<std::size_t>(k)]);
  return codes;
}

}  // namespace dune
