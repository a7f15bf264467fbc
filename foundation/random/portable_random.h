#pragma once
// A process-wide pseudo-random generator that draws the same sequence on every platform,
// whatever the C run-time's rand() does. The halftoner's error-diffusion noise and the
// pattern generators depend on this exact sequence, so it must never be swapped for
// random() or rand().
//
// A state is an array of 32-bit words owned by the caller: word 0 records the position
// (type + 5 × rear index, 0 for type 0) whenever the generator leaves the array, the
// words after it are the table. Every process starts from the same built-in state (the
// one RandomSeed(1) makes in a 31-word table). Not safe for several threads at once.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

// The next value, 0 to 2^31 − 1.
std::int32_t RandomNext();

// The next values.size() values, exactly as that many RandomNext calls give them, for a
// caller that draws a whole row at once.
void RandomFill(std::span<std::int32_t> values);

// Reseeds the table of the current state.
void RandomSeed(std::uint32_t seed);

// Installs `state` as the current state and seeds it. Its size picks the table: under 32
// bytes one word (a plain linear congruence), under 64 bytes 7 words, under 128 bytes 15,
// under 256 bytes 31, else 63. Returns the previous state (its position word, to give
// back to RandomSetState), or null with errno EINVAL when the state is under 8 bytes;
// the current state then stays. The caller keeps the array alive while it is in use.
std::uint32_t* RandomInitState(std::uint32_t seed, std::span<std::uint32_t> state);

// Re-installs a state saved earlier, continuing its sequence where it left off. Returns
// the previous state, or null with errno EINVAL when the position word names no valid
// type and position; the current state then stays.
std::uint32_t* RandomSetState(std::uint32_t* state);

// The process generator's next values taken off it at once and cut into stretches that
// several threads may draw side by side. Every table's recurrence is linear, so the place
// where a stretch begins is reached by a jump from the row's start instead of by drawing
// all that lies before it. The stretches together hold exactly the values one RandomFill
// of the row would have drawn, and take() leaves the process generator exactly as that
// RandomFill would (table, indices and all), so nothing else can tell the difference.
class RandomStretches {
 public:
  static constexpr int kMostStretches = 16;

  // Takes the process generator's next `count` values, cut into `stretches` (1 ..
  // kMostStretches; fewer when count is smaller) of nearly equal length, and moves the
  // process generator past them. The jumps are kept for the next take of the same count
  // and stretches, so the rows of a page pay for them once. On the generator's thread;
  // allocates nothing.
  void take(std::size_t count, int stretches);

  // Cuts the process generator's next `count` values as take() does, but leaves the
  // process generator where it is, so that they can be drawn before it is known whether
  // they will be taken. On the generator's thread; allocates nothing.
  void peek(std::size_t count, int stretches);

  // True while the process generator stands where the last peek() or take() began: then
  // the values that peek() cut are the very ones it would give next. On its thread.
  bool standsAtProcessGenerator() const;

  // Moves the process generator past the values the last peek() cut, as take() would have
  // done; only while standsAtProcessGenerator(). Reads this object only, so stretches of
  // it may be drawn meanwhile. On the generator's thread.
  void takePeeked() const;

  int stretches() const { return stretches_; }
  std::size_t begin(int stretch) const { return std::min(static_cast<std::size_t>(stretch) * length_, count_); }
  std::size_t size(int stretch) const { return begin(stretch + 1) - begin(stretch); }

  static constexpr int kMostWords = 63;

  // The generator at the start of one stretch: it draws the stretch's values in turn,
  // over as many calls as wanted. Neither reads nor moves the process generator.
  class Stretch {
   public:
    void fill(std::span<std::int32_t> values);

   private:
    friend class RandomStretches;
    std::array<std::uint32_t, 1 + kMostWords> words_{};  // laid out as a state array
    int type_ = 0;
    int front_ = 0;
    int rear_ = 0;
  };

  // Stretch `stretch` of the last take, to draw size(stretch) values from. Any thread,
  // several stretches at once.
  Stretch stretch(int stretch) const;

 private:
  using Words = std::array<std::uint32_t, kMostWords>;

  // The row's start: the table as the process generator held it.
  std::array<std::uint32_t, 1 + kMostWords> start_{};  // laid out as a state array
  int type_ = 0;
  int front_ = 0;
  int rear_ = 0;
  std::size_t count_ = 0;
  std::size_t length_ = 0;  // of each stretch but maybe the last
  int stretches_ = 0;
  // jumps_[s] leads from the row's start to the first value of stretch s (1 .. stretches
  // - 1), jumps_[stretches] to the row's end. For a table, the coefficients of x^distance
  // modulo its recurrence; for the plain congruence, the multiplier and increment of that
  // many steps.
  std::array<Words, kMostStretches + 1> jumps_{};
  int jumpType_ = -1;  // the table, row and cut the jumps belong to
  std::size_t jumpCount_ = 0;
  int jumpStretches_ = 0;
};

// A generator whose state belongs to its owner instead of the process: it draws the
// sequence that RandomSeed(seed) starts in the built-in 31-word table, and neither reads
// nor moves the process-wide state. An object that needs its random numbers to be the
// same whatever else the process drew before (a pattern, a composer) keeps one of these.
// Copying it copies the position in the sequence. One thread at a time per object.
class RandomGenerator {
 public:
  explicit RandomGenerator(std::uint32_t seed = 1) { this->seed(seed); }

  // The next value, 0 to 2^31 − 1.
  std::int32_t next();

  // Restarts the sequence as RandomSeed(seed) restarts the built-in table.
  void seed(std::uint32_t seed);

 private:
  std::array<std::uint32_t, 1 + 31> words_{};  // laid out as a state array: position word, table
  int front_ = 0;
  int rear_ = 0;
};

namespace platform {

// Puts the generator back on its built-in state as at process start, for tests.
void resetRandomGeneratorForTesting();

}  // namespace platform
