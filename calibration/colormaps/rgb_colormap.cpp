/*
 * Builds an image's colour map as RGB and separates it into inks. RgbMapBuilder first fixes one
 * RGB colour per entry and writes it into the image's palette, or into a white working palette
 * when the image has none. Each colour then goes through the optional proof transform and the tone
 * table to the separator, which fills the entry's ink row. Last, spot inks are overwritten from
 * design channels named like them, and inks from colourway colours given as ink values.
 * computeEntryColours fills the level tables, feedsSpot_, channelInks_ and directInks_, and the
 * later row passes read them, so build keeps that order.
 */
#include "calibration/colormaps/rgb_colormap.h"

#include <algorithm>
#include <array>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "calibration/colormaps/channel_blend.h"
#include "calibration/colormaps/colormap_input.h"
#include "foundation/log/debug_log.h"

namespace colormaps {
namespace {

// Per channel level: the channel's colour at that level, R, G, B.
using LevelTable = std::array<LevelColour, kMaxChannelLevels>;
using InkRow = std::array<std::uint8_t, kMaxCalibrationChannels>;

// A component value meaning no colour at all: the ground of level tables and the colour of a
// spot-feeding channel.
constexpr std::uint8_t kWhite = 255;

// Truncates toward zero before clamping, so -0.7 gives 0 and 255.9 gives 255.
int clampComponent(double value) { return std::clamp(static_cast<int>(value), 0, 255); }
int clampComponent(int value) { return std::clamp(value, 0, 255); }

// Holds one map's working state; it is made and used for a single build call.
class RgbMapBuilder {
 public:
  // colorway may be null; the per-channel vectors are sized by the image's design-channel count,
  // so an image with no channels has empty tables.
  RgbMapBuilder(KLT_CLASS_V600& calibration, PxfImageInfo& info, PxfColorway* colorway, RgbVariant variant)
      : calibration_(calibration),
        info_(info),
        colorway_(colorway),
        variant_(variant),
        channelCount_(static_cast<std::size_t>(calibration.channelCount)),
        processCount_(static_cast<std::size_t>(calibration.processChannelCount)),
        entries_(EntryCount(info)),
        imageChannels_(info.channels.size()),
        tables_(imageChannels_),
        channelInks_(imageChannels_, InkRow{}),
        feedsSpot_(imageChannels_, false) {}

  // Entry colours come first, because the separation reads them from the palette and the spot and
  // direct-ink passes then overwrite parts of the separated rows.
  ColourMap build(ToneTable tone, int mode, cmsHTRANSFORM transform, const RgbSeparator& separate) {
    platform::Result<std::vector<std::uint8_t>> map = NewColourMap(entries_, channelCount_);
    if (!map) return RefuseColourMap(map.error());
    std::vector<PxfPaletteEntry> ownPalette;
    // The working palette gives every entry white; its results are dropped after the call, so
    // info_.palette stays empty.
    if (info_.palette.empty()) ownPalette.assign(entries_, PxfPaletteEntry{255, kWhite, kWhite, kWhite});
    std::vector<PxfPaletteEntry>& palette = info_.palette.empty() ? ownPalette : info_.palette;

    computeEntryColours(palette);
    if (variant_ == RgbVariant::kV640) LogPrintf("KLT CreateColomapRGB (ncol=%d)\r\n", info_.entryCount);
    separateEntries(*map, palette, tone, mode, transform, separate);
    // Runs only with spot inks in the calibration and design channels in the image; it replaces
    // the separator's spot values in every row.
    if (spotInkCount() > 0 && imageChannels_ > 0) setSpotInksFromChannels(*map);
    // Last, so ink-valued colourway colours win over both the separation and the channel-fed spot
    // inks.
    if (directInks_) setDirectInks(*map);
    return std::move(*map);
  }

 private:
  // Spot inks are calibration channels processCount_ to channelCount_-1: 6 channels with 4 process
  // inks give 2.
  std::size_t spotInkCount() const { return channelCount_ - processCount_; }
  std::span<std::uint8_t> row(std::vector<std::uint8_t>& map, std::size_t entry) const {
    return std::span(map).subspan(entry * channelCount_, channelCount_);
  }
  const PxfChannel& channel(std::size_t c) const { return info_.channels[c]; }
  // Dereferences colorway_, so only the colourway paths call it; setDirectInks reaches it only
  // when directInks_ is set, which needs a colourway.
  ColorwayColor& record(std::size_t i) { return colorway_->colors[i]; }

  // ---- Entry colours -------------------------------------------------------------------

  void computeEntryColours(std::vector<PxfPaletteEntry>& palette) {
    // The no-colourway mix always uses blend mode 0 and the shifting multiply, whatever the
    // image's blend mode.
    if (colorway_ == nullptr) {
      // Without a colourway the palette stands as delivered, unless design channels must be
      // mixed to keep their spot inks apart from the RGB.
      if (spotInkCount() == 0 || imageChannels_ == 0) return;
      matchSpotInks();
      for (std::size_t c = 0; c < imageChannels_; ++c)
        fillFloatTable(c, {channel(c).red, channel(c).green, channel(c).blue});
      for (std::size_t e = 0; e < entries_; ++e) store(palette[e], mix(e, 0, PlainMultiply::kShift));
      return;
    }
    // Records become device RGB first, because the group shifts and the level tables below read
    // their red, green and blue.
    resolveRecordColours();
    // Colour groups take precedence: the design channels are then neither mixed nor matched to
    // spot inks.
    if (!info_.groups.empty()) {
      recolourGroups(palette);
    } else if (imageChannels_ > 0) {
      matchSpotInks();
      for (std::size_t c = 0; c < imageChannels_; ++c) {
        const ColorwayColor& colour = record(c);
        const Rgb rgb{colour.red, colour.green, colour.blue};
        // Only the version-600 form builds float tables from colourway colours; the version-640
        // form rounds by integers.
        if (variant_ == RgbVariant::kV600)
          fillFloatTable(c, rgb);
        else
          fillIntegerTable(c, rgb);
      }
      for (std::size_t e = 0; e < entries_; ++e) store(palette[e], colourwayEntryColour(e));
    } else {
      // With neither groups nor channels the image is indexed and record e gives entry e its
      // colour directly.
      for (std::size_t e = 0; e < entries_; ++e) {
        const ColorwayColor& colour = record(e);
        store(palette[e], {colour.red, colour.green, colour.blue});
      }
    }
  }

  // Narrows each component to a byte without clamping; callers hand in values already clamped to
  // 0..255 where they clamp.
  static void store(PxfPaletteEntry& entry, const Rgb& rgb) {
    entry.red = static_cast<std::uint8_t>(rgb[0]);
    entry.green = static_cast<std::uint8_t>(rgb[1]);
    entry.blue = static_cast<std::uint8_t>(rgb[2]);
  }

  // Every colour record of the colourway gets the device RGB of its kind, written back
  // into the record.
  void resolveRecordColours() {
    const std::size_t records = ColourRecordCount(info_);
    for (std::size_t i = 0; i < records; ++i) {
      ColorwayColor& colour = record(i);
      // A kind not handled below keeps the record's own red, green and blue.
      int red = colour.red, green = colour.green, blue = colour.blue;
      switch (colour.kind) {
        case kColorKindInks: {
          InkRow inks{};
          // Only the first process inks come from the record, at most kColourInkValues of them;
          // spot inks stay 0 in the row passed on.
          std::copy_n(colour.inks.begin(), std::min(processCount_, kColourInkValues), inks.begin());
          calibration_.InksToDevice(std::span(inks).first(channelCount_), red, green, blue);
          // Remembered so that build later prints these inks directly.
          directInks_ = true;
          break;
        }
        case kColorKindLab:
          if (variant_ == RgbVariant::kV600)
            LogPrintf("CreateColormap_RGB L=%.2f a=%.2f b=%.2f\r\n", colour.lab[0], colour.lab[1], colour.lab[2]);
          calibration_.LabToDevice(colour.lab[0], colour.lab[1], colour.lab[2], red, green, blue);
          if (variant_ == RgbVariant::kV600) LogPrintf("CreateColormap_RGB R=%d G=%d B=%d\r\n", red, green, blue);
          break;
        case kColorKindOwnRgb:
          red = colour.ownRgb[0];
          green = colour.ownRgb[1];
          blue = colour.ownRgb[2];
          break;
        default:
          break;
      }
      // Every record is clamped and written back, whatever its kind.
      colour.red = static_cast<std::uint8_t>(clampComponent(red));
      colour.green = static_cast<std::uint8_t>(clampComponent(green));
      colour.blue = static_cast<std::uint8_t>(clampComponent(blue));
    }
  }

  // Group members move by the difference between the group's colourway colour and its
  // reference colour.
  void recolourGroups(std::vector<PxfPaletteEntry>& palette) {
    for (std::size_t g = 0; g < info_.groups.size(); ++g) {
      const PxfColorGroup& group = info_.groups[g];
      const ColorwayColor& colour = record(g);
      // The shift may be negative: reference (100,100,100) and colourway (120,90,100) give
      // (+20,-10,0), so member (250,5,50) becomes (255,0,50) after clamping.
      const Rgb shift{colour.red - group.red, colour.green - group.green, colour.blue - group.blue};
      for (std::int32_t member : group.members) {
        // Each member is an index into the palette.
        PxfPaletteEntry& entry = palette[static_cast<std::size_t>(member)];
        store(entry, {clampComponent(entry.red + shift[0]), clampComponent(entry.green + shift[1]),
                      clampComponent(entry.blue + shift[2])});
      }
    }
  }

  // A design channel named like a spot ink (apart from letter case) prints that ink alone
  // at its tint and stays out of the RGB mix: its colour counts as white.
  void matchSpotInks() {
    for (std::size_t c = 0; c < imageChannels_; ++c) {
      const std::optional<std::size_t> ink = SpotInkNamed(calibration_, channel(c).name);
      if (!ink) continue;
      // The channel feeds its ink fully; setSpotInksFromChannels scales this by the channel's tint
      // per entry.
      channelInks_[c][*ink] = 255;
      feedsSpot_[c] = true;
    }
  }

  // White at tint 0, the full colour at tint 255.
  void fillFloatTable(std::size_t c, const Rgb& colour) {
    // A spot-feeding channel's table is white at every level, so it leaves the RGB mix unchanged.
    const Rgb rgb = feedsSpot_[c] ? Rgb{kWhite, kWhite, kWhite} : colour;
    for (int l = 0; l < kMaxChannelLevels; ++l)
      tables_[c][static_cast<std::size_t>(l)] = FloatLevelColour(rgb, channel(c).tint[static_cast<std::size_t>(l)]);
  }

  void fillIntegerTable(std::size_t c, const Rgb& colour) {
    const Rgb rgb = feedsSpot_[c] ? Rgb{kWhite, kWhite, kWhite} : colour;
    for (int l = 0; l < kMaxChannelLevels; ++l) {
      const int tint = channel(c).tint[static_cast<std::size_t>(l)];
      for (std::size_t i = 0; i < 3; ++i)
        tables_[c][static_cast<std::size_t>(l)][i] = static_cast<std::uint8_t>(255 - tint + tint * rgb[i] / 255);
    }
  }

  // The channels 1 .. n-1 present in an entry: their count, and the last one.
  std::pair<int, std::size_t> presentChannels(std::size_t e) const {
    int count = 0;
    std::size_t last = 0;
    // Channel 0 is the ground and is never counted.
    for (std::size_t c = 1; c < imageChannels_; ++c) {
      if (LevelOf(channel(c), e) == 0) continue;
      ++count;
      last = c;
    }
    return {count, last};
  }

  // A colourway entry where one channel alone is present keeps a colour given as ink
  // values, and lightens a Lab colour toward white with the channel's level.
  Rgb colourwayEntryColour(std::size_t e) {
    auto [count, only] = presentChannels(e);
    if (count == 1) {
      const ColorwayColor& colour = record(only);
      const Rgb rgb{colour.red, colour.green, colour.blue};
      // An ink-valued colour keeps its device RGB unlightened; setDirectInks scales its inks
      // instead.
      if (colour.kind == kColorKindInks) return rgb;
      if (colour.kind == kColorKindLab) {
        const int l = LevelOf(channel(only), e);
        const double top = channel(only).levelCount - 1;
        Rgb lightened{};
        // Level 1 of 3 levels (top 2) with component 55 gives 255 - 200*1/2 = 155.
        for (std::size_t i = 0; i < 3; ++i) lightened[i] = clampComponent(255.0 - (255 - rgb[i]) * l / top);
        return lightened;
      }
    }
    // Several channels present, or a single one of another kind, go through the full mix with the
    // image's blend mode.
    const PlainMultiply plain = variant_ == RgbVariant::kV600 ? PlainMultiply::kDivide : PlainMultiply::kRound;
    return mix(e, info_.blendMode, plain);
  }

  // The channels laid over the ground (channel 0 at its top level), in order. Blend mode 1
  // mixes by opacity; every other mode multiplies, steered by the channel's weight.
  Rgb mix(std::size_t e, std::uint8_t blendMode, PlainMultiply plain) const {
    const PxfChannel& ground = channel(0);
    // The ground always counts at its top level, whatever the entry's level of channel 0.
    const auto& start = tables_[0][static_cast<std::size_t>(ground.levelCount - 1)];
    Rgb x{start[0], start[1], start[2]};
    for (std::size_t c = 1; c < imageChannels_; ++c) {
      const PxfChannel& over = channel(c);
      const int l = LevelOf(over, e);
      // Level 0 means the channel is absent from this entry.
      if (l == 0) continue;
      const auto& t = tables_[c][static_cast<std::size_t>(l)];
      const int w = over.weight;
      if (blendMode == 1) {
        // Opacity a blends the channel's top colour over x; weight v (percent) then blends that
        // with the multiply m: weight 100 is pure opacity, weight 0 pure multiply.
        const double a = over.opacity[static_cast<std::size_t>(l)] / 255.0;
        const double v = w / 100.0;
        const auto& top = tables_[c][static_cast<std::size_t>(over.levelCount - 1)];
        for (std::size_t i = 0; i < 3; ++i) {
          const int o = static_cast<int>(top[i] * a + (1.0 - a) * x[i]);
          // The shift loses a little: 255*255>>8 is 254 where /255 gives 255.
          const int m = variant_ == RgbVariant::kV600 ? (t[i] * x[i]) >> 8 : t[i] * x[i] / 255;
          x[i] = clampComponent(o * v + (1.0 - v) * m);
        }
      } else {
        MultiplyOver(x, t, w, l, over.levelCount, plain);
      }
    }
    return x;
  }

  // ---- Rows ----------------------------------------------------------------------------

  void separateEntries(std::vector<std::uint8_t>& map, const std::vector<PxfPaletteEntry>& palette, ToneTable tone,
                       int mode, cmsHTRANSFORM transform, const RgbSeparator& separate) {
    // A CMYK or n-colour profile has no RGB proof to go through.
    const bool proof = mode == 2 && transform != nullptr && calibration_.profiles.deviceChannelCount == 0;
    // The transparent-ink rule needs both the version-640 form and an ink named exactly
    // "Transparent".
    const bool transparentRule = variant_ == RgbVariant::kV640 && transparentInkCount() > 0;
    for (std::size_t e = 0; e < entries_; ++e) {
      std::array<std::uint8_t, 3> rgb{palette[e].red, palette[e].green, palette[e].blue};
      if (proof) {
        std::array<std::uint8_t, 3> proofed{};
        // One 8-bit RGB pixel in, one out, before the tone table.
        cmsDoTransform(transform, rgb.data(), proofed.data(), 1);
        rgb = proofed;
      }
      std::span<std::uint8_t> inks = row(map, e);
      // The tone table is indexed by each byte, so it is applied after the proof.
      separate(tone[rgb[0]], tone[rgb[1]], tone[rgb[2]], inks);
      if (transparentRule) calibration_.ApplyTransparentRule(inks);
    }
  }

  // Counts only among the calibration's first channelCount_ channels.
  int transparentInkCount() const {
    return static_cast<int>(std::count_if(calibration_.channels.begin(),
                                          calibration_.channels.begin() + static_cast<std::ptrdiff_t>(channelCount_),
                                          [](const InkChannel& ink) { return ink.name == "Transparent"; }));
  }

  // Spot inks come only from the design channels named like them; any other spot ink is 0.
  void setSpotInksFromChannels(std::vector<std::uint8_t>& map) {
    for (std::size_t e = 0; e < entries_; ++e) {
      std::span<std::uint8_t> inks = row(map, e);
      for (std::size_t k = processCount_; k < channelCount_; ++k) {
        // Channels that feed ink k add 255 scaled by their tint at the entry's level; tints 200
        // and 100 sum to 300 and are capped at 255. With no feeding channel the ink is 0.
        int sum = 0;
        for (std::size_t c = 0; c < imageChannels_; ++c) {
          if (!feedsSpot_[c]) continue;
          sum += channelInks_[c][k] * channel(c).tint[LevelOf(channel(c), e)] / 255;
        }
        inks[k] = static_cast<std::uint8_t>(std::min(255, sum));
      }
    }
  }

  // Ink positions beyond the record's stored values read as 0.
  static int recordInk(const ColorwayColor& colour, std::size_t k) { return k < kColourInkValues ? colour.inks[k] : 0; }

  // Colours given as ink values print those inks: an entry of such a colour (or where such
  // a channel is alone) takes them scaled by the channel's level; elsewhere they add to
  // the spot inks. Colour-group records recolour the palette only: they are not per entry.
  void setDirectInks(std::vector<std::uint8_t>& map) {
    // With groups the records belong to groups, not to entries or channels.
    if (!info_.groups.empty()) return;
    for (std::size_t e = 0; e < entries_; ++e) {
      std::span<std::uint8_t> inks = row(map, e);
      // An indexed entry of an ink-valued colour takes the record's values for every ink; other
      // entries keep their separation.
      if (imageChannels_ == 0) {
        const ColorwayColor& colour = record(e);
        if (colour.kind != kColorKindInks) continue;
        for (std::size_t k = 0; k < channelCount_; ++k) inks[k] = static_cast<std::uint8_t>(recordInk(colour, k));
        continue;
      }
      auto [count, only] = presentChannels(e);
      // Scaled by level over top level: value 200 at level 2 of 5 levels (top 4) gives 100,
      // truncated.
      if (count == 1 && record(only).kind == kColorKindInks) {
        const int l = LevelOf(channel(only), e);
        const double top = channel(only).levelCount - 1;
        for (std::size_t k = 0; k < channelCount_; ++k)
          inks[k] = static_cast<std::uint8_t>(recordInk(record(only), k) * l / top);
        continue;
      }
      // Without spot inks, entries with several channels keep the separator's inks.
      if (spotInkCount() == 0) continue;
      for (std::size_t c = 0; c < imageChannels_; ++c) {
        const ColorwayColor& colour = record(c);
        const int l = LevelOf(channel(c), e);
        // Adds only to spot inks, on top of the channel-fed values, capped at 255; process inks
        // keep the separation.
        if (colour.kind != kColorKindInks || l == 0) continue;
        const double top = channel(c).levelCount - 1;
        for (std::size_t k = processCount_; k < channelCount_; ++k)
          inks[k] =
              static_cast<std::uint8_t>(std::min(255, static_cast<int>(inks[k] + recordInk(colour, k) * l / top)));
      }
    }
  }

  KLT_CLASS_V600& calibration_;
  PxfImageInfo& info_;
  PxfColorway* colorway_;
  RgbVariant variant_;
  std::size_t channelCount_;
  std::size_t processCount_;
  std::size_t entries_;
  std::size_t imageChannels_;
  // Per design channel, its colour at each level; filled only on the mixing paths, and read by
  // mix.
  std::vector<LevelTable> tables_;
  // Per design channel the inks it feeds directly (a spot ink of its name), and whether it
  // feeds one.
  std::vector<InkRow> channelInks_;
  // Set by matchSpotInks; makes a channel's level table white and lets it feed
  // setSpotInksFromChannels.
  std::vector<bool> feedsSpot_;
  // Set when any colourway record is of the ink kind.
  bool directInks_ = false;
};

}  // namespace

// Runs the shared checks, then builds; an allocation failure anywhere in building becomes a
// refused map instead of an exception.
ColourMap BuildRgbColormap(KLT_CLASS_V600& calibration, PxfImageInfo& info, int colorway, ToneTable tone, int mode,
                           cmsHTRANSFORM transform, RgbVariant variant, const RgbSeparator& separate) {
  if (platform::Status status = CheckCalibrationChannels(calibration); !status) return RefuseColourMap(status.error());
  if (platform::Status status = CheckImageDescription(info, colorway); !status) return RefuseColourMap(status.error());
  // The working palette and level tables grow with the image as the map does.
  try {
    // colorway selects a colourway, or yields null, which takes the no-colourway paths.
    RgbMapBuilder builder(calibration, info, SelectedColorway(info, colorway), variant);
    return builder.build(tone, mode, transform, separate);
  } catch (const std::bad_alloc&) {
    return RefuseColourMap("Not enough memory for a colour map of " + std::to_string(info.entryCount) + " entries.");
  }
}

}  // namespace colormaps

namespace {

// The calibration's own separation of an entry colour: hue map 0, every option on.
colormaps::RgbSeparator OwnSeparation(KLT_CLASS_V600& calibration) {
  // Captures the calibration by reference; the separator is used only within the build call.
  return [&calibration](int red, int green, int blue, std::span<std::uint8_t> row) {
    calibration.SeparateRgb(0, red, green, blue, row, kSeparateAll);
  };
}

}  // namespace

ColourMap KLT_CLASS_V600::CreateColormap_RGB(PxfImageInfo& info, int colorway, ToneTable tone, int mode,
                                             cmsHTRANSFORM transform) {
  return colormaps::BuildRgbColormap(*this, info, colorway, tone, mode, transform, colormaps::RgbVariant::kV600,
                                     OwnSeparation(*this));
}

ColourMap KLT_CLASS_V640::CreateColormap_RGB(PxfImageInfo& info, int colorway, ToneTable tone, int mode,
                                             cmsHTRANSFORM transform) {
  return colormaps::BuildRgbColormap(*this, info, colorway, tone, mode, transform, colormaps::RgbVariant::kV640,
                                     OwnSeparation(*this));
}

ColourMap KLT_CLASS_V700::CreateColormap_RGB(PxfImageInfo& info, int colorway, ToneTable tone, int mode,
                                             cmsHTRANSFORM transform) {
  colormaps::RgbSeparator separate;
  if (entriesThroughSecondCache_)
    separate = [this](int red, int green, int blue, std::span<std::uint8_t> row) { RgbToInksB(red, green, blue, row); };
  else
    separate = [this](int red, int green, int blue, std::span<std::uint8_t> row) { RgbToInks(red, green, blue, row); };
  // Version 700 keeps the version-600 rounding and logging and skips the transparent rule; only
  // its separator differs, chosen by the flag its CreateImageColormap sets before calling here.
  return colormaps::BuildRgbColormap(*this, info, colorway, tone, mode, transform, colormaps::RgbVariant::kV600,
                                     separate);
}
