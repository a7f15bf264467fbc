#pragma once
// A small ZoRur printer on 127.0.0.1 for the tests: a status port that answers the
// questions as it is told, and a data port that greets each connection with 32 bytes and
// keeps what it receives, or stops or pauses reading as it is told. Both listen on
// ephemeral ports; their threads are stopped and joined when the simulator goes.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "drivers/dune_driver/greeting.h"
#include "drivers/dune_driver/printer_address.h"
#include "platform/unique_fd.h"

namespace dune_test {

using Bytes = std::vector<std::uint8_t>;

// The answer to question 1: a state byte and a status text.
Bytes StateAnswer(std::uint8_t state, const std::string& text);
// The answer to question 2: ink records whose first bytes are `codes`.
Bytes InkSetAnswer(const std::vector<std::uint8_t>& codes);

// How a data connection ended for the printer.
enum class DataEnd {
  kInOrder,      // the plug-in closed it in order, and the printer read to its end
  kReset,        // the plug-in reset it
  kPrinterLeft,  // the printer closed it or stopped reading it first
};
// Its name in test failures.
void PrintTo(DataEnd end, std::ostream* out);

class ZorurSimulator {
 public:
  // `dataReceiveBuffer`: the data port's receive buffer in bytes, set on its listener
  // before it listens, so the system does not grow it; a printer that stops reading then
  // acknowledges only that much more of the job (0: the system's).
  explicit ZorurSimulator(int dataReceiveBuffer = 0);
  ~ZorurSimulator();
  ZorurSimulator(const ZorurSimulator&) = delete;
  ZorurSimulator& operator=(const ZorurSimulator&) = delete;

  dune::PrinterAddress address() const;

  // What the status port answers: the bytes after the int16 length, per question (a
  // question without an answer gets length 0), and the int16 answer to question 6.
  void SetAnswer(int question, Bytes answer);
  void SetJobAnswer(std::int16_t answer);
  // The data port reads this many bytes of a connection and then closes it.
  void CloseDataAfter(std::size_t bytes);
  // The data port reads this many bytes of a connection and then no more, keeping the
  // connection open until the simulator goes (a printer that stopped taking data).
  void StopDataAfter(std::size_t bytes);
  // The data port reads this many bytes of a connection and then no more until ReadOn(),
  // then reads it to its end (a printer paused, which the operator resumes).
  void PauseDataAfter(std::size_t bytes);
  void ReadOn();

  // The questions asked so far, in order, and the data of each question 6.
  std::vector<int> questions() const;
  std::vector<Bytes> jobQuestions() const;
  // The bytes received on the data port, per connection, once that connection closed or
  // the port stopped reading it.
  std::vector<Bytes> jobs() const;
  // How each of those connections ended, in the same order.
  std::vector<DataEnd> dataEnds() const;
  const dune::Greeting& greeting() const { return greeting_; }

 private:
  void ServeStatus();
  void ServeData();
  void AnswerStatus(int fd);

  // The ports before the listeners: opening a listener fills in its port.
  std::uint16_t statusPort_ = 0;
  std::uint16_t dataPort_ = 0;
  platform::UniqueFd statusListener_;
  platform::UniqueFd dataListener_;
  dune::Greeting greeting_{};
  std::atomic<bool> stopping_{false};

  mutable std::mutex mutex_;
  std::condition_variable changed_;  // wakes a connection kept open or paused
  std::map<int, Bytes> answers_;
  std::int16_t jobAnswer_ = 1;
  // What the data port does once it read dataLimit_ bytes of a connection.
  enum class AtLimit { kClose, kStay, kPause };
  std::size_t dataLimit_ = SIZE_MAX;
  AtLimit atLimit_ = AtLimit::kClose;
  bool readOn_ = false;
  std::vector<int> questions_;
  std::vector<Bytes> jobQuestions_;
  std::vector<Bytes> jobs_;
  std::vector<DataEnd> dataEnds_;

  std::thread statusThread_;
  std::thread dataThread_;
};

}  // namespace dune_test
