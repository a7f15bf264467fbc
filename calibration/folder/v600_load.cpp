// Loading a calibration folder of versions 600 to 700 into its object: the settings head
// becomes the channels, the folder's records become tables, profiles and transforms.
// Every record is checked before it is used; a damaged one fails the load with a text in
// the last-error channel, and loading never writes to the folder.

#include <algorithm>

#include "calibration/folder/calibration_files.h"
#include "calibration/object/gamut_link.h"
#include "calibration/object/klt_v600.h"
#include "calibration/store/calibration_store.h"

namespace {

namespace files = calibration_files;

using FileContent = std::optional<std::vector<std::uint8_t>>;

// The folder's file, or nothing when it is missing; false (the text set) when it cannot
// be read.
bool readFolderFile(const std::string& folder, std::string_view file, FileContent& content) {
  // A missing file is not an error: the read succeeds with an empty optional, so callers must
  // check both the returned flag and whether content holds bytes.
  platform::Result<FileContent> read = files::ReadFolderFile(folder, file);
  if (!read) {
    SetCalibrationError(read.error());
    return false;
  }
  content = std::move(read).value();
  return true;
}

const InkTableRow& inkAt(const SettingsHead& head, int position) {
  // The head passed CheckSettingsHeadInks: every id below the ink count is in the table.
  return *FindInk(ConstDevmodeView(std::span<const std::uint8_t>(head)).inkId(static_cast<std::size_t>(position)));
}

}  // namespace

int KLT_CLASS_V600::Load() { return LoadV600(); }

int KLT_CLASS_V600::LoadV600() {
  // A second call on a loaded object returns 1 at once without rereading the folder.
  if (loaded) return 1;
  if (!ReadCheckedSettingsHead()) return 0;
  // The normalisation and the switch to normal mode change only settingsHead, the object's own
  // copy of the head.
  NormalizeJobSettings(settingsHead);
  DevmodeView head(settingsHead);
  head.setCalibrationMode(devmode::kModeNormal);
  version = head.calibrationVersion();

  FileContent parmsFile;
  // Without a parms file, parms keeps the values the object already held. A grid size of 0,
  // whether it came from the file or not, falls back to the default.
  if (!readFolderFile(folder, files::kParms, parmsFile)) return 0;
  if (parmsFile) {
    platform::Result<CalibrationParms> read = ReadCalibrationParmsFile(*parmsFile);
    if (!read) {
      SetCalibrationError(read.error());
      return 0;
    }
    parms = *read;
  }
  if (parms.gridSize == 0) parms.gridSize = CalibrationParms::kDefaultGridSize;

  // The steps depend on earlier ones. The transparent file is checked against channelCount and
  // read only when BuildChannels found a transparent ink. The density test must hold a row per
  // channel. MeasureChannels runs only when parms.state is above 1.
  if (!BuildChannels()) return 0;
  if (transparentChannelCount > 0 && !LoadTransparentRule()) return 0;
  if (!LoadDensityTest()) return 0;
  if (parms.state > 1) MeasureChannels();
  ApplyCurves();
  OpenProfiles();
  if (!LoadCalibrationPage()) return 0;
  OpenGamut();

  // The name lists follow what was loaded: Spectrum is offered only when parms.state is above 3,
  // and ICC only when OpenProfiles opened the folder's calibration profile.
  colourModeNames = {"RGB"};
  if (parms.state > 3) colourModeNames.emplace_back("Spectrum");
  renderingMethodNames = {"Paint"};
  if (profiles.calibrationProfile) renderingMethodNames.emplace_back("ICC");

  if (!LoadSpotChartList()) return 0;
  // loaded is set only when every step succeeded, so a failed load runs again in full on the next
  // call.
  if (!BuildExtraBlackTable()) return 0;
  loaded = true;
  return 1;
}

// Channels from the ink positions: black and colour inks make the process channels (with
// their light inks as tone inks), sorted by hue group; spot, transparent, white and
// glossy channels follow in that order. Inks of one hue group share a channel.
bool KLT_CLASS_V600::BuildChannels() {
  // Channels are rebuilt from scratch on every call: all counts are reset and every slot is
  // cleared before the ink positions are walked.
  const int inkCount = ConstDevmodeView(std::span<const std::uint8_t>(settingsHead)).channelCount();
  channels.fill(InkChannel{});
  whiteChannels.fill(0);
  channelCount = processChannelCount = spotChannelCount = 0;
  whiteChannelCount = transparentChannelCount = engravingInkCount = 0;

  // A new channel is taken only for an ink position, so there are never more channels
  // than inks (at most 16).
  auto newChannel = [&](const InkTableRow& ink) -> std::size_t {
    auto index = static_cast<std::size_t>(channelCount++);
    channels[index].group = ink.hue;
    channels[index].kind = ink.kind;
    return index;
  };
  // Returns the channel that already holds the ink's hue group, or takes a new one; this is how
  // inks of one group come to share a channel.
  auto channelOfGroup = [&](const InkTableRow& ink) -> std::size_t {
    for (int c = 0; c < channelCount; ++c)
      if (channels[static_cast<std::size_t>(c)].group == ink.hue) return static_cast<std::size_t>(c);
    return newChannel(ink);
  };
  // Runs the action for each ink position, in position order, whose kind the predicate accepts.
  // Each channel kind below is a separate pass, which fixes the order in which channels are
  // created.
  auto positionsOf = [&](auto wanted, auto&& action) {
    for (int position = 0; position < inkCount; ++position) {
      const InkTableRow& ink = inkAt(settingsHead, position);
      if (wanted(ink.kind)) action(ink, static_cast<std::uint8_t>(position));
    }
  };
  auto setColour = [](InkChannel& channel, const InkTableRow& ink) {
    channel.displayColour = {ink.red(), ink.green(), ink.blue()};
  };

  // When two black or colour inks share a hue group, the later one sets the channel's name and
  // colour, and the tone-ink list restarts from its position.
  positionsOf([](InkKind kind) { return kind == InkKind::Black || kind == InkKind::Colour; },
              [&](const InkTableRow& ink, std::uint8_t position) {
                InkChannel& channel = channels[channelOfGroup(ink)];
                channel.kind = ink.kind;
                channel.group = ink.hue;
                channel.SetName(ink.name);
                setColour(channel, ink);
                channel.toneInkCount = 0;
                channel.AddToneInk(position);
                channel.AddHead(position);
              });
  // A light ink joins the channel of its dark ink; one without a dark ink is not used.
  for (int c = 0; c < channelCount; ++c) {
    InkChannel& channel = channels[static_cast<std::size_t>(c)];
    positionsOf([](InkKind kind) { return kind == InkKind::GreyOrLight; },
                [&](const InkTableRow& ink, std::uint8_t position) {
                  if (ink.hue == channel.group) channel.AddToneInk(position);
                });
  }
  // Process channels are the ones that exist before spot inks are handled. The stable sort by
  // group keeps equal groups in position order and moves each channel together with the tone inks
  // already added to it.
  processChannelCount = channelCount;
  std::stable_sort(channels.begin(), channels.begin() + processChannelCount,
                   [](const InkChannel& a, const InkChannel& b) { return a.group < b.group; });

  positionsOf([](InkKind kind) { return kind == InkKind::Spot; },
              [&](const InkTableRow& ink, std::uint8_t position) {
                // A spot ink joins a channel whose name matches its own and otherwise takes a new
                // channel, so spot positions with one ink name share a channel.
                auto named = std::find_if(channels.begin(), channels.begin() + channelCount,
                                          [&](const InkChannel& channel) { return channel.name == ink.name; });
                InkChannel& channel = named != channels.begin() + channelCount ? *named : channels[newChannel(ink)];
                channel.kind = ink.kind;
                channel.group = ink.hue;
                channel.SetName(ink.name);
                channel.AddHead(position);
                channel.spot = 1;
              });
  // Engraving inks get no channel; they are only counted.
  positionsOf([](InkKind kind) { return kind == InkKind::Engraving; },
              [&](const InkTableRow&, std::uint8_t) { ++engravingInkCount; });
  positionsOf([](InkKind kind) { return kind == InkKind::Transparent; },
              [&](const InkTableRow& ink, std::uint8_t position) {
                // isNew must be computed before channelOfGroup, which would create the channel.
                // transparentChannel is recorded only when the transparent ink opens its own
                // channel, not when it joins an existing hue group.
                bool isNew = std::none_of(channels.begin(), channels.begin() + channelCount,
                                          [&](const InkChannel& channel) { return channel.group == ink.hue; });
                std::size_t index = channelOfGroup(ink);
                InkChannel& channel = channels[index];
                channel.SetName("Transparent");
                channel.transparent = 1;
                setColour(channel, ink);
                channel.AddHead(position);
                ++transparentChannelCount;
                if (isNew) transparent.transparentChannel = static_cast<std::uint8_t>(index);
              });
  positionsOf([](InkKind kind) { return kind == InkKind::White; },
              [&](const InkTableRow& ink, std::uint8_t position) {
                std::size_t index = channelOfGroup(ink);
                InkChannel& channel = channels[index];
                channel.SetName("White");
                setColour(channel, ink);
                channel.AddHead(position);
                // Every white ink is counted, but only the first kMaxCalibrationChannels channel
                // indices are stored.
                if (whiteChannelCount < kMaxCalibrationChannels)
                  whiteChannels[static_cast<std::size_t>(whiteChannelCount)] = static_cast<std::uint8_t>(index);
                ++whiteChannelCount;
              });
  positionsOf([](InkKind kind) { return kind == InkKind::Glossy; },
              [&](const InkTableRow& ink, std::uint8_t position) {
                InkChannel& channel = channels[channelOfGroup(ink)];
                channel.SetName("Glossy");
                setColour(channel, ink);
                channel.AddHead(position);
              });
  // At this point spotChannelCount counts every channel after the process ones, including
  // transparent, white and glossy channels.
  spotChannelCount = channelCount - processChannelCount;
  return true;
}

bool KLT_CLASS_V600::LoadTransparentRule() {
  FileContent file;
  if (!readFolderFile(folder, files::kTransparent, file)) return false;
  // Without a transparent file the rule keeps what BuildChannels left in it, including any
  // transparentChannel it set.
  if (!file) return true;
  platform::Result<TransparentRule> rule = ReadTransparentFile(*file, channelCount);
  if (!rule) {
    SetCalibrationError(rule.error());
    return false;
  }
  transparent = *rule;
  // These indices stay in range because ReadTransparentFile refused any link channel at or above
  // channelCount.
  for (int link = 0; link < transparent.linkCount; ++link)
    channels[transparent.links[static_cast<std::size_t>(link)].channel].inTransparentLayer = 1;
  if (transparent.inkLimit == 0) transparent.inkLimit = TransparentRule::kDefaultInkLimit;
  return true;
}

bool KLT_CLASS_V600::LoadDensityTest() {
  FileContent file;
  if (!readFolderFile(folder, files::kDensityTest, file)) return false;
  // Without a density test file the patch table is initialised instead, and the load goes on.
  if (!file) {
    InitPatchTable();
    return true;
  }
  platform::Result<DensityTest> test = DecodeDensityTest(*file);
  if (!test) {
    densityTest.clear();
    SetCalibrationError(test.error());
    return false;
  }
  // Every channel needs its row after the paper's.
  if (test->header.rows < channelCount + 1) {
    densityTest.clear();
    SetCalibrationError(files::kChannelMismatchText);
    return false;
  }
  // Row 0 is the paper, so channel c reads its header patch from row c + 1, step 0. Spot channels
  // take the name stored in the test in place of the ink-table name.
  for (int c = 0; c < channelCount; ++c) {
    const PatchRecord& header = *test->record(c + 1, 0);
    if (header.inkKind() == static_cast<std::int32_t>(InkKind::Spot))
      channels[static_cast<std::size_t>(c)].SetName(header.inkName());
  }
  // densityTest is replaced only when the whole file passed both checks; on either failure it is
  // cleared.
  densityTest = std::move(test).value();
  return true;
}

// The density test has been measured: which channels are complete, the measured colour of
// spot inks, each channel's hue and strongest level, the hue map and the paper.
void KLT_CLASS_V600::MeasureChannels() {
  // Transparent channels are never marked measured. Any other channel is marked measured only when
  // every step from 1 to kDensityStepCount has a record that was measured, so one missing step
  // leaves it unmeasured.
  for (int c = 0; c < channelCount; ++c) {
    InkChannel& channel = channels[static_cast<std::size_t>(c)];
    if (channel.transparent) continue;
    bool complete = true;
    for (int step = 1; step <= kDensityStepCount; ++step) {
      const PatchRecord* patch = densityTest.record(c + 1, step);
      complete = complete && patch != nullptr && patch->measured();
    }
    if (complete) channel.measured = 1;
    if (channel.kind == InkKind::Spot)
      if (const PatchRecord* header = densityTest.record(c + 1, 0)) channel.displayColour = header->spotDisplayColour();
  }
  // Densities are taken for every channel, transparent ones included, after the measured flags are
  // set. The paper spectrum is kept only when row 0 holds a record.
  for (int c = 0; c < channelCount; ++c) GetChannelDensity(c);
  BuildHueMap();
  if (const PatchRecord* paper = densityTest.record(0, 0)) paperSpectrum = paper->spectrum();
}

void KLT_CLASS_V600::OpenProfiles() {
  profiles.OpenWorkingProfiles();
  // parms.iccProfile is overwritten with whether the folder's profile opened, whatever the parms
  // file said.
  bool opened = profiles.OpenCalibrationProfile(files::FolderFile(folder, files::kProfile), parms.renderingIntent);
  parms.iccProfile = opened ? 1 : 0;
}

bool KLT_CLASS_V600::LoadCalibrationPage() {
  FileContent file;
  if (!readFolderFile(folder, files::kCalibrationPage, file)) return false;
  if (!file) return true;
  platform::Result<CalibrationPage> page = DecodeCalibrationPage(*file);
  if (!page) {
    SetCalibrationError(page.error());
    return false;
  }
  calibrationPage = std::move(page).value();
  return true;
}

void KLT_CLASS_V600::OpenGamut() {
  // A handle of 0 means the folder's gamut did not open. In that case the built-in RGB gamut is
  // used, ownGamut stays false and the out-of-gamut search option is not applied.
  gamutHandle = OpenOwnedGamut(files::FolderFile(folder, files::kGamut));
  ownGamut = gamutHandle != 0;
  if (ownGamut)
    SetOwnedGamutOption(gamutHandle, parms.outOfGamutSearchMode);
  else
    gamutHandle = OpenOwnedGamut(kBuiltInRgbGamut);
}

bool KLT_CLASS_V600::LoadSpotChartList() {
  FileContent file;
  if (!readFolderFile(folder, files::kSpotChartList, file)) return false;
  if (!file) return true;
  platform::Result<SpotChartList> list = DecodeSpotChartList(*file);
  if (!list) {
    SetCalibrationError(list.error());
    return false;
  }
  spotChartList = std::move(list).value();
  return true;
}

// Extra black for deep shadows: for the N darkest rows, each channel's density falls off
// linearly from its full value in row 255.
bool KLT_CLASS_V600::BuildExtraBlackTable() {
  for (auto& row : ExtraBlackTable) row.fill(0);
  FileContent file;
  if (!readFolderFile(folder, files::kManualSettings, file)) return false;
  // A manual settings file overrides the extra-black levels and densities from parms. Densities
  // are taken only for the first min(kManualExtraBlackDensities, channelCount) channels.
  manualExtraBlack = file.has_value();
  if (file) {
    platform::Result<ManualExtraBlack> manual = ReadManualSettingsFile(*file);
    if (!manual) {
      SetCalibrationError(manual.error());
      return false;
    }
    parms.extraBlackLevels = manual->levels;
    for (int k = 0; k < std::min(kManualExtraBlackDensities, channelCount); ++k)
      parms.extraBlackDensities[static_cast<std::size_t>(k)] = manual->densities[static_cast<std::size_t>(k)];
  }
  const std::int32_t levels = parms.extraBlackLevels;
  // Levels and densities are checked before use, so each table entry fits in a byte and the row
  // index 255 - i stays within 0..255.
  if (levels < 0 || levels > 255) {
    SetCalibrationError(files::CorruptedFileText(files::kParms, std::to_string(levels) + " extra-black levels"));
    return false;
  }
  for (int k = 0; k < channelCount; ++k) {
    std::int32_t density = parms.extraBlackDensities[static_cast<std::size_t>(k)];
    if (density < 0 || density > 255) {
      SetCalibrationError(files::CorruptedFileText(
          files::kParms, "extra-black density " + std::to_string(density) + " of channel " + std::to_string(k + 1)));
      return false;
    }
  }
  // Row 255 - i gets density x (levels - i) / levels, truncated. Example: with levels 4 and
  // density 200, rows 255, 254, 253 and 252 get 200, 150, 100 and 50, and lower rows stay 0. With
  // levels 0 nothing is filled, so there is no division by zero.
  for (std::int32_t i = 0; i < levels; ++i)
    for (int k = 0; k < channelCount; ++k)
      ExtraBlackTable[static_cast<std::size_t>(255 - i)][static_cast<std::size_t>(k)] =
          static_cast<std::uint8_t>((levels - i) * parms.extraBlackDensities[static_cast<std::size_t>(k)] / levels);
  return true;
}

void KLT_CLASS_V600::Unload() {
  // Releases the gamuts and clears the density test and page data; channels and parms are left as
  // they are.
  CloseOwnedGamuts();
  gamutHandle = 0;
  ownGamut = false;
  densityTest.clear();
  calibrationPage.clear();
}

int KLT_CLASS_V640::Load() {
  int result = KLT_CLASS_V630::Load();
  // After a successful load, the spot count leaves out white and transparent channels as well as
  // process channels.
  if (result) spotChannelCount = channelCount - processChannelCount - whiteChannelCount - transparentChannelCount;
  return result;
}

int KLT_CLASS_V680::Load() {
  int result = KLT_CLASS_V650::Load();
  // RGB transforms are remade only after a successful load.
  if (result) profiles.RemakeRgbTransforms(false);
  return result;
}
