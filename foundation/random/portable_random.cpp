#include "foundation/random/portable_random.h"

#include <algorithm>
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
constexpr int kMostDegree = kShapes.back().degree;
static_assert(kMostDegree == RandomStretches::kMostWords);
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

// Values drawn at a time by fill(): a multiple of every separation, so that only a row's
// last block has values left over a whole round of the registers.
constexpr std::size_t kFillBlock = 384;

// Draws `count` values from a table of that degree and separation into `out`. `words`
// holds the last `degree` words oldest first and, after the call, the last `degree` words
// of the row in the same order. Word k of the row is word k - degree plus word
// k - separation: the newest `separation` words stay in registers, so no draw waits for a
// word just stored, and the loop stays scalar (vector stores of words that are read back
// a few draws later would stall every load).
template <int kSeparation>
void fillRounds(std::uint32_t* words, int degree, std::int32_t* out, std::size_t count) {
  const auto lag = static_cast<std::size_t>(degree);
  while (count != 0) {
    const std::size_t block = std::min(count, kFillBlock);
    std::array<std::uint32_t, kSeparation> newest;
    for (int j = 0; j < kSeparation; ++j) newest[static_cast<std::size_t>(j)] = words[lag - kSeparation + j];
    std::size_t k = 0;
    for (; k + kSeparation <= block; k += kSeparation) {
      for (int j = 0; j < kSeparation; ++j) {
        std::uint32_t& word = newest[static_cast<std::size_t>(j)];
        word += words[k + j];
        words[lag + k + j] = word;
        out[k + j] = static_cast<std::int32_t>(word >> 1);
      }
    }
    for (; k < block; ++k) {
      words[lag + k] = words[k] + words[lag + k - kSeparation];
      out[k] = static_cast<std::int32_t>(words[lag + k] >> 1);
    }
    std::copy_n(words + block, lag, words);
    out += block;
    count -= block;
  }
}

// Draws values.size() values, as many step(at) calls would, and leaves the table and its
// indices as they would. The table is unrolled into a straight history first, so the draws
// need no test of the indices.
void fill(Position& at, std::span<std::int32_t> values) {
  if (at.type == 0) {
    for (std::int32_t& value : values) value = static_cast<std::int32_t>(step(at));
    return;
  }
  const int degree = at.degree();
  std::array<std::uint32_t, kMostDegree + kFillBlock> words;
  std::uint32_t* table = at.table();
  for (int i = 0; i < degree; ++i) words[static_cast<std::size_t>(i)] = table[(at.front + i) % degree];
  if (at.separation() == 3)
    fillRounds<3>(words.data(), degree, values.data(), values.size());
  else
    fillRounds<1>(words.data(), degree, values.data(), values.size());
  const auto moved = static_cast<int>(values.size() % static_cast<std::size_t>(degree));
  at.front = (at.front + moved) % degree;
  at.rear = (at.rear + moved) % degree;
  for (int i = 0; i < degree; ++i) table[(at.front + i) % degree] = words[static_cast<std::size_t>(i)];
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
  fill(at, values);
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

namespace {

using Words = std::array<std::uint32_t, kMostDegree>;

// a x b modulo the recurrence's polynomial, wrapping at 2^32 as the table does. Each table
// word is y[n] = y[n - degree] + y[n - separation], so x^degree = x^(degree - separation) + 1.
Words multiplyModulo(const Words& a, const Words& b, int degree, int separation) {
  std::array<std::uint32_t, 2 * kMostDegree> product{};
  for (int i = 0; i < degree; ++i)
    for (int j = 0; j < degree; ++j)
      product[static_cast<std::size_t>(i + j)] += a[static_cast<std::size_t>(i)] * b[static_cast<std::size_t>(j)];
  // From the top down, as folding a high power may land on another one above the degree.
  for (int k = 2 * degree - 2; k >= degree; --k) {
    product[static_cast<std::size_t>(k - separation)] += product[static_cast<std::size_t>(k)];
    product[static_cast<std::size_t>(k - degree)] += product[static_cast<std::size_t>(k)];
  }
  Words result{};
  std::copy_n(product.begin(), degree, result.begin());
  return result;
}

// x^distance modulo the recurrence's polynomial: y[n + distance] = sum of c[i] y[n + i].
Words powerOfX(std::size_t distance, int degree, int separation) {
  Words result{1};
  Words square{0, 1};  // x; every table has more than one word
  for (; distance != 0; distance >>= 1) {
    if ((distance & 1) != 0) result = multiplyModulo(result, square, degree, separation);
    square = multiplyModulo(square, square, degree, separation);
  }
  return result;
}

// The multiplier and increment of `distance` steps of the plain congruence.
Words congruencePower(std::size_t distance) {
  std::uint32_t multiplier = 1;
  std::uint32_t increment = 0;
  std::uint32_t stepMultiplier = kCongruenceMultiplier;
  std::uint32_t stepIncrement = kIncrement;
  for (; distance != 0; distance >>= 1) {
    if ((distance & 1) != 0) {
      multiplier *= stepMultiplier;
      increment = increment * stepMultiplier + stepIncrement;
    }
    stepIncrement = stepIncrement * stepMultiplier + stepIncrement;
    stepMultiplier *= stepMultiplier;
  }
  return Words{multiplier, increment};
}

// Moves `from` on by the jump into the table of `to`, whose front and rear index are kept;
// both positions are of the same type and may share their table. A table holds the last
// `degree` words, the oldest at the front; the jump turns the window of those and the next
// degree - 1 words into the last `degree` words before the jump's end.
void jump(const Position& from, const Words& coefficients, Position& to) {
  if (from.type == 0) {
    // Sums wrap at 2^32 and the mask keeps the low 31 bits, which no higher bit reaches.
    to.table()[0] = (from.table()[0] * coefficients[0] + coefficients[1]) & kLow31Bits;
    return;
  }
  const int degree = from.degree();
  const int separation = from.separation();
  std::array<std::uint32_t, 2 * kMostDegree> window{};
  for (int i = 0; i < degree; ++i)
    window[static_cast<std::size_t>(i)] = from.table()[(from.front + i) % degree];
  for (int i = degree; i < 2 * degree - 1; ++i)
    window[static_cast<std::size_t>(i)] =
        window[static_cast<std::size_t>(i - degree)] + window[static_cast<std::size_t>(i - separation)];
  for (int i = 0; i < degree; ++i) {
    std::uint32_t word = 0;
    for (int j = 0; j < degree; ++j)
      word += coefficients[static_cast<std::size_t>(j)] * window[static_cast<std::size_t>(i + j)];
    to.table()[(to.front + i) % degree] = word;
  }
}

// The indices of a position of that type moved on by `distance` steps.
void moveIndices(Position& at, std::size_t distance) {
  if (at.type == 0) return;
  const auto degree = static_cast<std::size_t>(at.degree());
  at.front = static_cast<int>((static_cast<std::size_t>(at.front) + distance) % degree);
  at.rear = static_cast<int>((static_cast<std::size_t>(at.rear) + distance) % degree);
}

}  // namespace

void RandomStretches::take(std::size_t count, int stretches) {
  peek(count, stretches);
  takePeeked();
}

void RandomStretches::peek(std::size_t count, int stretches) {
  const Position& current = generator().current;
  const int degree = std::max(current.degree(), 1);
  std::copy_n(current.table(), degree, start_.begin() + 1);
  type_ = current.type;
  front_ = current.front;
  rear_ = current.rear;
  count_ = count;
  const auto wanted = static_cast<std::size_t>(std::clamp(stretches, 1, kMostStretches));
  stretches_ = static_cast<int>(std::min(wanted, std::max<std::size_t>(count, 1)));
  length_ = (count + static_cast<std::size_t>(stretches_) - 1) / static_cast<std::size_t>(stretches_);

  if (jumpType_ != type_ || jumpCount_ != count_ || jumpStretches_ != stretches_) {
    for (int stretch = 1; stretch <= stretches_; ++stretch) {
      const std::size_t distance = stretch == stretches_ ? count_ : begin(stretch);
      jumps_[static_cast<std::size_t>(stretch)] =
          type_ == 0 ? congruencePower(distance) : powerOfX(distance, current.degree(), current.separation());
    }
    jumpType_ = type_;
    jumpCount_ = count_;
    jumpStretches_ = stretches_;
  }
}

bool RandomStretches::standsAtProcessGenerator() const {
  const Position& current = generator().current;
  if (current.type != type_ || current.front != front_ || current.rear != rear_) return false;
  const int degree = std::max(current.degree(), 1);
  return std::equal(start_.begin() + 1, start_.begin() + 1 + degree, current.table());
}

void RandomStretches::takePeeked() const {
  // The process generator goes on from the row's end, with its table laid out and its
  // indices moved on as drawing the whole row would have left them.
  Position& current = generator().current;
  std::array<std::uint32_t, 1 + kMostWords> start = start_;
  const Position from{start.data(), type_, front_, rear_};
  moveIndices(current, count_);
  jump(from, jumps_[static_cast<std::size_t>(stretches_)], current);
}

RandomStretches::Stretch RandomStretches::stretch(int stretch) const {
  Stretch drawn;
  drawn.words_ = start_;
  drawn.type_ = type_;
  Position at{drawn.words_.data(), type_, front_, rear_};
  if (stretch > 0) {
    const Position from = at;
    moveIndices(at, begin(stretch));
    jump(from, jumps_[static_cast<std::size_t>(stretch)], at);
  }
  drawn.front_ = at.front;
  drawn.rear_ = at.rear;
  return drawn;
}

void RandomStretches::Stretch::fill(std::span<std::int32_t> values) {
  Position at{words_.data(), type_, front_, rear_};
  ::fill(at, values);
  front_ = at.front;
  rear_ = at.rear;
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
