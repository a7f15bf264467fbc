#include "drivers/dune_driver/greeting.h"

namespace dune {

// Byte i mixes greeting bytes i and i+16 with a position-dependent value.
GreetingAnswer StandInGreetingResponder::Answer(const Greeting& greeting) const {
  GreetingAnswer answer{};
  for (std::size_t i = 0; i < answer.size(); ++i)
    answer[i] = static_cast<std::uint8_t>(greeting[i] ^ greeting[i + kGreetingAnswerSize] ^ (0x5A + 7 * i));
  return answer;
}

const GreetingResponder& DefaultGreetingResponder() {
  static const StandInGreetingResponder responder;
  return responder;
}

}  // namespace dune
