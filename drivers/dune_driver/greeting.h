#pragma once
// The printer's greeting: 32 bytes it sends when the data connection opens, which the job
// must answer with 16 bytes the printer checks. The printer computes them with a key and
// an algorithm of its own that this system does not have, so the answer comes from one
// interface: the stand-in below answers the printer simulator of the tests, and a real
// printer needs a responder that knows its key.

#include <array>
#include <cstdint>

namespace dune {

inline constexpr std::size_t kGreetingSize = 32;
inline constexpr std::size_t kGreetingAnswerSize = 16;
using Greeting = std::array<std::uint8_t, kGreetingSize>;
using GreetingAnswer = std::array<std::uint8_t, kGreetingAnswerSize>;

class GreetingResponder {
 public:
  virtual ~GreetingResponder() = default;
  virtual GreetingAnswer Answer(const Greeting& greeting) const = 0;
};

// Folds the greeting's two halves into one, each byte mixed with its position. Not the
// printer's answer: a real ZoRur refuses the job after it.
class StandInGreetingResponder final : public GreetingResponder {
 public:
  GreetingAnswer Answer(const Greeting& greeting) const override;
};

// The responder the plug-in uses when nothing else is given.
const GreetingResponder& DefaultGreetingResponder();

}  // namespace dune
