#pragma once
// The printer's status port: short questions, one command byte each (with data for some),
// answered by an int16 length and that many bytes, or by one int16. Every length and
// count the printer answers is checked before it is used, so a printer that answers more
// than asked for cannot overrun the caller's buffer and the connection stays in step.

#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "drivers/dune_driver/printer_address.h"
#include "drivers/dune_driver/printer_socket.h"

namespace dune {

// The status questions.
namespace question {
inline constexpr int kPrinterState = 1;      // state byte and status text, up to 52 bytes
inline constexpr int kInkSet = 2;            // ink records, up to 1026 bytes
inline constexpr int kCanTakeJob = 6;        // print mode and lines: int16 > 0 when taken
inline constexpr int kExtendedCommands = 8;  // the letters of the commands the printer knows
}  // namespace question

inline constexpr std::size_t kStateAnswerSize = 52;
inline constexpr std::size_t kExtendedCommandsSize = 32;
inline constexpr std::size_t kInkSetAnswerSize = 1026;

class StatusPort {
 public:
  explicit StatusPort(SocketTimings timings = {}) : timings_(timings) {}
  // Over a connection made already.
  StatusPort(PrinterSocket connected, SocketTimings timings) : timings_(timings), socket_(std::move(connected)) {}

  // Connects to the printer's status port: true, or false with the text the operator sees.
  bool Open(const PrinterAddress& address, std::string& text);
  // Sends the command byte and reads the whole answer; `answer` is zero-filled and takes
  // its first bytes. False when sending or reading fails or the answer is empty.
  bool AskStatus(int command, std::span<std::uint8_t> answer);
  // Sends the command byte and its data; the printer's int16 answer, 0 when sending or
  // reading fails.
  int SendStatusCommand(int command, std::span<const std::uint8_t> data);
  void Close() { socket_.close(); }

 private:
  SocketTimings timings_;
  PrinterSocket socket_;
};

// The printer's ink code of each reported head, from an answer to question 2: at most
// `heads` codes, each the first byte of a 64-byte record.
std::vector<std::uint8_t> InkCodesOf(std::span<const std::uint8_t, kInkSetAnswerSize> answer, int heads);

}  // namespace dune
