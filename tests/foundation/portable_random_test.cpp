#include "foundation/random/portable_random.h"

#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <functional>
#include <utility>
#include <span>
#include <vector>

namespace {

// Expected values below come from an independent model of the generator's recurrences
// (additive lagged feedback over a table seeded with 1103515145 and warmed up for ten
// steps per table word; type 0 the plain congruence 1103515245 x + 12345 mod 2^31).
constexpr std::array<std::int32_t, 8> kBuiltInSequence = {
    269167349, 1169529124, 889801541, 1254073978, 374297457, 2065258565, 1482041942, 628309313};

class PortableRandom : public testing::Test {
 protected:
  void SetUp() override { platform::resetRandomGeneratorForTesting(); }
  void TearDown() override { platform::resetRandomGeneratorForTesting(); }

  static std::vector<std::int32_t> draw(std::size_t count) {
    std::vector<std::int32_t> values;
    for (std::size_t i = 0; i < count; ++i) values.push_back(RandomNext());
    return values;
  }
};

TEST_F(PortableRandom, StartsFromTheBuiltInSequence) {
  EXPECT_EQ(draw(8), std::vector<std::int32_t>(kBuiltInSequence.begin(), kBuiltInSequence.end()));
}

TEST_F(PortableRandom, SeedOneRestartsTheBuiltInSequence) {
  draw(5);
  RandomSeed(1);
  EXPECT_EQ(draw(4), std::vector<std::int32_t>(kBuiltInSequence.begin(), kBuiltInSequence.begin() + 4));
}

struct InitCase {
  std::size_t words;
  std::uint32_t seed;
  std::uint32_t positionWord;  // the type, as the warm-up ends with the rear at index 0
  std::vector<std::int32_t> expected;
};

TEST_F(PortableRandom, StateSizePicksTheTableAndTheSeedStartsIt) {
  const std::vector<InitCase> cases = {
      {4, 1, 0, {1103527590, 377401575, 662824084, 1147902781, 2035015474}},   // 16 bytes
      {7, 20260303, 0, {37772124, 375725669, 2137974586, 495472619, 371577160}},  // 28 bytes
      {8, 42, 1, {923822363, 1471458668, 91118759, 2026889415}},               // 32 bytes
      {63, 1, 3, {269167349, 1169529124, 889801541, 1254073978}},               // 252 bytes
      {64, 7, 4, {552365754, 1794583445, 826573517, 2118349600}},               // 256 bytes
  };
  for (const InitCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.words << " words, seed " << c.seed);
    platform::resetRandomGeneratorForTesting();
    std::vector<std::uint32_t> state(c.words, 0xDEADBEEF);
    ASSERT_NE(RandomInitState(c.seed, state), nullptr);
    EXPECT_EQ(state[0], c.positionWord);
    EXPECT_EQ(draw(c.expected.size()), c.expected);
  }
}

TEST_F(PortableRandom, SavedStatesContinueTheirOwnSequences) {
  std::array<std::uint32_t, 8> small{};
  std::array<std::uint32_t, 4> congruence{};
  const std::vector<std::int32_t> smallSequence = {923822363, 1471458668, 91118759, 2026889415};

  draw(3);
  std::uint32_t* builtIn = RandomInitState(42, small);
  ASSERT_NE(builtIn, nullptr);
  EXPECT_EQ(builtIn[0], 3u + 5u * 3u);  // type 3, rear moved on by the three draws
  EXPECT_EQ(draw(2), std::vector<std::int32_t>(smallSequence.begin(), smallSequence.begin() + 2));

  EXPECT_EQ(RandomInitState(1, congruence), small.data());
  EXPECT_EQ(small[0], 1u + 5u * 2u);
  EXPECT_EQ(RandomNext(), 1103527590);

  EXPECT_EQ(RandomSetState(small.data()), congruence.data());
  EXPECT_EQ(draw(2), std::vector<std::int32_t>(smallSequence.begin() + 2, smallSequence.end()));

  EXPECT_EQ(RandomSetState(builtIn), small.data());
  EXPECT_EQ(draw(5), std::vector<std::int32_t>(kBuiltInSequence.begin() + 3, kBuiltInSequence.end()));

  EXPECT_EQ(RandomSetState(congruence.data()), builtIn);
  EXPECT_EQ(RandomNext(), 377401575);
}

TEST_F(PortableRandom, RefusedStatesLeaveTheSequenceUndisturbed) {
  draw(2);
  std::array<std::uint32_t, 1> tooSmall{};
  errno = 0;
  EXPECT_EQ(RandomInitState(5, tooSmall), nullptr);
  EXPECT_EQ(errno, EINVAL);

  std::array<std::uint32_t, 8> negativeWord{0xFFFFFFFFu};           // type -1
  std::array<std::uint32_t, 8> rearBeyondTable{1u + 5u * 7u};        // type 1 has 7 words
  for (std::uint32_t* state : {negativeWord.data(), rearBeyondTable.data()}) {
    errno = 0;
    EXPECT_EQ(RandomSetState(state), nullptr);
    EXPECT_EQ(errno, EINVAL);
  }
  EXPECT_EQ(draw(3), std::vector<std::int32_t>(kBuiltInSequence.begin() + 2, kBuiltInSequence.begin() + 5));
}

TEST_F(PortableRandom, FillDrawsWhatSingleDrawsWouldInEveryTable) {
  // Rows of uneven lengths, so the table's front and rear wrap inside a row and between rows.
  const std::size_t rows[] = {1, 6, 31, 64, 5};
  for (std::size_t words : {4u, 8u, 16u, 32u, 64u}) {
    SCOPED_TRACE(testing::Message() << words << " words");
    std::vector<std::uint32_t> state(words);
    ASSERT_NE(RandomInitState(9, state), nullptr);
    std::vector<std::int32_t> single;
    for (std::size_t row : rows) {
      const std::vector<std::int32_t> values = draw(row);
      single.insert(single.end(), values.begin(), values.end());
    }

    ASSERT_NE(RandomInitState(9, state), nullptr);
    std::vector<std::int32_t> filled;
    for (std::size_t row : rows) {
      std::vector<std::int32_t> values(row);
      RandomFill(values);
      filled.insert(filled.end(), values.begin(), values.end());
    }
    EXPECT_EQ(filled, single);
    platform::resetRandomGeneratorForTesting();
  }
}

TEST_F(PortableRandom, StretchesHoldTheRowAndLeaveTheGeneratorAsSingleDrawsWould) {
  struct Cut {
    std::size_t count;
    int stretches;
  };
  // Stretches shorter and longer than the tables and than a block of the fill, a jump far
  // beyond them, more stretches than values, and an empty row.
  const Cut cuts[] = {{70, 1}, {70, 3}, {70, 7}, {45001, 4}, {3, 8}, {1000, 16}, {0, 4}};
  for (std::size_t words : {4u, 8u, 16u, 32u, 64u}) {
    for (const Cut& cut : cuts) {
      SCOPED_TRACE(testing::Message() << words << " words, " << cut.count << " values in " << cut.stretches);
      // Two rows in turn, so the second takes the jumps kept from the first.
      std::vector<std::uint32_t> state(words);
      ASSERT_NE(RandomInitState(9, state), nullptr);
      draw(3);
      const std::vector<std::int32_t> firstRow = draw(cut.count);
      const std::vector<std::int32_t> secondRow = draw(cut.count);
      const std::vector<std::uint32_t> tableAfter = state;
      const std::vector<std::int32_t> after = draw(5);

      ASSERT_NE(RandomInitState(9, state), nullptr);
      draw(3);
      RandomStretches stretches;
      for (const std::vector<std::int32_t>* row : {&firstRow, &secondRow}) {
        stretches.take(cut.count, cut.stretches);
        std::vector<std::int32_t> drawn(cut.count);
        // Last stretch first, and each in two unequal calls: a stretch owes nothing to the others.
        for (int i = stretches.stretches() - 1; i >= 0; --i) {
          RandomStretches::Stretch stretch = stretches.stretch(i);
          const std::span<std::int32_t> values = std::span(drawn).subspan(stretches.begin(i), stretches.size(i));
          const std::size_t half = values.size() / 3;
          stretch.fill(values.first(half));
          stretch.fill(values.subspan(half));
        }
        EXPECT_EQ(drawn, *row);
      }
      // The generator's table reads as if every value had been drawn, and goes on from there.
      EXPECT_EQ(state, tableAfter);
      EXPECT_EQ(draw(5), after);
      platform::resetRandomGeneratorForTesting();
    }
  }
}

TEST_F(PortableRandom, APeekCutsTheNextValuesWithoutTakingThem) {
  for (std::size_t words : {4u, 32u, 64u}) {
    for (const auto& [count, cut] : {std::pair<std::size_t, int>{1000, 4}, {45001, 16}, {3, 8}}) {
      SCOPED_TRACE(testing::Message() << words << " words, " << count << " values in " << cut);
      std::vector<std::uint32_t> state(words);
      ASSERT_NE(RandomInitState(9, state), nullptr);
      draw(3);
      const std::vector<std::int32_t> row = draw(count);
      const std::vector<std::uint32_t> tableAfter = state;
      const std::vector<std::int32_t> after = draw(5);

      ASSERT_NE(RandomInitState(9, state), nullptr);
      draw(3);
      const std::vector<std::uint32_t> tableBefore = state;
      RandomStretches ahead;
      ahead.peek(count, cut);
      EXPECT_EQ(state, tableBefore) << "a peek moved the generator";
      ASSERT_TRUE(ahead.standsAtProcessGenerator());
      std::vector<std::int32_t> drawn(count);
      for (int i = 0; i < ahead.stretches(); ++i)
        ahead.stretch(i).fill(std::span(drawn).subspan(ahead.begin(i), ahead.size(i)));
      EXPECT_EQ(drawn, row);
      ahead.takePeeked();
      EXPECT_EQ(state, tableAfter);
      EXPECT_FALSE(ahead.standsAtProcessGenerator()) << "the values are taken";
      EXPECT_EQ(draw(5), after);
      platform::resetRandomGeneratorForTesting();
    }
  }

  // Any draw, a reseed or another state in between, and the values peeked are no longer next.
  std::vector<std::uint32_t> other(32);
  const std::function<void()> moves[] = {[] { RandomNext(); },
                                         [] {
                                           std::int32_t one = 0;
                                           RandomFill(std::span(&one, 1));
                                         },
                                         [] { RandomSeed(5); },
                                         [&other] { ASSERT_NE(RandomInitState(3, other), nullptr); }};
  for (const auto& move : moves) {
    platform::resetRandomGeneratorForTesting();
    draw(2);
    RandomStretches ahead;
    ahead.peek(100, 4);
    move();
    EXPECT_FALSE(ahead.standsAtProcessGenerator());
  }
  platform::resetRandomGeneratorForTesting();
}

TEST_F(PortableRandom, AnOwnedGeneratorDrawsItsOwnSequenceBesideTheProcessOne) {
  draw(3);
  RandomGenerator owned;
  std::vector<std::int32_t> ownedValues;
  for (int i = 0; i < 4; ++i) ownedValues.push_back(owned.next());
  EXPECT_EQ(ownedValues, std::vector<std::int32_t>(kBuiltInSequence.begin(), kBuiltInSequence.begin() + 4));
  // The process-wide sequence went on where it stood, untouched by the owned draws.
  EXPECT_EQ(draw(2), std::vector<std::int32_t>(kBuiltInSequence.begin() + 3, kBuiltInSequence.begin() + 5));

  // A copy continues from the same place; a reseed restarts as RandomSeed does.
  RandomGenerator copy = owned;
  EXPECT_EQ(copy.next(), kBuiltInSequence[4]);
  EXPECT_EQ(owned.next(), kBuiltInSequence[4]);
  RandomGenerator seeded(7);
  RandomSeed(7);
  for (int i = 0; i < 40; ++i) ASSERT_EQ(seeded.next(), RandomNext()) << "draw " << i;
  seeded.seed(1);
  EXPECT_EQ(seeded.next(), kBuiltInSequence[0]);
}

}  // namespace
