#pragma once
// The calibration classes of format versions 600 to 700: KLT_CLASS_V600 and the versions
// derived from it. They share one larger layout: per channel and level the printed
// spectrum, the paper spectrum, the calibration's gamut handle, the hue maps of the RGB
// separation and the spectrum cache of the ink mixing. KLT_CLASS_V600 adds its own
// virtual operations after those of the base class; KLT_CLASS_V700 adds three more.

#include "calibration/mixing/mixed_channel_spectra.h"
#include "calibration/object/klt_class.h"
#include "calibration/steps/step_results.h"
#include "foundation/gamut/gamut_record.h"

// Positions of the hue maps: tenths of a degree of the ink hue circle.
inline constexpr std::size_t kHueMapPositions = 3600;

// Option flags of SeparateRgb; callers pass kSeparateAll or 0.
inline constexpr std::int32_t kSeparateNeutralExtraBlack = 0x10;  // extra black for greys
inline constexpr std::int32_t kSeparateUcr = 0x20;                // the under-colour-removal curve
inline constexpr std::int32_t kSeparateInkLimit = 0x40;           // the RGB ink limit
inline constexpr std::int32_t kSeparateAll = -1;

class KLT_CLASS_V600 : public KLT_CLASS {
 public:
  ~KLT_CLASS_V600() override;
  int Load() override;
  void Unload() override;
  void RgbToInks(int red, int green, int blue, std::span<std::uint8_t> inks) override;
  void RgbToInksB(int red, int green, int blue, std::span<std::uint8_t> inks) override;
  // The cached separation over the whole line, no call per pixel.
  void RgbLineToInks(std::span<const std::uint8_t> rgb, std::span<std::uint8_t> inks,
                     std::size_t inksPerPixel) override;
  void RgbLineToInksB(std::span<const std::uint8_t> rgb, std::span<std::uint8_t> inks,
                      std::size_t inksPerPixel) override;
  void RgbToInksProfile(int red, int green, int blue, std::span<std::uint8_t> inks) override;
  void RgbToPreviewRgb(int red, int green, int blue, std::uint8_t& outRed, std::uint8_t& outGreen,
                       std::uint8_t& outBlue) override;
  void RgbToProofRgb(int red, int green, int blue, std::uint8_t& outRed, std::uint8_t& outGreen,
                     std::uint8_t& outBlue) override;
  void ColorToInksProfile(int red, int green, int blue, std::span<std::uint8_t> deviceValues) override;
  int LabToInks(float L, float a, float b, std::span<std::uint8_t> inks) override;
  int LabToDevice(float L, float a, float b, int& red, int& green, int& blue) override;
  int DeviceToLab(int red, int green, int blue, float& L, float& a, float& b) override;
  int InksToLab(std::span<const std::uint8_t> inks, float& L, float& a, float& b) override;
  void InksToSpectrum(std::span<const std::uint8_t> inks, Spectrum& spectrum) override;
  int InksToDevice(std::span<const std::uint8_t> inks, int& red, int& green, int& blue) override;
  void InksToScreenRgb(std::span<const std::uint8_t> inks, int& red, int& green, int& blue) override;
  // Null with the last-error text set when the record cannot be built.
  ColorSepData* GetColorSepData(std::int32_t flags) override;
  int GetInkChannelMap(std::span<std::uint8_t> map) override;
  ColourMap CreateImageColormap(PxfImageInfo& info, int colorway, ToneTable tone, int layered, int renderWord,
                                cmsHTRANSFORM transform) override;
  ColourMap ExtractChannel(const PxfImageInfo& info, int inkKind, int channel) override;

  // Patch tables and page geometry (calibration/pages/patch_grids.cpp).
  int SetGridSize(int gridSize, int patchesPerRow) override;
  void GetPatchRange(int gridSize, int& columns, int& rows) override;
  void SetPatchesPerRow(int count) override;
  void DeleteDensityTest() override;

  // Ink curves (calibration/conversion/measured_curves.cpp and curve_files.cpp). Ink
  // numbers are 0-based except GetInkCurve's (1..channelCount).
  // Lightness or chroma, chosen by the ink's full patch.
  int GetInkCurve(int ink, std::span<float> values, std::int32_t* maxStep) override;
  // Three averaging passes, each leaving the series non-decreasing.
  void SmoothValues(std::span<float> values) override;
  // The measured curve (percent) and the ink's level spectra; nothing unless the ink's
  // density test is complete. A segment that covers no level loses its ink.
  void GetInkLabCurve(int ink, std::span<float, kCurveLevels> curve) override;
  void ReadCurves(int ink, std::span<float, kCurveLevels> curve) override;
  void GetInkCurveSamples(int ink, int count, std::span<float> xs, std::span<float> ys) override;
  void GetLinearCurveSamples(int ink, int count, std::span<float> xs, std::span<float> ys) override;
  int GetInkDensityCurve(int ink, std::span<float, 25> xs, std::span<float, 25> ys) override;
  // All channels, the stored flag 1 for every curve not measured.
  int WriteCurves(std::span<const std::uint8_t> records) override;
  int WriteSpotCurves(std::span<const std::uint8_t> records) override;

  // Calibration steps (calibration/steps/calibration_steps.cpp): the step's work, then
  // `parms` saved. A file that cannot be written gives kStepFailed with the
  // last-error text set (calibration/steps/step_results.h).
  int RunStep(int step, std::uint8_t force) override;

  // Measurements of the calibration page as CGATS text (calibration/export/cgats_export.cpp);
  // 1 written, 0 with the last-error text set.
  int ExportCgatsXYZ(const std::string& path) override;
  int ExportCgatsSpectral(const std::string& path, int option) override;
  int ExportCgatsInstrument(const std::string& path) override;

  // ---- Virtual operations added by this family, in slot order ---------------------------

  virtual int SpectrumToInks(SpectrumView spectrum, std::span<std::uint8_t> inks);
  // The transparent-ink rule on one ink vector; nothing for versions 600 to 620.
  virtual void ApplyTransparentRule(std::span<std::uint8_t> inks);
  // A new, unmeasured density test for the channels; returns 1.
  virtual int InitPatchTable();
  virtual int BuildPatchGrid(int gridSize);
  virtual int BuildSmallPatchGrid(int gridSize);
  virtual int BuildGamut(int gridSize);
  virtual int WriteHybridGamut(int gridSize);
  virtual int FindLinkedChannel(int ink, int& partner);
  // The first step (0 .. steps - 2) whose percentage the ink limit of the density-test
  // row's header reaches; 0 when none does or the row does not exist.
  virtual int GetDensityIndex(int row);
  virtual void ApplyCurves();
  virtual void BuildLevelTable(std::span<LevelItem> single, std::span<LevelItem> dark, std::span<LevelItem> light,
                               int crossover);
  virtual void FillLevelMap(std::span<const LevelItem> source, std::span<const LevelItem> partner, int ink,
                            int partnerInk, std::span<const float, kCurveLevels> curve);
  virtual void BuildHueMap();
  // The hue, most chromatic level and spectrum of a measured channel from its density
  // steps.
  virtual void GetChannelDensity(int channel);
  virtual int SingleBitIndex(std::int32_t mask);
  virtual int SplitInkLayers(int count, std::span<const std::uint8_t> inks, std::span<InkLayer> layers);
  virtual void MixInks(int layerCount, std::span<const InkLayer> layers, std::span<std::uint8_t> inks,
                       std::span<const std::uint8_t> singleChannelInks);
  virtual void MixSpectraKubelkaMunk(const Spectrum& first, const Spectrum& second, Spectrum& out, std::int32_t weight);
  virtual void AllocSpectrumCache(int count, int unused);
  virtual void SetChannelSpectrum(int channel, std::int32_t weight, SpectrumView spectrum);
  virtual int InksToSpectralLab(std::span<const std::uint8_t> inks, float& L, float& a, float& b);
  virtual int MaskToInks(std::int32_t mask, std::span<std::uint8_t> inks);
  virtual ColourMap CreateColormap_RGB(PxfImageInfo& info, int colorway, ToneTable tone, int mode,
                                       cmsHTRANSFORM transform);

  // ---- Non-virtual members -----------------------------------------------------------

  // Applies `whiteMode` to one converted pixel (its R, G, B and ink vector).
  void ApplyWhiteInk(RgbInkCache& pixel) const;

  // The hue separation of one colour into channelCount ink values (at most inks.size());
  // map 0 separates through HueChannelMap and HueRampTable, 1 through the second maps.
  void SeparateRgb(int map, int red, int green, int blue, std::span<std::uint8_t> inks,
                   std::int32_t flags) const noexcept;

  // ---- Data of the family ------------------------------------------------------------

  // Per channel and level 0..255 the spectrum the channel prints.
  std::array<std::array<Spectrum, kCurveLevels>, kChannelSlots> levelSpectra{};
  Spectrum paperSpectrum{};
  int gamutHandle = 0;
  // The gamut is the folder's own, not the built-in RGB gamut that stands in without one.
  bool ownGamut = false;
  // Per ink hue position the first channel of the pair that prints it, and the amounts of
  // that channel and the next at full saturation; a second pair of maps of the same shape.
  std::array<std::uint8_t, kHueMapPositions> HueChannelMap{};
  std::array<std::array<std::uint8_t, 2>, kHueMapPositions> HueRampTable{};
  std::array<std::uint8_t, kHueMapPositions> secondHueChannelMap{};
  std::array<std::array<std::uint8_t, 2>, kHueMapPositions> secondHueRampTable{};
  // The spectrum cache of the ink mixing (calibration/mixing/mixed_channel_spectra.h).
  SpectrumCache spectrumCache;

 protected:
  // The load every class of the family starts with.
  int LoadV600();

  // The work of one step without the closing save: kStepGoOn, or the step's early result.
  int PerformStep(int step, std::uint8_t force);
  // The grid size of `parms` (its default for 0).
  int StepGridSize() const;
  // -3 when a patch of the calibration page is not measured, else kStepGoOn.
  int CheckCalibrationPageMeasured() const;
  // The samples of the RGB grid with the Lab of the calibration-page patch of each colour:
  // kStepGoOn, kGamutColourWithoutPatch or kGamutNotCreated (a grid size outside 2..64),
  // the last-error text set.
  int MeasureGridSamples(int gridSize, std::vector<GamutMeasurement>& samples) const;
  // Reads the folder's density test, or builds a new one when there is none; false with
  // the last-error text set when the file is damaged or does not fit the channels.
  bool LoadDensityTest();

  // A calibration-page patch that prints the colour through the separation in force.
  void MakeGridPatch(PatchRecord& patch, int red, int green, int blue);
  // Hands a created gamut to the worker thread, which computes it, writes `gamut` and
  // runs saveState; 0 started, or kGamutNotCreated (the handle closed).
  int StartGamutWorker(int handle, std::function<bool()> saveState);

  // The bodies the classes of the family choose between.
  int InkCurveBy(int ink, std::span<float> values, std::int32_t* maxStep, bool chromaForColourInks);
  void MeasuredInkCurve(int ink, std::span<float, kCurveLevels> curve, bool carryLostInk);
  // Records of the first `count` channels; the stored flag as the state says (kept as it
  // is, or 1 for every curve not measured).
  int WriteCurveRecords(std::span<const std::uint8_t> records, int count, bool keepState);

 private:
  bool BuildChannels();
  bool LoadTransparentRule();
  void MeasureChannels();
  void OpenProfiles();
  bool LoadCalibrationPage();
  void OpenGamut();
  bool LoadSpotChartList();
  bool BuildExtraBlackTable();
};

class KLT_CLASS_V610 : public KLT_CLASS_V600 {
 public:
  ~KLT_CLASS_V610() override;
  // A running maximum; the last value stays.
  void SmoothValues(std::span<float> values) override;
  // The light ink climbs through every drop level below the crossover.
  void BuildLevelTable(std::span<LevelItem> single, std::span<LevelItem> dark, std::span<LevelItem> light,
                       int crossover) override;
};

class KLT_CLASS_V620 : public KLT_CLASS_V610 {
 public:
  ~KLT_CLASS_V620() override;
  // Ray-tracing search; step 0 asks the background gamut computation to stop; step 5
  // starts it (result 0) and the worker stores state 5 once the gamut is written.
  int RunStep(int step, std::uint8_t force) override;
  // The background computation's percentage and status.
  int GetProgress(int& percent) override;
  // Reruns the gamut step.
  int Recompute() override;
  // Starts the gamut computation on the object's worker thread: 0 started, -4 a grid
  // colour without a patch, kGamutBusy while another computation runs, kGamutNotCreated.
  int BuildGamut(int gridSize) override;
  // Always by lightness.
  int GetInkCurve(int ink, std::span<float> values, std::int32_t* maxStep) override;
};

class KLT_CLASS_V630 : public KLT_CLASS_V620 {
 public:
  ~KLT_CLASS_V630() override;
  // The cached separation, then the transparent-ink rule.
  void RgbToInks(int red, int green, int blue, std::span<std::uint8_t> inks) override;
  void RgbLineToInks(std::span<const std::uint8_t> rgb, std::span<std::uint8_t> inks,
                     std::size_t inksPerPixel) override;
  void ApplyTransparentRule(std::span<std::uint8_t> inks) override;
  // The ink of segments that cover no level is carried into the next one.
  void GetInkLabCurve(int ink, std::span<float, kCurveLevels> curve) override;
  // Reruns the density-test step of version 620 while the progress shows busy.
  int Recompute() override;
};

class KLT_CLASS_V640 : public KLT_CLASS_V630 {
 public:
  ~KLT_CLASS_V640() override;
  // Spot channels without the white and transparent ones.
  int Load() override;
  ColourMap CreateColormap_RGB(PxfImageInfo& info, int colorway, ToneTable tone, int mode,
                               cmsHTRANSFORM transform) override;
  // Reruns the class's own density-test step while the progress shows busy.
  int Recompute() override;
};

class KLT_CLASS_V650 : public KLT_CLASS_V640 {
 public:
  ~KLT_CLASS_V650() override;
  // Lab colours get the transparent-ink rule too.
  int LabToInks(float L, float a, float b, std::span<std::uint8_t> inks) override;
  // Mode 4 sums the coverages without truncating each.
  void ApplyTransparentRule(std::span<std::uint8_t> inks) override;
};

class KLT_CLASS_V680 : public KLT_CLASS_V650 {
 public:
  ~KLT_CLASS_V680() override;
  // RGB profile transforms without black-point compensation.
  int Load() override;
};

class KLT_CLASS_V681 : public KLT_CLASS_V680 {
 public:
  ~KLT_CLASS_V681() override;
  // Step 1 also takes the light cross point of a new calibration from the settings.
  int RunStep(int step, std::uint8_t force) override;
  // The light inks cross over at the calibration's light cross point.
  ColorSepData* GetColorSepData(std::int32_t flags) override;
};

class KLT_CLASS_V700 : public KLT_CLASS_V630 {
 public:
  ~KLT_CLASS_V700() override;
  // The family's load, then the ink curves, the mixing parameters, the density test again
  // and the paper's XYZ; repeated on every call.
  int Load() override;
  int BackupFiles() override;
  int RestoreBackup() override;
  int DiscardBackup() override;
  // Through XYZ, Lab and the channel gamut; below step 4 no ink.
  void RgbToInks(int red, int green, int blue, std::span<std::uint8_t> inks) override;
  // Notes which of RgbToInks and RgbToInksB the render word's line path separates with, so
  // that the colour map's entries are separated the same way.
  ColourMap CreateImageColormap(PxfImageInfo& info, int colorway, ToneTable tone, int layered, int renderWord,
                                cmsHTRANSFORM transform) override;
  // Each entry as the line path gives that RGB: RgbToInks here differs from the hue
  // separation the earlier versions' colour maps use, and a picture must print in the same
  // colours whether it is pre-ripped through its map or read row by row.
  ColourMap CreateColormap_RGB(PxfImageInfo& info, int colorway, ToneTable tone, int mode,
                               cmsHTRANSFORM transform) override;
  void RgbLineToInks(std::span<const std::uint8_t> rgb, std::span<std::uint8_t> inks,
                     std::size_t inksPerPixel) override;
  int LabToInks(float L, float a, float b, std::span<std::uint8_t> inks) override;
  int InksToLab(std::span<const std::uint8_t> inks, float& L, float& a, float& b) override;
  // The drop levels follow the mixing parameters.
  ColorSepData* GetColorSepData(std::int32_t flags) override;
  void FillLevelMap(std::span<const LevelItem> source, std::span<const LevelItem> partner, int ink, int partnerInk,
                    std::span<const float, kCurveLevels> curve) override;
  // Also lays out the calibration page (its mixing chart); returns its rows.
  int SetGridSize(int gridSize, int patchesPerRow) override;
  // Process inks only, their state byte as it is.
  int WriteCurves(std::span<const std::uint8_t> records) override;
  // A page of test patches (calibration/pages/evaluation_page.cpp).
  int MakeEvaluationPage(std::ostream& out, int levelOffset, int pageWidth) override;
  // The mixing chart in place of the RGB grid, no settings steps; `mix_parms` is saved
  // with `parms`. Step 0 stops the background gamut computation.
  int RunStep(int step, std::uint8_t force) override;
  // The channel gamut of the mixing chart, computed as version 620's.
  int BuildGamut(int gridSize) override;

  // ---- Virtual operations added by version 700, in slot order -------------------------

  virtual int BuildMixTable();
  virtual void InitLevelItems(std::span<LevelItem> single);
  virtual void FillMixLevels(std::span<LevelItem> dark, std::span<LevelItem> light, int darkInk, int lightInk);

  // Sets one channel's curve by type (0 measured, 1 identity, 2 the given curve; curve
  // may be empty).
  void SetInkCurve(int channel, int type, std::span<const float> curve);

 private:
  // Set by CreateImageColormap for the map it builds: its entries through RgbToInksB.
  bool entriesThroughSecondCache_ = false;
};
