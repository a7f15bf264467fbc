#pragma once
// Calibrations made by the older versions of the system (calibration version below 600).
// The usual form maps its model image `klt` and reads the grid in place; the spectral form
// (version 562 on, no `klt`) builds its colour and mix records from the measured ink
// spectra in `data1`. Both then build the hue tables and the ink adjustments the legacy
// separations read. The spot form reads only the settings head.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <span>
#include <vector>

#include "calibration/legacy/hue_sector_map.h"
#include "calibration/legacy/ink_adjustments.h"
#include "calibration/legacy/klt_image.h"
#include "calibration/legacy/mapped_file.h"
#include "calibration/mixing/mixed_channel_spectra.h"
#include "calibration/object/klt_class.h"

// Legacy calibrations (version below 600, normal mode).
class KLT_CLASS_V100 : public KLT_CLASS {
 public:
  KLT_CLASS_V100();
  ~KLT_CLASS_V100() override;

  // 1 ready, 0 failed with the last-error text set ("File 'cfg' not found!", "File 'data1'
  // not found!", "Calibration not completed!", "File 'klt' corrupted!"); a version-350
  // image whose hue map has three equal edges in a row fails with no text.
  int Load() override;
  // Releases the model image and the Lab table; the object is then only destroyed.
  void Unload() override;
  // Step 6 saves the settings into the folder's text files (1, or 0 with the text naming
  // the file that could not be written); other steps do nothing and return 1.
  int RunStep(int step, std::uint8_t force) override;

  // ---- Colour conversions --------------------------------------------------------------
  // RGB through the hue model, each stream through its own one-entry cache: a repeated
  // colour gets the cached vector, even after the settings changed, until another colour
  // is converted. channelCount bytes are written.
  void RgbToInks(int red, int green, int blue, std::span<std::uint8_t> inks) override;
  void RgbToInksB(int red, int green, int blue, std::span<std::uint8_t> inks) override;
  // Lab through the grid: 0 found in its own cell, 1 moved or replaced by the nearest
  // filled cell. A search mode other than 0 and 1, or a colour that is no number, gives
  // no ink and 1.
  int LabToInks(float L, float a, float b, std::span<std::uint8_t> inks) override;
  // LabToInks, then InksToDevice; LabToInks' result.
  int LabToDevice(float L, float a, float b, int& red, int& green, int& blue) override;
  // A measured 16-sample spectrum through its Lab; LabToInks' result.
  int SpectrumToInks(SpectrumView spectrum, std::span<std::uint8_t> inks);

  // The colour an ink combination prints, from the channel ramps mixed over the paper;
  // InksToLab returns 4.
  int InksToLab(std::span<const std::uint8_t> inks, float& L, float& a, float& b) override;
  void InkSpectraToXYZ(std::span<const std::uint8_t> inks, float& X, float& Y, float& Z) override;
  void InksToSpectrum(std::span<const std::uint8_t> inks, Spectrum& spectrum) override;
  // Device RGB of a combination: 0 from the hue model (black and at most two neighbouring
  // colours), 4 from the spectral model.
  int InksToDevice(std::span<const std::uint8_t> inks, int& red, int& green, int& blue) override;

  // The separations the RGB operations choose between by version and form; `inks` holds
  // kChannelSlots bytes.
  void RgbToInksUcr(int red, int green, int blue, std::span<std::uint8_t> inks) const;
  void RgbToInksRing(int red, int green, int blue, std::span<std::uint8_t> inks) const;
  void RgbToInksColors(int red, int green, int blue, std::span<std::uint8_t> inks) const;
  // The cell of the grid that holds the colour (0), else the nearest filled one (1).
  int LabToInksGrid(float L, float a, float b, std::span<std::uint8_t> inks) const;
  // The visually nearest filled cell of the hue planes or the L* planes around the
  // colour's own; zeros when no plane in use holds a filled cell (the hue search then
  // takes the first cell of the grid).
  void FindNearestHueCell(float L, float a, float b, std::span<std::uint8_t> inks) const;
  void FindNearestLightnessCell(float L, float a, float b, std::span<std::uint8_t> inks) const;

  // The image's colour map, after resolving the colourway's spot colours: the layered
  // map, the RGB rendering (kind 1), the added-ink rendering (kind 2, and kind 0 up to
  // version 300), the spectral mix (kind 0, versions 301 to 400), the layer-by-layer mix
  // (kind 0 above version 400). Other kinds give no map, with the last-error text.
  ColourMap CreateImageColormap(PxfImageInfo& info, int colorway, ToneTable tone, int layered, int renderWord,
                                cmsHTRANSFORM transform) override;
  // Mode 0 separates each entry through RgbToInks, 1 through RgbToInksB, others write no
  // rows. Writes the display colour of colours given as inks, Lab or RGB values into the
  // colourway's records.
  ColourMap CreateColormap_RGB(PxfImageInfo& info, int colorway, ToneTable tone, int mode);
  // The map of a layered design of n channels: 2^(n + 1) rows, of which row i (below 2^n)
  // holds the channels 1 .. n - 1 whose bit n - 1 - ch is set: one channel its own ink
  // vector, several the colour separation of their RGB mix at their top levels.
  ColourMap CreateLayerColormap(PxfImageInfo& info, int colorway, ToneTable tone);
  // The added-ink rendering: each entry the sum of its channels' ink vectors scaled by
  // their tints and weights, separated again through its colour above 600 ink in all; a
  // design whose channels are all measured mixes their spectra instead.
  ColourMap CreateColormap_Rev1(PxfImageInfo& info, int colorway, ToneTable tone);
  // The ink rendering of versions 301 to 330 (Rev2) and 331 to 400 (Rev3, which logs and
  // reports progress): the channels present in an entry mixed spectrally and separated;
  // a channel alone prints its ink vector scaled by its amount.
  ColourMap CreateColormap_Rev2(PxfImageInfo& info, int colorway, ToneTable tone);
  ColourMap CreateColormap_Rev3(PxfImageInfo& info, int colorway, ToneTable tone);
  // The ink rendering above version 400: each entry's channel amounts split into stacked
  // layers, each layer's channels mixed spectrally and separated once per set of channels,
  // the layers' ink vectors added. Channels named like a spot ink (in any letter case), or
  // whose colour holds spot inks, feed those inks directly by their tint. Without a
  // colourway, a calibration with spot inks mixes the channels as RGB, the spot-named
  // channels white. A colourway needs at most the layer limit of design channels.
  ColourMap CreateColormap_Rev4(PxfImageInfo& info, int colorway, ToneTable tone);
  // The RGB rendering of versions below 410 for images with design channels: Lab colours
  // of the colourway through the folder's `gamut`, every record handled turned into a
  // display colour (kind 0) in the caller's colourway; channels mix as RGB.
  ColourMap CreateColormap_RGBGamut(PxfImageInfo& info, int colorway, ToneTable tone);

  // The measured chart as CGATS RGB with XYZ: per process ink and its neighbour a 5 x 4
  // block of their amounts over four black levels, the paper and a black ramp; the RGB is
  // the combination's InksToDevice, the XYZ its measured spectrum in `data2`. 1 written;
  // 0, with nothing written, when a marker (`ver3`, `ver4`), `data2`, a spectrum in it or
  // `data1` is missing, or the file cannot be written.
  int ExportCgatsXYZ(const std::string& path) override;

  // ---- Separation data for the driver ---------------------------------------------------
  // The record and its matrices block belong to the object and are rebuilt in place; null
  // with the last-error text when the print mode or the matrices file cannot serve it.
  ColorSepData* GetColorSepData(std::int32_t flags) override;
  int GetInkChannelMap(std::span<std::uint8_t> map) override;

  // Builds HueSectors from the colour and mix angles (snapping them), writes `Adk_data`
  // and loads the ink adjustments. 0 when the edges held three equal angles in a row.
  int BuildHueSectorMap();
  // Fills HueRingInks along a fixed ring of Lab colours through LabToInksWalk; always 1.
  int BuildHueRingInks();
  // Reads `ablack` and `inklimit` and builds the extra-black table.
  void LoadInkAdjustments();
  void SubstituteBlack(int channel, std::span<std::uint8_t> inks) const;
  void ApplyWhiteInk(RgbInkCache& entry) const;

  // Moves the colour towards the grey axis until it meets a filled grid cell: 0 when the
  // first probe hits, 1 when it had to move, 1 with `inks` untouched after 1000 steps.
  int LabToInksWalk(float L, float a, float b, std::span<std::uint8_t> inks) const;
  // The grid cell (flag byte, then the channel values) of a plane, or empty when the plane
  // or cell lies outside the grid. Valid until Unload.
  std::span<const std::uint8_t> GridCell(int plane, int column, int row) const;
  // The plane record of a plane of the mapped image; kUnusedPlaneRecord for a plane it
  // does not hold, and for every plane of the spectral form.
  legacy::PlaneRecord PlaneRecordOf(int plane) const;

  // Process inks of the hue model: colours less spots.
  int ProcessInkCount() const { return header.colours - header.spots; }

  // ---- Data (public like the base class's: the separations and dialogs read it) -------
  std::int32_t firstPlane = 0;
  std::int32_t lastPlane = 0;
  std::int32_t spectralMode = 0;
  legacy::KltImageHeader header{};
  std::array<std::uint8_t, legacy::kNarrowHeadLength> oldHeader{};
  std::vector<legacy::LegacyColorRecord> klt_ink;  // 12 channel ramps
  std::vector<legacy::LegacyColorRecord> klt_col;  // 12 colours and the copy of colour 1
  std::vector<legacy::LegacyColorRecord> klt_mix;  // 12 mixes of neighbouring colours
  // Per plane, the (row, column) byte pairs of its filled cells.
  std::array<std::vector<std::uint8_t>, legacy::kMaxPlanes> planeCells{};
  std::array<std::int32_t, legacy::kMaxPlanes> planeCellCount{};
  legacy::HueSectorTables HueSectors{};
  // The design channels' spectra of the colour map built last.
  SpectrumCache spectrumCache;
  std::array<std::array<std::uint8_t, 12>, legacy::kHueSteps> HueRingInks{};
  legacy::AltBlackTable AltBlackTable{};

 private:
  // Separates one RGB colour into a row of a colour map.
  using RgbWriter = std::function<void(int red, int green, int blue, std::span<std::uint8_t> row)>;
  // A colourway colour by its kind: display colour through the tone table, own RGB, Lab,
  // first measured spectrum or its ink values; no colour leaves the row as it was.
  void WriteColourwayColour(const ColorwayColor& record, ToneTable tone, std::span<std::uint8_t> row,
                            const RgbWriter& write);
  // The device RGB the ink values of a colour print.
  std::array<int, 3> DisplayColourOfInks(const ColorwayColor& record);

  // How every ink map starts: the design checked for mixing, the map made zeroed, and the
  // entries written that need no mixing (a palette without colourway or recoloured by its
  // colour groups, a colourway without design channels). `done`: the map is finished, or refused (empty). Otherwise the
  // channels remain to be mixed: those of `colorway`, or with `spotChannelsWithoutColorway`
  // and no colourway, the design's channels into a calibration with spot inks.
  struct InkMapStart {
    ColourMap map;
    PxfColorway* colorway = nullptr;
    bool done = false;
  };
  InkMapStart StartInkMap(PxfImageInfo& info, int colorway, ToneTable tone, bool spotChannelsWithoutColorway);
  ColourMap MixChannelSpectra(PxfImageInfo& info, int colorway, ToneTable tone, bool logged);
  // The spot ink (channel m .. c - 1) whose ink record has this name in any letter case.
  std::optional<std::size_t> SpotInkNamed(std::string_view inkName) const;
  int LoadModelImage();
  int LoadSpectralModel();
  void ReadSettingsFiles();
  void ReadWhiteChannels();
  void BuildCellLists();

  legacy::MappedFile image_;
  legacy::KltLayout layout_{};
  legacy::MappedFile labTableFile_;
};

// Legacy spot calibrations (mode -1).
class KLT_CLASS_V100_SPOT : public KLT_CLASS {
 public:
  ~KLT_CLASS_V100_SPOT() override;
  // Reads the settings head only: 1, or 0 when `cfg` cannot be read (no text).
  int Load() override;
  // Pixels carry device ink values: colours give no ink, black only a marker.
  void RgbToInks(int red, int green, int blue, std::span<std::uint8_t> inks) override;
  void RgbToInksB(int red, int green, int blue, std::span<std::uint8_t> inks) override;
  int LabToInks(float L, float a, float b, std::span<std::uint8_t> inks) override;
  // Design channel j + 1 prints with ink j at the channel's opacity.
  ColourMap CreateImageColormap(PxfImageInfo& info, int colorway, ToneTable tone, int layered, int renderWord,
                                cmsHTRANSFORM transform) override;
  // Every ink in use prints on its own channel, from the folder's density records.
  ColorSepData* GetColorSepData(std::int32_t flags) override;
  int GetInkChannelMap(std::span<std::uint8_t> map) override;
};
