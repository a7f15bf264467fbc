#include "foundation/random/portable_random.h"

#include <array>
#include <cerrno>
#include <cstddef>

namespace {

// Every sum and product wraps at 2^32, so all arithmetic is on uint32_t.
constexpr std::uint32_t kCongruenceMultiplier = 1103515245u;
// Seeding deliberately uses a different multiplier from the type-0 congruence; stored
// sequences depend on it.
constexpr std::uint32_t kSeedMultiplier = 1103515145u;
constexpr std::uint32_t kIncrement = 12345u;
constexpr std::uint32_t kLow31Bits = 0x7FFFFFFFu;

struct TableShape {
  std::size_t minimumBytes;  // the smallest state array that gets this type
  int degree;                // table words; 0 means the single congruence word
  int separation;            // distance from the rear to the front position
};

constexpr std::array<TableShape, 5> kShapes = {{
    {8, 0, 0},
    {32, 7, 3},
    {64, 15, 1},
    {128, 31, 3},
    {256, 63, 1},
}};
constexpr int kTypes = static_cast<int>(kShapes.size());
constexpr int kBuiltInType = 3;

// The generator's view of one state array.
struct Position {
  std::uint32_t* state = nullptr;  // word 0 is the position word, the table follows
  int type = 0;
  int front = 0;
  int rear = 0;

  constexpr std::uint32_t* table() const { return state + 1; }
  constexpr int degree() const { return kShapes[static_cast<std::size_t>(type)].degree; }
  constexpr int separation() const { return kShapes[static_cast<std::size_t>(type)].separation; }
};

constexpr std::uint32_t step(Position& at) {
  std::uint32_t* table = at.table();
  if (at.type == 0) {
    table[0] = (table[0] * kCongruenceMultiplier + kIncrement) & kLow31Bits;
    return table[0];
  }
  table[at.front] += table[at.rear];
  std::uint32_t result = table[at.front] >> 1;
  ++at.front;
  ++at.rear;
  if (at.front >= at.degree())
    at.front = 0;
  else if (at.rear >= at.degree())
    at.rear = 0;
  return result;
}

constexpr void seed(Position& at, std::uint32_t value) {
  std::uint32_t* table = at.table();
  table[0] = value;
  if (at.type == 0) return;
  for (int i = 1; i < at.degree(); ++i) table[i] = table[i - 1] * kSeedMultiplier + kIncrement;
  at.front = at.separation();
  at.rear = 0;
  for (int i = 0; i < 10 * at.degree(); ++i) step(at);
}

constexpr void writePositionWord(const Position& at) {
  at.state[0] = at.type == 0 ? 0u : static_cast<std::uint32_t>(at.type + kTypes * at.rear);
}

using BuiltInState = std::array<std::uint32_t, 1 + 31>;

// What every process starts from: seed 1 in a 31-word table, warm-up included.
constexpr BuiltInState makeBuiltInState() {
  BuiltInState words{};
  Position at{words.data(), kBuiltInType};
  seed(at, 1);
  writePositionWord(at);
  return words;
}
constexpr BuiltInState kBuiltInState = makeBuiltInState();

struct Generator {
  BuiltInState builtIn = kBuiltInState;
  Position current;

  Generator() { reset(); }
  void reset() {
    builtIn = kBuiltInState;
    current = Position{builtIn.data(), kBuiltInType};
    current.front = current.separation();
    current.rear = 0;
  }
};

Generator& generator() {
  static Generator instance;
  return instance;
}

}  // namespace

std::int32_t RandomNext() { return static_cast<std::int32_t>(step(generator().current)); }

void RandomFill(std::span<std::int32_t> values) {
  Position& current = generator().current;
  // Stepped on a copy of the position: table words may alias the shared one's indices, so
  // the compiler would reload and store them on every draw.
  Position at = current;
  for (std::int32_t& value : values) value = static_cast<std::int32_t>(step(at));
  current = at;
}

void RandomSeed(std::uint32_t value) { seed(generator().current, value); }

std::uint32_t* RandomInitState(std::uint32_t value, std::span<std::uint32_t> state) {
  Position& current = generator().current;
  writePositionWord(current);
  std::size_t bytes = state.size_bytes();
  if (bytes < kShapes[0].minimumBytes) {
    errno = EINVAL;
    return nullptr;
  }
  int type = kTypes - 1;
  while (bytes < kShapes[static_cast<std::size_t>(type)].minimumBytes) --type;

  std::uint32_t* previous = current.state;
  current = Position{state.data(), type};
  seed(current, value);
  writePositionWord(current);
  return previous;
}

std::uint32_t* RandomSetState(std::uint32_t* state) {
  Position& current = generator().current;
  writePositionWord(current);
  if (state == nullptr) {
    errno = EINVAL;
    return nullptr;
  }
  auto word = static_cast<std::int32_t>(state[0]);
  Position restored{state, word % kTypes};
  int rear = word / kTypes;
  // A rear position outside the table would make every draw touch memory beyond it.
  if (restored.type < 0 || (restored.type != 0 && (rear < 0 || rear >= restored.degree()))) {
    errno = EINVAL;
    return nullptr;
  }
  if (restored.type != 0) {
    restored.rear = rear;
    restored.front = (rear + restored.separation()) % restored.degree();
  }
  std::uint32_t* previous = current.state;
  current = restored;
  return previous;
}

std::int32_t RandomGenerator::next() {
  Position at{words_.data(), kBuiltInType, front_, rear_};
  const std::uint32_t value = step(at);
  front_ = at.front;
  rear_ = at.rear;
  return static_cast<std::int32_t>(value);
}

void RandomGenerator::seed(std::uint32_t value) {
  Position at{words_.data(), kBuiltInType};
  ::seed(at, value);
  front_ = at.front;
  rear_ = at.rear;
}

namespace platform {

void resetRandomGeneratorForTesting() { generator().reset(); }

}  // namespace platform
