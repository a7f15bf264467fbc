// Image colour maps of legacy calibrations: the map each entry of an indexed or
// multi-channel design prints with. The colourway's spot colours are resolved first; the
// RGB rendering then separates each entry's colour (the palette's, a recoloured group's,
// or a mix of the design channels' colours) through the hue model; versions below 410
// take the Lab colours of a colourway through the calibration's gamut. Layered designs
// get a row per set of channels; the added-ink rendering sums the channels' ink vectors
// (or mixes measured colours spectrally); versions 301 to 400 mix the channels'
// spectra; above version 400 they are mixed layer by layer, spot-named channels feeding
// their inks directly.

#include <algorithm>
#include <cmath>
#include <functional>

#include "calibration/colormaps/channel_colormaps.h"
#include "calibration/colormaps/colormap_input.h"
#include "calibration/folder/calibration_files.h"
#include "calibration/mixing/mixed_channel_spectra.h"
#include "calibration/object/gamut_link.h"
#include "calibration/object/klt_variants.h"
#include "foundation/log/debug_log.h"

namespace {

using namespace colormaps;

// From this version on the RGB rendering mixes design channels as RGB; older ones
// separate the Lab colours of the colourway through the calibration's gamut.
constexpr std::int32_t kFirstRgbChannelVersion = 410;
constexpr int kInkRendering = 0;
constexpr int kRgbRendering = 1;
constexpr int kAddedInkRendering = 2;
// Up to this version the ink rendering adds the channels' ink vectors.
constexpr std::int32_t kLastAddedInkVersion = 300;
// Above this much ink in all a summed combination is separated again through its colour.
constexpr int kMostAddedInk = 600;
// The spectral renderings of these versions mix channels as whole colours.
constexpr std::int32_t kLastWholeMixVersion = 330;
constexpr std::int32_t kLastLoggedMixVersion = 400;
constexpr std::size_t kProgressEvery = 1000;
// From this version on a channel whose colour gives no process ink still mixes when it
// has a positive weight (it covers what lies under it).
constexpr std::int32_t kFirstWeightedEmptyVersion = 561;

using Rgb = std::array<int, 3>;

// A design channel's colour at each of its levels, lightened towards white as its tint
// falls: T[l] = trunc(X t + (1 - t) 255), t = tint[l] / 255.
struct ChannelLevels {
  std::array<std::array<std::uint8_t, 256>, 3> table{};
};

ChannelLevels LevelsOf(const PxfChannel& channel, const Rgb& colour) {
  ChannelLevels levels;
  for (int l = 0; l < channel.levelCount && l < 256; ++l) {
    const double t = channel.tint[l] / 255.0;
    for (int x = 0; x < 3; ++x) levels.table[x][l] = std::uint8_t(std::trunc(colour[x] * t + (1 - t) * 255));
  }
  return levels;
}

// How two colours without weights multiply: the RGB rendering divides by 255, the gamut
// rendering shifts by 8 bits, as each always has.
enum class Multiply { kDivide, kShift };

// The colour of channel 0 at its top level with every other channel present in the entry
// laid over it: a weight lightens (positive) or darkens (negative) the channel towards
// white by its level; without a weight the colours multiply, a white level changing
// nothing.
// `levelOf` gives each channel's level (0: absent).
Rgb MixChannels(const PxfImageInfo& info, const std::vector<ChannelLevels>& levels,
                const std::function<int(std::size_t channel)>& levelOf, Multiply multiply) {
  const PxfChannel& ground = info.channels[0];
  Rgb mix;
  for (int x = 0; x < 3; ++x) mix[x] = levels[0].table[x][std::max(ground.levelCount - 1, 0)];
  for (std::size_t ch = 1; ch < info.channels.size(); ++ch) {
    const PxfChannel& channel = info.channels[ch];
    const int l = levelOf(ch);
    if (l == 0) continue;
    const auto& T = levels[ch].table;
    const int w = channel.weight;
    if (w == 0) {
      if (T[0][l] == 255 && T[1][l] == 255 && T[2][l] == 255) continue;
      for (int x = 0; x < 3; ++x)
        mix[x] = multiply == Multiply::kDivide ? mix[x] * T[x][l] / 255 : (mix[x] * T[x][l]) >> 8;
      continue;
    }
    const double share = double(w) * l / ((channel.levelCount - 1) * 100.0);
    for (int x = 0; x < 3; ++x) {
      if (w > 0) {
        const double f = 1 - share;
        mix[x] = int(std::trunc((mix[x] * f + (1 - f) * 255) * T[x][l] / 255));
      } else {
        const double f = 1 + share;
        mix[x] = int(std::trunc((T[x][l] * f + (1 - f) * 255) * mix[x] / 255));
      }
    }
  }
  return mix;
}

std::function<int(std::size_t)> EntryLevels(const PxfImageInfo& info, std::size_t entry) {
  return [&info, entry](std::size_t ch) { return LevelOf(info.channels[ch], entry); };
}

std::uint8_t Component(int value) { return std::uint8_t(value & 0xFF); }

void SetDisplayColour(ColorwayColor& record, const Rgb& rgb) {
  record.red = Component(rgb[0]);
  record.green = Component(rgb[1]);
  record.blue = Component(rgb[2]);
}

std::vector<ChannelLevels> ChannelLevelsOf(const PxfImageInfo& info, const std::vector<ColorwayColor>& records) {
  std::vector<ChannelLevels> levels;
  for (std::size_t ch = 0; ch < info.channels.size(); ++ch)
    levels.push_back(LevelsOf(info.channels[ch], Rgb{records[ch].red, records[ch].green, records[ch].blue}));
  return levels;
}

// The map's rows and how an RGB colour is written into one.
struct MapRows {
  std::vector<std::uint8_t>& rows;
  std::size_t width;
  ToneTable tone;
  std::function<void(int, int, int, std::span<std::uint8_t>)> write;

  std::span<std::uint8_t> Row(std::size_t e) { return std::span<std::uint8_t>(rows).subspan(e * width, width); }
  void WriteToned(std::size_t e, const Rgb& rgb) {
    write(tone[std::size_t(rgb[0])], tone[std::size_t(rgb[1])], tone[std::size_t(rgb[2])], Row(e));
  }
};

Rgb PaletteColour(const PxfImageInfo& info, std::size_t e) {
  const PxfPaletteEntry& p = info.palette[e];
  return Rgb{p.red, p.green, p.blue};
}

void WritePalette(const PxfImageInfo& info, MapRows& map) {
  for (std::size_t e = 0; e < EntryCount(info) && e < info.palette.size(); ++e) map.WriteToned(e, PaletteColour(info, e));
}

// Every palette entry, then the members of each colour group moved by their record's
// offset from the group's reference colour.
void WriteRecolouredGroups(const PxfImageInfo& info, const std::vector<ColorwayColor>& records, MapRows& map) {
  WritePalette(info, map);
  for (std::size_t g = 0; g < info.groups.size(); ++g) {
    const PxfColorGroup& group = info.groups[g];
    const ColorwayColor& record = records[g];
    const Rgb offset{record.red - group.red, record.green - group.green, record.blue - group.blue};
    for (std::int32_t p : group.members) {
      Rgb moved = PaletteColour(info, std::size_t(p));
      for (int x = 0; x < 3; ++x) moved[x] = std::clamp(moved[x] + offset[x], 0, 255);
      map.WriteToned(std::size_t(p), moved);
    }
  }
}

}  // namespace

ColourMap KLT_CLASS_V100::CreateImageColormap(PxfImageInfo& info, int colorway, ToneTable tone, int layered,
                                              int renderWord, cmsHTRANSFORM) {
  if (platform::Status status = CheckCalibrationChannels(*this); !status) return RefuseColourMap(status.error());
  if (platform::Status status = CheckImageDescription(info, colorway); !status) return RefuseColourMap(status.error());
  if (PxfColorway* chosen = SelectedColorway(info, colorway))
    for (std::size_t i = 0; i < ColourRecordCount(info); ++i) ResolveColorwaySpot(*this, chosen->colors[i]);

  if (layered != 0) return CreateLayerColormap(info, colorway, tone);
  const int renderingKind = (renderWord >> 8) & 0xF;
  if (renderingKind == kRgbRendering) {
    if (version >= kFirstRgbChannelVersion || info.channels.empty())
      return CreateColormap_RGB(info, colorway, tone, (renderWord >> 4) & 0xF);
    return CreateColormap_RGBGamut(info, colorway, tone);
  }
  if (renderingKind == kAddedInkRendering || (renderingKind == kInkRendering && version <= kLastAddedInkVersion))
    return CreateColormap_Rev1(info, colorway, tone);
  if (renderingKind == kInkRendering && version <= kLastWholeMixVersion)
    return CreateColormap_Rev2(info, colorway, tone);
  if (renderingKind == kInkRendering && version <= kLastLoggedMixVersion)
    return CreateColormap_Rev3(info, colorway, tone);
  if (renderingKind == kInkRendering) return CreateColormap_Rev4(info, colorway, tone);
  return RefuseColourMap("Rendering kind " + std::to_string(renderingKind) + " has no colour map.");
}

void KLT_CLASS_V100::WriteColourwayColour(const ColorwayColor& record, ToneTable tone, std::span<std::uint8_t> row,
                                          const RgbWriter& write) {
  switch (record.kind) {
    case kColorKindRgb:
      write(tone[record.red], tone[record.green], tone[record.blue], row);
      break;
    case kColorKindOwnRgb:
      write(record.ownRgb[0], record.ownRgb[1], record.ownRgb[2], row);
      break;
    case kColorKindLab:
      LabToInks(record.lab[0], record.lab[1], record.lab[2], row);
      break;
    case kColorKindSpectrum:
      if (!record.spectra.empty()) SpectrumToInks(record.spectra.front(), row);
      break;
    case kColorKindInks:
      std::copy_n(record.inks.begin(), std::min(row.size(), record.inks.size()), row.begin());
      break;
    default:  // no colour: the row keeps what it holds
      break;
  }
}

Rgb KLT_CLASS_V100::DisplayColourOfInks(const ColorwayColor& record) {
  Spectrum spectrum{};
  InksToSpectrum(record.inks, spectrum);
  float L, a, b, X, Y, Z;
  SpectrumToLab(spectrum, L, a, b);
  LabToXYZ(L, a, b, X, Y, Z);
  Rgb rgb;
  XYZToRGB(X, Y, Z, rgb[0], rgb[1], rgb[2]);
  return rgb;
}

ColourMap KLT_CLASS_V100::CreateColormap_RGB(PxfImageInfo& info, int colorway, ToneTable tone, int mode) {
  const std::size_t c = std::size_t(channelCount);
  const std::size_t entries = EntryCount(info);
  platform::Result<std::vector<std::uint8_t>> made = NewColourMap(entries, c);
  if (!made) return RefuseColourMap(made.error());
  // Mode 0 separates through the first image stream, 1 through the second; any other
  // mode leaves the rows the writer would fill empty.
  MapRows map{*made, c, tone, [&](int r, int g, int b, std::span<std::uint8_t> out) {
                if (mode == 0) RgbToInks(r, g, b, out);
                if (mode == 1) RgbToInksB(r, g, b, out);
              }};

  PxfColorway* chosen = SelectedColorway(info, colorway);
  if (chosen == nullptr) {
    WritePalette(info, map);
    return std::move(*made);
  }
  // Colours given as ink values, Lab or RGB values get the display colour they print.
  std::vector<ColorwayColor>& records = chosen->colors;
  for (std::size_t i = 0; i < ColourRecordCount(info); ++i) {
    ColorwayColor& record = records[i];
    if (record.kind == kColorKindInks) {
      SetDisplayColour(record, DisplayColourOfInks(record));
    } else if (record.kind == kColorKindLab) {
      Rgb rgb;
      LabToDevice(record.lab[0], record.lab[1], record.lab[2], rgb[0], rgb[1], rgb[2]);
      SetDisplayColour(record, rgb);
    } else if (record.kind == kColorKindOwnRgb) {
      SetDisplayColour(record, Rgb{record.ownRgb[0], record.ownRgb[1], record.ownRgb[2]});
    }
  }

  if (!info.groups.empty()) {
    WriteRecolouredGroups(info, records, map);
  } else if (!info.channels.empty()) {
    const std::vector<ChannelLevels> levels = ChannelLevelsOf(info, records);
    for (std::size_t e = 0; e < entries; ++e) {
      std::size_t present = 0, only = 0;
      for (std::size_t ch = 1; ch < info.channels.size(); ++ch)
        if (LevelOf(info.channels[ch], e) != 0) {
          ++present;
          only = ch;
        }
      // A channel alone given as inks or Lab prints those inks scaled by its level.
      const ColorwayColor& alone = records[only];
      if (present == 1 && (alone.kind == kColorKindInks || alone.kind == kColorKindLab)) {
        const PxfChannel& channel = info.channels[only];
        const int l = LevelOf(channel, e), top = std::max(channel.levelCount - 1, 1);
        std::array<std::uint8_t, kChannelSlots> inks{};
        if (alone.kind == kColorKindInks)
          std::copy(alone.inks.begin(), alone.inks.end(), inks.begin());
        else
          LabToInks(alone.lab[0], alone.lab[1], alone.lab[2], std::span(inks).first(c));
        for (std::size_t j = 0; j < c; ++j) map.Row(e)[j] = std::uint8_t(inks[j] * l / top);
        continue;
      }
      const Rgb mix = MixChannels(info, levels, EntryLevels(info, e), Multiply::kDivide);
      map.write(mix[0], mix[1], mix[2], map.Row(e));
    }
  } else {
    // No design channels: each entry prints its own colourway colour.
    for (std::size_t e = 0; e < entries; ++e) WriteColourwayColour(records[e], tone, map.Row(e), map.write);
  }
  return std::move(*made);
}

ColourMap KLT_CLASS_V100::CreateColormap_RGBGamut(PxfImageInfo& info, int colorway, ToneTable tone) {
  const std::size_t c = std::size_t(channelCount);
  const std::size_t entries = EntryCount(info);
  platform::Result<std::vector<std::uint8_t>> made = NewColourMap(entries, c);
  if (!made) return RefuseColourMap(made.error());
  MapRows map{*made, c, tone, [&](int r, int g, int b, std::span<std::uint8_t> out) { RgbToInks(r, g, b, out); }};

  PxfColorway* chosen = SelectedColorway(info, colorway);
  if (chosen == nullptr) {
    WritePalette(info, map);
    return std::move(*made);
  }
  // Lab colours take the device colour of the calibration's gamut; every record handled
  // here is a display colour afterwards, in the caller's colourway too. The gamut is this
  // call's own: only its handle is closed.
  GamutLink& gamuts = *GetGamutLink();
  const int gamut = gamuts.OpenProfileGamut(calibration_files::FolderFile(folder, "gamut"));
  std::vector<ColorwayColor>& records = chosen->colors;
  for (std::size_t i = 0; i < ColourRecordCount(info); ++i) {
    ColorwayColor& record = records[i];
    if (record.kind == kColorKindInks) {
      SetDisplayColour(record, DisplayColourOfInks(record));
    } else if (record.kind == kColorKindLab && gamut != 0) {
      Rgb rgb;
      gamuts.GamutLabToDevice(gamut, record.lab[0], record.lab[1], record.lab[2], rgb[0], rgb[1], rgb[2]);
      SetDisplayColour(record, rgb);
    } else if (record.kind == kColorKindOwnRgb) {
      SetDisplayColour(record, Rgb{record.ownRgb[0], record.ownRgb[1], record.ownRgb[2]});
    } else if (record.kind != kColorKindLab) {
      continue;
    }
    record.kind = kColorKindRgb;
  }
  if (gamut != 0) gamuts.CloseGamut(gamut);

  if (!info.groups.empty()) {
    WriteRecolouredGroups(info, records, map);
  } else if (!info.channels.empty()) {
    const std::vector<ChannelLevels> levels = ChannelLevelsOf(info, records);
    for (std::size_t e = 0; e < entries; ++e) {
      const Rgb mix = MixChannels(info, levels, EntryLevels(info, e), Multiply::kShift);
      map.write(mix[0], mix[1], mix[2], map.Row(e));
    }
  } else {
    for (std::size_t e = 0; e < entries; ++e) WriteColourwayColour(records[e], tone, map.Row(e), map.write);
  }
  return std::move(*made);
}

ColourMap KLT_CLASS_V100::CreateLayerColormap(PxfImageInfo& info, int colorway, ToneTable tone) {
  if (platform::Status status = CheckMixedChannels(info, colorway); !status) return RefuseColourMap(status.error());
  const std::size_t c = std::size_t(channelCount);
  const std::size_t n = info.channels.size();
  // Room for twice the rows written: the rows above them stay empty.
  platform::Result<std::vector<std::uint8_t>> made = NewColourMap(std::size_t{1} << (n + 1), c);
  if (!made) return RefuseColourMap(made.error());
  std::vector<std::uint8_t>& rows = *made;

  // Each channel's ink vector from its colour; a measured colour gives none. The working
  // vector is cleared once, so a channel without colour takes the vector before it.
  const std::vector<ColorwayColor> colours = ChannelColours(info, colorway);
  std::vector<std::array<std::uint8_t, kChannelSlots>> vectors(n);
  std::array<std::uint8_t, kChannelSlots> working{};
  const RgbWriter separate = [&](int r, int g, int b, std::span<std::uint8_t> out) { RgbToInks(r, g, b, out); };
  for (std::size_t ch = 0; ch < n; ++ch) {
    if (colours[ch].kind == kColorKindSpectrum) continue;
    WriteColourwayColour(colours[ch], tone, std::span(working).first(c), separate);
    vectors[ch] = working;
  }

  std::vector<ChannelLevels> levels;
  for (std::size_t ch = 0; ch < n; ++ch)
    levels.push_back(LevelsOf(info.channels[ch], Rgb{colours[ch].red, colours[ch].green, colours[ch].blue}));
  // Row i holds the channels ch (1 to n - 1) whose bit n - 1 - ch is set: channel 1 is the
  // highest bit, and bit n - 1 belongs to no channel.
  for (std::size_t i = 1; i < (std::size_t{1} << n); ++i) {
    auto inRow = [&](std::size_t ch) { return ch >= 1 && ((i >> (n - 1 - ch)) & 1) != 0; };
    std::size_t present = 0, only = 0;
    for (std::size_t ch = 1; ch < n; ++ch)
      if (inRow(ch)) {
        ++present;
        only = ch;
      }
    const std::span<std::uint8_t> row = std::span(rows).subspan(i * c, c);
    if (present == 1) {
      std::copy_n(vectors[only].begin(), c, row.begin());
    } else if (present >= 2) {
      const Rgb mix = MixChannels(
          info, levels, [&](std::size_t ch) { return inRow(ch) ? std::max(info.channels[ch].levelCount - 1, 0) : 0; },
          Multiply::kShift);
      std::array<std::uint8_t, kChannelSlots> inks{};
      RgbToInksColors(mix[0], mix[1], mix[2], inks);
      std::copy_n(inks.begin(), c, row.begin());
    }
  }
  return std::move(rows);
}

KLT_CLASS_V100::InkMapStart KLT_CLASS_V100::StartInkMap(PxfImageInfo& info, int colorway, ToneTable tone,
                                                        bool spotChannelsWithoutColorway) {
  InkMapStart start;
  const std::size_t c = std::size_t(channelCount);
  const std::size_t entries = EntryCount(info);
  start.colorway = SelectedColorway(info, colorway);
  start.done = true;
  // A colourway of colour groups holds a colour a group, not one an entry or a channel: it
  // recolours the palette, as the RGB rendering does.
  const bool recolouredGroups = start.colorway != nullptr && !info.groups.empty();
  if (start.colorway != nullptr && !recolouredGroups && !info.channels.empty())
    if (platform::Status status = CheckMixedChannels(info, colorway); !status) {
      start.map = RefuseColourMap(status.error());
      return start;
    }
  platform::Result<std::vector<std::uint8_t>> made = NewColourMap(entries, c);
  if (!made) {
    start.map = RefuseColourMap(made.error());
    return start;
  }
  start.map = std::move(*made);
  MapRows map{*start.map, c, tone, [&](int r, int g, int b, std::span<std::uint8_t> out) { RgbToInks(r, g, b, out); }};
  if (start.colorway == nullptr) {
    if (spotChannelsWithoutColorway && spotChannelCount > 0 && !info.channels.empty()) {
      start.done = false;
      return start;
    }
    WritePalette(info, map);
  } else if (recolouredGroups) {
    WriteRecolouredGroups(info, start.colorway->colors, map);
  } else if (info.channels.empty()) {
    for (std::size_t e = 0; e < entries; ++e)
      WriteColourwayColour(start.colorway->colors[e], tone, map.Row(e), map.write);
  } else {
    start.done = false;
  }
  return start;
}

ColourMap KLT_CLASS_V100::CreateColormap_Rev1(PxfImageInfo& info, int colorway, ToneTable tone) {
  const std::size_t c = std::size_t(channelCount);
  const std::size_t entries = EntryCount(info);
  InkMapStart start = StartInkMap(info, colorway, tone, false);
  if (start.done) return std::move(start.map);
  PxfColorway* chosen = start.colorway;
  MapRows map{*start.map, c, tone, [&](int r, int g, int b, std::span<std::uint8_t> out) { RgbToInks(r, g, b, out); }};

  const std::size_t n = info.channels.size();
  const std::vector<ColorwayColor>& records = chosen->colors;
  const bool measured = std::all_of(records.begin(), records.begin() + std::ptrdiff_t(n), [](const ColorwayColor& r) {
    return r.kind == kColorKindSpectrum && !r.spectra.empty();
  });
  if (measured) {
    // Every channel measured: the channels' spectra mixed at their amounts, separated. An
    // entry without any channel from 1 on has no colour and no ink.
    spectral_mixing::Prepare(spectrumCache, int(n));
    for (std::size_t ch = 0; ch < n; ++ch)
      spectral_mixing::SetChannel(spectrumCache, int(ch), info.channels[ch].weight, records[ch].spectra.back());
    std::vector<std::uint8_t> amounts(n);
    for (std::size_t e = 0; e < entries; ++e) {
      for (std::size_t ch = 0; ch < n; ++ch) amounts[ch] = info.channels[ch].tint[LevelOf(info.channels[ch], e)];
      float L, a, b;
      if (spectral_mixing::MixedLab(spectrumCache, amounts, L, a, b)) LabToInks(L, a, b, map.Row(e));
    }
    return std::move(start.map);
  }

  // Each channel's ink vector at each of its levels, scaled by its tint.
  std::vector<std::array<std::array<std::uint8_t, kChannelSlots>, 256>> amounts(n);
  std::array<std::uint8_t, kChannelSlots> working{};
  for (std::size_t ch = 0; ch < n; ++ch) {
    WriteColourwayColour(records[ch], tone, std::span(working).first(c), map.write);
    const PxfChannel& channel = info.channels[ch];
    for (int lev = 0; lev < channel.levelCount && lev < 256; ++lev)
      for (std::size_t j = 0; j < c; ++j) amounts[ch][lev][j] = std::uint8_t(working[j] * channel.tint[lev] / 255);
  }
  for (std::size_t e = 0; e < entries; ++e) {
    std::array<std::uint8_t, kChannelSlots> inks{};
    int total = 0;
    for (std::size_t j = 0; j < c; ++j) {
      int sum = amounts[0][LevelOf(info.channels[0], e)][j];
      for (std::size_t ch = 1; ch < n; ++ch) {
        const PxfChannel& channel = info.channels[ch];
        const int l = LevelOf(channel, e);
        if (l == 0) continue;
        const int t = amounts[ch][l][j];
        const int w = channel.weight;
        const double share = w == 0 ? 0 : double(w) * l / (std::max(channel.levelCount - 1, 1) * 100.0);
        if (w == 0) {
          sum += t;
        } else if (w < 0) {
          const double f = share + 1;
          sum = int(std::trunc((t * f + (1 - f) * 255) * sum / 255));
        } else {
          const double f = 1 - share;
          sum = int(std::trunc((sum * f + (1 - f) * 255) * t / 255));
        }
      }
      inks[j] = std::uint8_t(std::clamp(sum, 0, 255));
      total += inks[j];
    }
    const std::span<std::uint8_t> row = map.Row(e);
    if (total <= kMostAddedInk) {
      std::copy_n(inks.begin(), c, row.begin());
    } else {
      // Too much ink: the combination's colour is separated again.
      float L, a, b;
      InksToLab(std::span(inks).first(c), L, a, b);
      LabToInks(L, a, b, row);
    }
  }
  return std::move(start.map);
}

ColourMap KLT_CLASS_V100::CreateColormap_Rev2(PxfImageInfo& info, int colorway, ToneTable tone) {
  return MixChannelSpectra(info, colorway, tone, false);
}

ColourMap KLT_CLASS_V100::CreateColormap_Rev3(PxfImageInfo& info, int colorway, ToneTable tone) {
  LogPrintf("CreateColormap_Rev3\n");
  return MixChannelSpectra(info, colorway, tone, true);
}

ColourMap KLT_CLASS_V100::MixChannelSpectra(PxfImageInfo& info, int colorway, ToneTable tone, bool logged) {
  const std::size_t c = std::size_t(channelCount);
  const std::size_t entries = EntryCount(info);
  InkMapStart start = StartInkMap(info, colorway, tone, false);
  if (start.done) return std::move(start.map);
  PxfColorway* chosen = start.colorway;
  MapRows map{*start.map, c, tone, [&](int r, int g, int b, std::span<std::uint8_t> out) { RgbToInks(r, g, b, out); }};

  // Each channel's ink vector and the spectrum it prints; a measured channel has only
  // its spectrum. The working vector is cleared once, as the colour writer may leave it.
  const std::size_t n = info.channels.size();
  const std::vector<ColorwayColor>& records = chosen->colors;
  spectral_mixing::Prepare(spectrumCache, int(n));
  std::vector<std::array<std::uint8_t, kChannelSlots>> vectors(n);
  std::array<std::uint8_t, kChannelSlots> working{};
  for (std::size_t ch = 0; ch < n; ++ch) {
    const int weight = info.channels[ch].weight;
    if (logged) LogPrintf("quadro %d opacita=%d\r\n", int(ch), weight);
    if (records[ch].kind == kColorKindSpectrum) {
      if (!records[ch].spectra.empty())
        spectral_mixing::SetChannel(spectrumCache, int(ch), weight, records[ch].spectra.back());
      continue;
    }
    WriteColourwayColour(records[ch], tone, std::span(working).first(c), map.write);
    vectors[ch] = working;
    Spectrum printed{};
    InksToSpectrum(std::span(working).first(c), printed);
    spectral_mixing::SetChannel(spectrumCache, int(ch), weight, printed);
  }

  std::vector<std::uint8_t> amounts(n);
  for (std::size_t e = 0; e < entries; ++e) {
    if (logged && progressCallback != nullptr && e % kProgressEvery == 0)
      progressCallback(colormaps::kComputeColoursText, int(e * 100 / entries));
    std::size_t present = 0, only = 0;
    for (std::size_t ch = 1; ch < n; ++ch) {
      amounts[ch] = info.channels[ch].tint[LevelOf(info.channels[ch], e)];
      if (amounts[ch] != 0) {
        ++present;
        only = ch;
      }
    }
    const std::span<std::uint8_t> row = map.Row(e);
    if (present >= 2) {
      float L, a, b;
      if (spectral_mixing::MixedLab(spectrumCache, amounts, L, a, b)) LabToInks(L, a, b, row);
    } else if (present == 1) {
      for (std::size_t j = 0; j < c; ++j) row[j] = std::uint8_t(vectors[only][j] * amounts[only] / 255);
    }
  }
  return std::move(start.map);
}

std::optional<std::size_t> KLT_CLASS_V100::SpotInkNamed(std::string_view inkName) const {
  if (inkName.empty()) return std::nullopt;
  auto lower = [](char ch) { return (ch >= 'A' && ch <= 'Z') ? char(ch - 'A' + 'a') : ch; };
  const int first = std::max(processChannelCount, 0);
  const int last = std::min<int>(channelCount, int(klt_ink.size()));
  for (int k = first; k < last; ++k) {
    const std::string_view ink(klt_ink[std::size_t(k)].name.data());
    if (ink.size() == inkName.size() &&
        std::equal(ink.begin(), ink.end(), inkName.begin(), [&](char x, char y) { return lower(x) == lower(y); }))
      return std::size_t(k);
  }
  return std::nullopt;
}

ColourMap KLT_CLASS_V100::CreateColormap_Rev4(PxfImageInfo& info, int colorway, ToneTable tone) {
  LogPrintf("CreateColormap_Rev4\r\n");
  const std::size_t c = std::size_t(channelCount);
  const std::size_t m = std::size_t(std::clamp(processChannelCount, 0, channelCount));
  const std::size_t n = info.channels.size();
  const std::size_t entries = EntryCount(info);
  InkMapStart start = StartInkMap(info, colorway, tone, true);
  if (start.done) return std::move(start.map);
  PxfColorway* chosen = start.colorway;
  MapRows map{*start.map, c, tone, [&](int r, int g, int b, std::span<std::uint8_t> out) { RgbToInks(r, g, b, out); }};
  const bool spotCase = chosen == nullptr;

  // Per channel its ink vector and flags, as rows of the table MixInks takes a channel
  // alone from.
  std::vector<std::uint8_t> table(n * kChannelInkRowBytes, 0);
  auto inksOf = [&](std::size_t ch) { return std::span(table).subspan(ch * kChannelInkRowBytes, c); };
  auto flagsOf = [&](std::size_t ch) -> std::uint8_t& { return table[ch * kChannelInkRowBytes + kChannelSlots]; };
  auto amountOf = [&](std::size_t ch, std::size_t e) { return info.channels[ch].tint[LevelOf(info.channels[ch], e)]; };
  // Spot inks come only from the channels feeding them, by their tint.
  auto addSpotInks = [&](std::size_t e) {
    const std::span<std::uint8_t> row = map.Row(e);
    for (std::size_t j = m; j < c; ++j) {
      int sum = 0;
      for (std::size_t ch = 1; ch < n; ++ch)
        if ((flagsOf(ch) & kChannelFeedsSpot) != 0) sum += inksOf(ch)[j] * amountOf(ch, e) / 255;
      row[j] = std::uint8_t(std::min(255, sum));
    }
  };

  if (spotCase) {
    // No colourway: the channels mix as RGB, those named like a spot ink white, printing
    // that ink instead.
    std::vector<ChannelLevels> levels;
    for (std::size_t ch = 0; ch < n; ++ch) {
      const PxfChannel& channel = info.channels[ch];
      Rgb colour{channel.red, channel.green, channel.blue};
      if (std::optional<std::size_t> spot = SpotInkNamed(channel.name)) {
        inksOf(ch)[*spot] = 255;
        flagsOf(ch) |= kChannelFeedsSpot | kChannelEmpty;
        colour = Rgb{255, 255, 255};
      }
      levels.push_back(LevelsOf(channel, colour));
    }
    for (std::size_t e = 0; e < entries; ++e) {
      const Rgb mix = MixChannels(info, levels, EntryLevels(info, e), Multiply::kShift);
      map.write(mix[0], mix[1], mix[2], map.Row(e));
      addSpotInks(e);
    }
    return std::move(start.map);
  }

  spectral_mixing::Prepare(spectrumCache, int(n));
  LogPrintf("CreateColormap_Rev4: colori di ogni leyer\n");
  // The working vector is cleared once, as the colour writer may leave it; the spectrum a
  // channel mixes with is that of its process inks only.
  const std::vector<ColorwayColor>& records = chosen->colors;
  std::array<std::uint8_t, kChannelSlots> working{};
  const std::span<std::uint8_t> v = std::span(working).first(c);
  for (std::size_t ch = 0; ch < n; ++ch) {
    const PxfChannel& channel = info.channels[ch];
    if (records[ch].kind == kColorKindSpectrum) {
      if (!records[ch].spectra.empty())
        spectral_mixing::SetChannel(spectrumCache, int(ch), channel.weight, records[ch].spectra.back());
      continue;
    }
    WriteColourwayColour(records[ch], tone, v, map.write);
    if (std::optional<std::size_t> spot = SpotInkNamed(channel.name)) {
      std::fill(v.begin(), v.end(), std::uint8_t{0});
      v[*spot] = 255;
    }
    std::copy(v.begin(), v.end(), inksOf(ch).begin());
    const auto spotInks = v.subspan(m);
    if (std::any_of(spotInks.begin(), spotInks.end(), [](std::uint8_t x) { return x != 0; })) {
      flagsOf(ch) |= kChannelFeedsSpot;
      std::fill(spotInks.begin(), spotInks.end(), std::uint8_t{0});
    }
    const bool noInk = std::all_of(v.begin(), v.end(), [](std::uint8_t x) { return x == 0; });
    if (noInk && !(version >= kFirstWeightedEmptyVersion && channel.weight > 0)) flagsOf(ch) |= kChannelEmpty;
    Spectrum printed{};
    InksToSpectrum(v, printed);
    spectral_mixing::SetChannel(spectrumCache, int(ch), channel.weight, printed);
  }

  spectral_mixing::MaskMemoScope memo(spectrumCache);
  LogPrintf("CreateColormap_Rev4: calcolo di tutti i colori\n");
  std::array<std::uint8_t, kMaxMixedChannels> amounts{};
  std::array<InkLayer, kMaxMixedChannels> layers{};
  for (std::size_t e = 0; e < entries; ++e) {
    if (progressCallback != nullptr && e % kProgressEvery == 0)
      progressCallback(colormaps::kComputeColoursText, int(e * 100 / entries));
    std::size_t present = 0, only = 0;
    for (std::size_t ch = 1; ch < n; ++ch) {
      amounts[ch] = (flagsOf(ch) & kChannelEmpty) != 0 ? 0 : amountOf(ch, e);
      if (amounts[ch] != 0) {
        ++present;
        only = ch;
      }
    }
    const std::span<std::uint8_t> row = map.Row(e);
    if (present >= 2) {
      const int count = spectral_mixing::SplitInkLayers(int(n), std::span(amounts).first(n), layers);
      spectral_mixing::MixInks(spectrumCache, *this, count, layers, row, table);
    } else if (present == 1) {
      for (std::size_t j = 0; j < m; ++j) row[j] = std::uint8_t(inksOf(only)[j] * amounts[only] / 255);
    }
    addSpotInks(e);
  }
  return std::move(start.map);
}
