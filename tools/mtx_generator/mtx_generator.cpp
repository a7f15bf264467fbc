// Writes Tessaro.mtx, the dot growth order of the screening matrices: the 65536 cells of a
// 256 x 256 tile in the order in which dots are added as ink grows. Bytes 0..65535 hold
// the row (line) of the k-th dot, bytes 65536..131071 its column (pixel).
//
// The order is blue noise made by void-and-cluster on the torus: every prefix of the order
// spreads its dots as evenly as it can, so any ink amount screens without visible
// texture and the tile repeats without seams. The energy of a cell is the sum of a
// Gaussian (sigma 1.5) over the dots around it; the tightest cluster is the dot of
// highest energy, the largest void the empty cell of lowest energy.
//
// The output is the same on every build and machine: the random start comes from a fixed
// seed of our own generator, the energies are integers (exact sums), and ties go to the
// first cell found.
//
//   mtx_generator <output file>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <vector>

namespace {

constexpr int kSide = 256;
constexpr int kCells = kSide * kSide;
constexpr int kRadius = 7;  // the Gaussian is cut beyond 7 cells (weight below 2e-5)
constexpr double kSigma = 1.5;
constexpr int kBlockSide = 16;  // cells per side of a search block
constexpr int kBlocksPerSide = kSide / kBlockSide;
constexpr int kBlocks = kBlocksPerSide * kBlocksPerSide;
constexpr int kInitialDots = kCells / 10;  // the starting pattern's dots
constexpr std::uint64_t kSeed = 0x5445535341524f31ULL;

// SplitMix64: small, fast and the same everywhere.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }

 private:
  std::uint64_t state_;
};

// The dots of a pattern and their energy field, with per-block extremes so that the
// tightest cluster and the largest void are found without scanning the whole tile.
class Pattern {
 public:
  Pattern() : energy_(kCells, 0), dots_(kCells, 0), blocks_(kBlocks) {
    for (int d = -kRadius; d <= kRadius; ++d)
      weight_[static_cast<std::size_t>(d + kRadius)] = std::llround(65536.0 * std::exp(-d * d / (2 * kSigma * kSigma)));
    for (int b = 0; b < kBlocks; ++b) refreshBlock(b);
  }

  bool isDot(int cell) const { return dots_[static_cast<std::size_t>(cell)] != 0; }
  int dotCount() const { return dotCount_; }

  void add(int cell) { change(cell, 1); }
  void remove(int cell) { change(cell, -1); }

  // The dot with the highest energy, or -1 when there is none.
  int tightestCluster() const {
    int best = -1;
    for (const Block& block : blocks_)
      if (block.cluster >= 0 && (best < 0 || energyOf(block.cluster) > energyOf(best))) best = block.cluster;
    return best;
  }

  // The empty cell with the lowest energy, or -1 when there is none.
  int largestVoid() const {
    int best = -1;
    for (const Block& block : blocks_)
      if (block.hole >= 0 && (best < 0 || energyOf(block.hole) < energyOf(best))) best = block.hole;
    return best;
  }

 private:
  struct Block {
    int cluster = -1;  // its dot of highest energy
    int hole = -1;     // its empty cell of lowest energy
  };

  static int wrap(int v) { return (v + kSide) % kSide; }
  std::int64_t energyOf(int cell) const { return energy_[static_cast<std::size_t>(cell)]; }

  void change(int cell, int sign) {
    dots_[static_cast<std::size_t>(cell)] = sign > 0 ? 1 : 0;
    dotCount_ += sign;
    const int row = cell / kSide;
    const int column = cell % kSide;
    for (int dy = -kRadius; dy <= kRadius; ++dy) {
      const std::int64_t wy = weight_[static_cast<std::size_t>(dy + kRadius)] * sign;
      std::int64_t* line = &energy_[static_cast<std::size_t>(wrap(row + dy) * kSide)];
      for (int dx = -kRadius; dx <= kRadius; ++dx)
        line[wrap(column + dx)] += wy * weight_[static_cast<std::size_t>(dx + kRadius)];
    }
    // The changed window spans at most two blocks each way.
    const std::array<int, 2> blockRows = {wrap(row - kRadius) / kBlockSide, wrap(row + kRadius) / kBlockSide};
    const std::array<int, 2> blockColumns = {wrap(column - kRadius) / kBlockSide, wrap(column + kRadius) / kBlockSide};
    for (std::size_t i = 0; i < 2; ++i) {
      if (i == 1 && blockRows[1] == blockRows[0]) break;
      for (std::size_t j = 0; j < 2; ++j) {
        if (j == 1 && blockColumns[1] == blockColumns[0]) break;
        refreshBlock(blockRows[i] * kBlocksPerSide + blockColumns[j]);
      }
    }
  }

  void refreshBlock(int index) {
    Block& block = blocks_[static_cast<std::size_t>(index)];
    block = Block{};
    const int top = index / kBlocksPerSide * kBlockSide;
    const int left = index % kBlocksPerSide * kBlockSide;
    for (int y = top; y < top + kBlockSide; ++y) {
      for (int x = left; x < left + kBlockSide; ++x) {
        const int cell = y * kSide + x;
        if (isDot(cell)) {
          if (block.cluster < 0 || energyOf(cell) > energyOf(block.cluster)) block.cluster = cell;
        } else if (block.hole < 0 || energyOf(cell) < energyOf(block.hole)) {
          block.hole = cell;
        }
      }
    }
  }

  std::array<std::int64_t, 2 * kRadius + 1> weight_{};
  std::vector<std::int64_t> energy_;
  std::vector<std::uint8_t> dots_;
  std::vector<Block> blocks_;
  int dotCount_ = 0;
};

// Random dots, then moved from the tightest cluster to the largest void until the move
// would put a dot back where it came from (bounded, in case ties ever made it circle).
Pattern initialPattern() {
  Pattern pattern;
  Random random(kSeed);
  while (pattern.dotCount() < kInitialDots) {
    const int cell = static_cast<int>(random.next() % kCells);
    if (!pattern.isDot(cell)) pattern.add(cell);
  }
  for (int move = 0; move < kCells; ++move) {
    const int cluster = pattern.tightestCluster();
    pattern.remove(cluster);
    const int hole = pattern.largestVoid();
    pattern.add(hole);
    if (hole == cluster) break;
  }
  return pattern;
}

// rank[cell] = the position of the cell in the growth order.
std::vector<int> growthRanks() {
  std::vector<int> rank(kCells, -1);
  const Pattern start = initialPattern();

  // The starting dots take the first ranks, the tightest cluster the last of them.
  Pattern shrinking = start;
  for (int r = start.dotCount() - 1; r >= 0; --r) {
    const int cell = shrinking.tightestCluster();
    shrinking.remove(cell);
    rank[static_cast<std::size_t>(cell)] = r;
  }
  // Then every remaining cell, largest void first. Past half coverage this is also the
  // tightest cluster of the empty cells: the kernel's sum over all cells is the same
  // everywhere, so the emptiest cell of the dots is the fullest of the holes.
  Pattern growing = start;
  for (int r = start.dotCount(); r < kCells; ++r) {
    const int cell = growing.largestVoid();
    growing.add(cell);
    rank[static_cast<std::size_t>(cell)] = r;
  }
  return rank;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: mtx_generator <output file>\n");
    return 2;
  }
  const std::vector<int> rank = growthRanks();
  std::vector<char> bytes(2 * kCells);
  for (int cell = 0; cell < kCells; ++cell) {
    const auto k = static_cast<std::size_t>(rank[static_cast<std::size_t>(cell)]);
    bytes[k] = static_cast<char>(cell / kSide);
    bytes[kCells + k] = static_cast<char>(cell % kSide);
  }
  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) {
    std::fprintf(stderr, "mtx_generator: cannot write %s\n", argv[1]);
    std::remove(argv[1]);
    return 1;
  }
  return 0;
}
