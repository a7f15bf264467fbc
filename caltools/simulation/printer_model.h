#pragma once
// A printer as a simulated instrument sees its prints: what a patch's drops per ink and
// level (patch_coverage.h) look like as a reflectance spectrum. It stands apart from the
// calibration engine's own colour physics, so that a calibration measured through it has
// to fit a printer that behaves differently from the engine's assumptions, as a real one
// does.
//
// The physics, per ink:
//   - a drop of relative volume s (the drop that prints the ink's solid is 1) spreads over
//     s^(2/3) of a pixel with a film s^(1/3) as thick as the solid's;
//   - the ink's films spread further than their nominal area: a nominal area x covers
//     1 - (1 - x)^(1 + gamma), where gamma makes a half-covered patch of the solid's
//     drop cover 0.5 + gain, and smaller drops spread proportionally less (gain x s^(1/3));
//   - its film transmits (solid / paper)^(thickness) on the way in and out.
// Inks lie on each other at random (Demichel): every combination of one state per ink
// (blank or a drop level) is a Neugebauer primary weighted by the product of the states'
// areas. Inks are laid down in position order, and an ink that lands on one laid down
// before it keeps only the trapping share of its film. The primaries mix in Yule-Nielsen space, R^(1/n), which stands for the light scattered in
// the paper under neighbouring dots. Nothing here is additive in the inks' K/S.
//
// Measurement noise is added per sample (a normal deviate of sigma percent, bounded to
// three sigma) from a generator seeded by the model's seed and the patch's coverage, so
// a patch reads the same whenever it is read, and two runs with one seed read alike. Two
// patches printed alike read alike as well: repeating a patch does not average its
// noise away.
//
// Spectra have the system's 16 samples (400 to 700 nm in 20 nm steps) in percent. A model
// is immutable after construction; Print may be called from several threads.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "caltools/simulation/patch_coverage.h"
#include "foundation/colour/colour_space.h"
#include "platform/result.h"

namespace simulation {

struct PrinterInk {
  std::string name;  // as the ink table names it
  Spectrum solid{};  // the solid of the largest drop on the paper, percent
  double gain = 0;   // area added at half coverage of the largest drop, 0 .. kMaxDotGain
};

// The largest values the parameters may take; the file reader enforces them.
inline constexpr double kMaxDotGain = 0.45;
inline constexpr double kMinYuleNielsen = 1.0;
inline constexpr double kMaxYuleNielsen = 10.0;
inline constexpr double kMaxNoiseSigma = 5.0;
inline constexpr std::size_t kMaxPrinterInks = 16;

struct PrinterModelParameters {
  Spectrum paper{};
  double yuleNielsen = 2.0;  // kMinYuleNielsen .. kMaxYuleNielsen
  double trapping = 1.0;     // share (0..1] of a film that lands on other ink
  double noiseSigma = 0.0;   // percent reflectance, 0 .. kMaxNoiseSigma
  // Relative drop volumes of levels 1..L, each in (0, 1]; one list per print mode, told
  // apart by their length. A printer without lists prints one level, the solid's drop.
  std::vector<std::vector<double>> dropSizes;
  std::vector<PrinterInk> inks;  // at most kMaxPrinterInks
};

// The parameters with only the named inks, in that order (an ink position per name); the
// error names the first ink the printer does not have.
platform::Result<PrinterModelParameters> SelectInks(const PrinterModelParameters& parameters,
                                                    std::span<const std::string> names);

class PrinterModel {
 public:
  // A model printing with the parameters' list of `dropLevels` sizes (a one-level mode
  // without a list prints the solid's drop); the error says which modes the printer has.
  static platform::Result<PrinterModel> Make(const PrinterModelParameters& parameters, int dropLevels,
                                             std::uint64_t noiseSeed = 1);

  // The patch as an instrument reads it: the printed spectrum with the measurement noise.
  // Ink positions beyond the model's inks are ignored; a drop level beyond the mode's
  // prints as its last.
  Spectrum Print(const PatchCoverage& coverage) const;

  // The printed spectrum without noise.
  Spectrum Printed(const PatchCoverage& coverage) const;

  const Spectrum& Paper() const { return paper_; }
  std::size_t InkCount() const { return inks_.size(); }
  int DropLevels() const { return static_cast<int>(dropThickness_.size()); }

 private:
  struct Ink {
    // Per sample: the log of the solid film's transmittance in and out, over n.
    std::array<double, kSpectrumSamples> logTransmittance{};
    std::vector<double> spread;  // per level: gamma of the spread law
  };

  PrinterModel() = default;

  Spectrum paper_{};
  std::array<double, kSpectrumSamples> paperRoot_{};  // paper^(1/n)
  double yuleNielsen_ = 2.0;
  double trapping_ = 1.0;
  double noiseSigma_ = 0.0;
  std::uint64_t noiseSeed_ = 1;
  std::vector<Ink> inks_;
  std::vector<double> dropArea_, dropThickness_;  // per level (index level - 1)
};

}  // namespace simulation
