#pragma once
// What a simulated instrument says: each family's answers to its commands and what it
// sends by itself when the operator presses it onto a patch.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/colour/colour_space.h"

namespace simulation {

// The instrument's view of the sheet: the patch under it and the one it has measured.
class SheetCursor {
 public:
  explicit SheetCursor(std::vector<Spectrum> patches) : patches_(std::move(patches)) {}

  // Measures the next patch (after the last, the first again) and keeps its spectrum.
  const Spectrum& measureNext();
  // The spectrum measured last; the first patch's before any measurement (or a white
  // without patches).
  const Spectrum& measured() const { return measured_; }
  int patchesMeasured() const { return count_; }

 private:
  std::vector<Spectrum> patches_;
  Spectrum measured_ = WhiteOrFirst(patches_);
  std::size_t next_ = 0;
  int count_ = 0;

  static Spectrum WhiteOrFirst(const std::vector<Spectrum>& patches);
};

class InstrumentDialect {
 public:
  virtual ~InstrumentDialect() = default;
  // The reply to one command line (without its line end, NUL bytes removed), line end
  // included; nothing for a command the instrument ignores.
  virtual std::optional<std::string> answer(const std::string& command, SheetCursor& sheet) = 0;
  // What the instrument sends when pressed onto the next patch; nothing when it keeps the
  // reading until asked.
  virtual std::optional<std::string> press(SheetCursor& sheet) = 0;
};

// The dialect of a model kind (0, 1, 2 and 7 Gretag, 3 X-Rite SP, 4 Minolta), or null.
std::unique_ptr<InstrumentDialect> DialectOfKind(int kind);

std::unique_ptr<InstrumentDialect> GretagDialect();
std::unique_ptr<InstrumentDialect> XriteDialect();
std::unique_ptr<InstrumentDialect> MinoltaDialect();

}  // namespace simulation
