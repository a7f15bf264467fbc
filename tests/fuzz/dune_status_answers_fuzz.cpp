// The status port of the MS ZoRur, over its TCP connection: the input is everything the
// printer answers, in one stream, to the questions the plug-in asks before a job and for
// its ink set (one end of a socket pair stands in for the printer). An answer is taken
// exactly when its length word announces bytes that came; it fills no more than the
// plug-in's buffer and zeroes the rest; the ink codes are no more than the heads asked for.

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <vector>

#include "drivers/dune_driver/status_port.h"
#include "platform/byte_order.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

// A stream the socket pair holds whole, so the printer's side is written before the
// plug-in's side reads.
constexpr std::size_t kMaxStream = 64 * 1024;
constexpr int kDialogHeads = 8;

// What the first answer must be, read from the input directly.
template <std::size_t N>
void expectFirstAnswer(std::span<const std::uint8_t> stream, bool taken, const std::array<std::uint8_t, N>& answer) {
  const int length = stream.size() >= 2 ? platform::loadLE<std::int16_t>(stream, 0) : 0;
  const bool complete = length > 0 && stream.size() >= 2 + static_cast<std::size_t>(length);
  fuzz::expect(taken == complete, "an answer is taken that did not come whole, or one that did is not");
  if (!taken) return;
  std::array<std::uint8_t, N> expected{};
  std::copy_n(stream.begin() + 2, std::min<std::size_t>(N, static_cast<std::size_t>(length)), expected.begin());
  fuzz::expect(answer == expected, "an answer is not the bytes that came, zero-filled");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > kMaxStream) return 0;
  int ends[2];
  fuzz::expect(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) == 0, "no socket pair");
  platform::UniqueFd printer(ends[0]);
  for (std::size_t written = 0; written < size;) {
    const ssize_t wrote = ::write(printer.get(), data + written, size - written);
    fuzz::expect(wrote > 0, "the printer's answers cannot be written");
    written += static_cast<std::size_t>(wrote);
  }
  ::shutdown(printer.get(), SHUT_WR);  // then the plug-in's reads end instead of waiting

  dune::StatusPort port(dune::PrinterSocket(platform::UniqueFd(ends[1])), dune::SocketTimings{});
  std::array<std::uint8_t, dune::kStateAnswerSize> state{};
  expectFirstAnswer(std::span(data, size), port.AskStatus(dune::question::kPrinterState, state), state);
  (void)platform::loadFixedText(state, 1, state.size() - 1);
  std::array<std::uint8_t, dune::kExtendedCommandsSize> letters{};
  if (port.AskStatus(dune::question::kExtendedCommands, letters))
    (void)platform::loadFixedText(letters, 0, letters.size());
  const std::array<std::uint8_t, 8> jobFacts{'A', 0, 0, 0, 100, 0, 0, 0};
  (void)port.SendStatusCommand(dune::question::kCanTakeJob, jobFacts);
  std::array<std::uint8_t, dune::kInkSetAnswerSize> inks{};
  if (port.AskStatus(dune::question::kInkSet, inks))
    fuzz::expect(dune::InkCodesOf(inks, kDialogHeads).size() <= kDialogHeads, "more ink codes than heads");
  port.Close();
  return 0;
}
