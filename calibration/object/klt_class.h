#pragma once
// The calibration object: one calibration folder in memory, and every calibration
// operation of the system as one table of virtual operations. The factory
// (calibration/factory) chooses the class from the calibration's version and mode and
// loads it; callers only ever use this base interface and give the object back with
// CloseCalibration.
//
// The virtual operations are declared in their fixed slot order. The base class gives
// each one its neutral body (nothing done, 0 or no result); the classes of
// klt_v600.h and klt_variants.h bring their own. The data members are public: the
// calibration dialogs read them and change the settings in `parms` directly, and the
// print server sets `whiteMode`.

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "calibration/folder/calibration_parms.h"
#include "calibration/folder/mix_parms.h"
#include "calibration/folder/patch_tables.h"
#include "calibration/folder/settings_head.h"
#include "calibration/folder/transparent_rule.h"
#include "calibration/object/calibration_profiles.h"
#include "calibration/object/calibration_types.h"
#include "foundation/colour/colour_chart_file.h"
#include "foundation/records/color_sep_data.h"
#include "platform/pxf/pxf_image_info.h"

// The tone table a colour map applies to R, G and B before separation.
using ToneTable = std::span<const std::uint8_t, 256>;
// A colour map: one row of ink values per image entry, channelCount bytes a row.
using ColourMap = std::optional<std::vector<std::uint8_t>>;

class KLT_CLASS {
 public:
  KLT_CLASS();
  KLT_CLASS(const KLT_CLASS&) = delete;
  KLT_CLASS& operator=(const KLT_CLASS&) = delete;

  // ---- Virtual operations, in slot order ---------------------------------------------

  // Closes the profiles and transforms; waits for a worker thread that still runs.
  virtual ~KLT_CLASS();
  // Loads the calibration folder; 1 loaded (at once when it already is), 0 failed with the
  // last-error text set.
  virtual int Load();
  // Releases what Load allocated and closes the gamut handles this object opened.
  virtual void Unload();
  // Version-700 backups of the working files: 1 done, 0 failed with the last-error text.
  virtual int BackupFiles();
  virtual int RestoreBackup();
  virtual int DiscardBackup();
  // Performs or saves one calibration step; a result code (1 done, 0 nothing done,
  // negative failures).
  virtual int RunStep(int step, std::uint8_t force);
  // The progress of a step running in the background: the percentage and a state.
  virtual int GetProgress(int& percent);
  virtual void RgbToInks(int red, int green, int blue, std::span<std::uint8_t> inks);
  virtual void RgbToInksB(int red, int green, int blue, std::span<std::uint8_t> inks);
  virtual void RgbToInksProfile(int red, int green, int blue, std::span<std::uint8_t> inks);
  virtual void RgbToPreviewRgb(int red, int green, int blue, std::uint8_t& outRed, std::uint8_t& outGreen,
                               std::uint8_t& outBlue);
  virtual void RgbToProofRgb(int red, int green, int blue, std::uint8_t& outRed, std::uint8_t& outGreen,
                             std::uint8_t& outBlue);
  virtual void ColorToInksProfile(int red, int green, int blue, std::span<std::uint8_t> deviceValues);
  virtual int LabToInks(float L, float a, float b, std::span<std::uint8_t> inks);
  virtual int LabToDevice(float L, float a, float b, int& red, int& green, int& blue);
  virtual int DeviceToLab(int red, int green, int blue, float& L, float& a, float& b);
  virtual int InksToLab(std::span<const std::uint8_t> inks, float& L, float& a, float& b);
  virtual void InkSpectraToXYZ(std::span<const std::uint8_t> inks, float& X, float& Y, float& Z);
  virtual void InksToSpectrum(std::span<const std::uint8_t> inks, Spectrum& spectrum);
  virtual int InksToDevice(std::span<const std::uint8_t> inks, int& red, int& green, int& blue);
  virtual void InksToScreenRgb(std::span<const std::uint8_t> inks, int& red, int& green, int& blue);
  virtual int ExportCgatsXYZ(const std::string& path);
  virtual int ExportCgatsSpectral(const std::string& path, int option);
  virtual int ExportCgatsInstrument(const std::string& path);
  virtual ColourMap CreateImageColormap(PxfImageInfo& info, int colorway, ToneTable tone, int layered, int renderWord,
                                        cmsHTRANSFORM transform);
  // Fills a page colour item from the spot chart's first present patch of its spot name.
  virtual void ResolveSpotColor(PageColorItem& item);
  // The values of the spot chart's first patch of that name as floats; its kind (1, 2 or
  // 5), or 0.
  virtual int GetSpotColor(std::string_view name, std::array<float, 12>& values);
  // The ICC profile the next save of settings copies into the folder.
  virtual void SetProfileToImport(std::string_view path);
  virtual ColorSepData* GetColorSepData(std::int32_t flags);
  virtual int GetInkChannelMap(std::span<std::uint8_t> map);
  // values: 25 floats, or empty when not wanted; maxStep may be null.
  virtual int GetInkCurve(int ink, std::span<float> values, std::int32_t* maxStep);
  virtual int SetGridSize(int gridSize, int patchesPerRow);
  virtual void GetPatchRange(int gridSize, int& columns, int& rows);
  virtual void SetPatchesPerRow(int count);
  virtual void SmoothValues(std::span<float> values);
  virtual void GetInkLabCurve(int ink, std::span<float, kCurveLevels> curve);
  virtual int Recompute();
  virtual void DeleteDensityTest();
  virtual void ReadCurves(int ink, std::span<float, kCurveLevels> curve);
  // xs may be empty (not wanted).
  virtual void GetInkCurveSamples(int ink, int count, std::span<float> xs, std::span<float> ys);
  virtual void GetLinearCurveSamples(int ink, int count, std::span<float> xs, std::span<float> ys);
  virtual int GetInkDensityCurve(int ink, std::span<float, 25> xs, std::span<float, 25> ys);
  // records: 1280-byte curve records, one per channel, or empty. 1 written, 0 not.
  virtual int WriteCurves(std::span<const std::uint8_t> records);
  virtual int WriteSpotCurves(std::span<const std::uint8_t> records);
  virtual ColourMap ExtractChannel(const PxfImageInfo& info, int inkKind, int channel);
  virtual int MakeEvaluationPage(std::ostream& out, int levelOffset, int pageWidth);
  // A line of RGB pixels (three bytes each) into ink pixels of `inksPerPixel` bytes each, as
  // RgbToInks converts each pixel; as many pixels as both lines hold. A calibration whose
  // conversion can run a line without a call per pixel overrides it.
  virtual void RgbLineToInks(std::span<const std::uint8_t> rgb, std::span<std::uint8_t> inks,
                             std::size_t inksPerPixel);
  // The same line as RgbToInksB converts each pixel, through the second cache.
  virtual void RgbLineToInksB(std::span<const std::uint8_t> rgb, std::span<std::uint8_t> inks,
                              std::size_t inksPerPixel);

  // ---- Non-virtual members -----------------------------------------------------------

  // The version this calibration can be upgraded to (0: none); returns 1.
  int GetUpgradeVersion(std::int32_t& upgradeVersion) const;
  // Null stores DefaultProgressCallback.
  void SetProgressCallback(ProgressCallback callback);

  // Runs `work` on the object's worker thread. `requestStop` is what stops it early; it is
  // called, from the closing thread, when the object is closed while the work runs, before
  // the thread is joined. False when a worker runs already or no thread can be started.
  bool StartWorker(std::function<void()> work, std::function<void()> requestStop);
  // Asks a running worker to stop and waits for it to end; nothing when none runs.
  void StopWorker();
  bool WorkerRunning() const;

  // ---- Data ---------------------------------------------------------------------------

  std::string name;    // the folder's name, at most 39 bytes; empty for a job record's
  std::string folder;  // "<root>/<name>"
  std::int32_t version = 0;
  std::int32_t channelCount = 0;  // at most 16
  // Black and colour inks with their light inks; they come first, sorted by hue group.
  std::int32_t processChannelCount = 0;
  std::int32_t spotChannelCount = 0;
  std::int32_t whiteChannelCount = 0;
  std::int32_t transparentChannelCount = 0;
  std::int32_t engravingInkCount = 0;
  std::int32_t whiteMode = 0;  // white-ink rule 0 (off) to 5, set by the caller
  std::int32_t patchesPerRow = 0;
  std::optional<ColorChartFile> spotChart;
  // The legacy calibration's view of its Lab table; empty in every other class.
  std::span<std::uint8_t> labTable;
  std::vector<std::string> colourModeNames;       // "RGB", and "Spectrum" once measured
  std::vector<std::string> renderingMethodNames;  // "Paint", and "ICC" with a profile
  std::array<float, 3> paperXYZ{};
  std::array<InkChannel, kChannelSlots> channels{};
  std::array<std::array<float, kCurveLevels>, kChannelSlots> spotInkCurves{};
  CalibrationProfiles profiles;
  CalibrationParms parms;
  DensityTest densityTest;
  CalibrationPage calibrationPage;
  SpotChartList spotChartList;
  TransparentRule transparent;
  MixParmsTable mixParms{};
  SettingsHead settingsHead{};
  ColorSepData colourSepData{};
  // The screening matrices colourSepData points to.
  std::vector<std::uint8_t> colourSepMatrices;
  bool loaded = false;
  // Whether the colour separation has what it is made from. Version 700 separates every
  // colour through the channel gamut of its measured colour pages; without that gamut
  // every colour it separates is no ink, without the pages' paper every colour is one.
  // The other classes separate from their inks' hues and always can.
  bool colourCalibrationFinished = true;
  bool manualExtraBlack = false;  // the folder has `manual_settings`
  // Channel indices of the white inks, ended by 0.
  std::array<std::uint8_t, kChannelSlots> whiteChannels{};
  // Extra ink added to channels 1.. in deep shadows: row 255 - max(R, G, B), byte i - 1
  // for channel i.
  std::array<std::array<std::uint8_t, kChannelSlots>, 256> ExtraBlackTable{};
  RgbInkCache rgbInkCache;
  RgbInkCache rgbInkCacheB;
  std::string profileToImport;
  ProgressCallback progressCallback = nullptr;

 protected:
  // Opens a gamut through the process's gamut engine and remembers it as this object's;
  // 0 when there is no engine or the gamut cannot be opened.
  int OpenOwnedGamut(const std::string& path);
  void SetOwnedGamutOption(int handle, unsigned char value);
  // Closes the gamuts this object opened, and no other.
  void CloseOwnedGamuts();

  // Reads the settings head of the folder's `cfg` and checks its inks; on failure sets
  // the last-error text and returns false.
  bool ReadCheckedSettingsHead();

 private:
  using PixelConversion = void (KLT_CLASS::*)(int, int, int, std::span<std::uint8_t>);
  void convertEachPixel(std::span<const std::uint8_t> rgb, std::span<std::uint8_t> inks, std::size_t inksPerPixel,
                        PixelConversion convert);

  std::vector<int> ownedGamuts_;
  std::thread worker_;
  std::function<void()> requestWorkerStop_;
  std::atomic<bool> workerFinished_{true};
};
