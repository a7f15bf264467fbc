// A job's settings record (its .cfg) as each plug-in reads it. The print server hands a
// plug-in the record at the length the plug-in reports; here each plug-in takes the input
// cut or zero-filled to its length. The plug-ins that check a record before they print
// refuse it with a reason of one line, or accept it with every setting their output looks
// up inside its table: a channel count their heads hold, a head order that places each
// channel once, and a dot size whose drops the dot counters take. quill_driver also
// brings a record of an older layout up to date, as its validation export does, and
// changes no other record. cobalt_driver and dune_driver print any record; their readers
// of its dot size and print mode stay inside their tables.

#include <algorithm>
#include <array>
#include <bitset>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "drivers/cobalt_driver/cobalt_models.h"
#include "drivers/dune_driver/dune_models.h"
#include "drivers/heron_driver/heron_models.h"
#include "drivers/heron_driver/rtl_commands.h"
#include "drivers/linden_driver/linden_models.h"
#include "drivers/quill_driver/quill_commands.h"
#include "drivers/quill_driver/quill_models.h"
#include "drivers/tundra_driver/device_commands.h"
#include "drivers/tundra_driver/tundra_models.h"
#include "foundation/halftone/dot_counters.h"
#include "foundation/records/driver_devmode.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

using Input = std::span<const std::uint8_t>;

template <std::size_t N>
std::array<std::uint8_t, N> recordOf(Input input) {
  std::array<std::uint8_t, N> record{};
  std::copy_n(input.begin(), std::min(N, input.size()), record.begin());
  return record;
}

void expectReason(const platform::Status& refusal) {
  const std::string& reason = refusal.error();
  fuzz::expect(!reason.empty() && reason.find_first_of("\r\n") == std::string::npos,
               "a record is refused without a reason of one line");
}

// The channel count is 1 to `maxChannels` and, unless the flags ask for the identity
// order, the head order's first positions name each channel once.
void expectChannelsAndHeadOrder(Input record, std::size_t headOrder, int maxChannels) {
  const ConstDevmodeView head(record);
  const int channels = head.channelCount();
  fuzz::expect(channels >= 1 && channels <= maxChannels, "a channel count the heads cannot print is accepted");
  if ((head.flags() & devmode::kFlagIdentityHeadOrder) != 0) return;
  std::bitset<256> placed;
  for (int position = 0; position < channels; ++position) {
    const std::uint8_t channel = record[headOrder + static_cast<std::size_t>(position)];
    fuzz::expect(channel < channels && !placed[channel], "a head order that does not place each channel once is accepted");
    placed.set(channel);
  }
}

void expectDeclarable(std::span<const int> drops) {
  fuzz::expect(InitDotCounters({}, static_cast<int>(drops.size()), drops).ok(),
               "a dot size's drops cannot be declared to the dot counters");
}

bool isCurrent(Input record, std::int16_t version) { return ConstDevmodeView(record).recordVersion() == version; }

// A refused record names its reason; an accepted one is of the plug-in's current layout
// (`version`) and holds channels and a head order its heads print. True when accepted.
bool acceptedOfCurrentLayout(Input record, const platform::Status& usable, std::int16_t version,
                             std::string_view otherLayout, std::size_t headOrder, int maxChannels) {
  if (!usable) {
    expectReason(usable);
    return false;
  }
  fuzz::expect(isCurrent(record, version), otherLayout);
  expectChannelsAndHeadOrder(record, headOrder, maxChannels);
  return true;
}

void readHeron(Input input) {
  using namespace heron;
  const RecordBytes record = recordOf<kRecordLength>(input);
  if (!acceptedOfCurrentLayout(record, CheckPrintSettings(record), kRecordVersion,
                               "a heron record of another layout is accepted", field::kHeadOrder, kHeadPositions))
    return;
  fuzz::expect(record[field::kResolution] < kResolutionCount && record[field::kPasses] <= kMaxPasses &&
                   record[field::kDotSize] < kDotSizeCount && record[field::kDensity] < kDensityCount &&
                   record[field::kOverprint] < kOverprintCount && record[field::kCarriageSpeed] < kCarriageSpeedCount,
               "a heron setting outside its table is accepted");
  JobHeader header;
  header.resolution = record[field::kResolution];
  header.passes = record[field::kPasses];
  header.dotSize = record[field::kDotSize];
  header.density = record[field::kDensity];
  header.direction = record[field::kDirection];
  header.carriageSpeed = record[field::kCarriageSpeed];
  header.overprint = record[field::kOverprint];
  header.width = 1;
  header.planes = ConstDevmodeView(record).channelCount();
  (void)JobHeaderBytes(header);
}

void readLinden(Input input) {
  using namespace linden;
  const RecordBytes record = recordOf<kRecordLength>(input);
  if (const platform::Status usable = CheckPrintSettings(record); !usable) return expectReason(usable);
  expectChannelsAndHeadOrder(record, field::kHeadOrder, kChannels);
  fuzz::expect(record[field::kDotSize] < kDotSizeCount, "a linden dot size outside its table is accepted");
  // The printer counts positions in units of 1/2880 inch.
  const ConstDevmodeView head(record);
  for (const int dpi : {static_cast<int>(head.horizontalResolution()), static_cast<int>(head.verticalResolution())})
    fuzz::expect(dpi > 0 && 2880 % dpi == 0, "a linden resolution the printer's units do not divide is accepted");
}

void checkQuill(const quill::RecordBytes& record) {
  using namespace quill;
  if (!acceptedOfCurrentLayout(record, CheckPrintSettings(record), kRecordVersion,
                               "a quill record of another layout is accepted", field::kHeadOrder, kHeadPositions))
    return;
  fuzz::expect(record[field::kDotSize] < kDotSizeCount && record[field::kPassesIndex] < kPassesChoices &&
                   record[field::kOverprinting] <= kMaxOverprinting,
               "a quill setting outside its table is accepted");
  expectDeclarable(DropSizesOf(record[field::kDotSize]));
}

void readQuill(Input input) {
  using namespace quill;
  const RecordBytes stored = recordOf<kRecordLength>(input);
  RecordBytes converted = stored;
  if (ConvertOlderRecord(converted)) {
    fuzz::expect(isCurrent(converted, kRecordVersion), "a converted quill record is not of the current layout");
    RecordBytes again = converted;
    fuzz::expect(ConvertOlderRecord(again) && again == converted, "a converted quill record converts again");
  } else {
    fuzz::expect(converted == stored, "a quill record of an unknown layout was changed");
  }
  // The server prints the stored record; the workstation stores the converted one.
  checkQuill(stored);
  checkQuill(converted);
}

void readTundra(Input input) {
  using namespace tundra;
  const RecordBytes record = recordOf<kRecordLength>(input);
  if (!acceptedOfCurrentLayout(record, CheckPrintSettings(record), kRecordVersion,
                               "a tundra record of another layout is accepted", field::kHeadOrder, kMaxChannels))
    return;
  fuzz::expect(record[field::kDotSize] < kDotSizeCount && record[field::kOverprinting] <= kMaxOverprinting,
               "a tundra setting outside its table is accepted");
  const DotSizeInfo& dotSize = DotSize(record[field::kDotSize]);
  expectDeclarable(std::span(dotSize.dropSizes).first(static_cast<std::size_t>(dotSize.levelCount)));
  (void)DotSizeCode(record[field::kDotSize]);
}

void readCobalt(Input input) {
  using namespace cobalt;
  const RecordBytes record = recordOf<kRecordLength>(input);
  (void)PrinterType(record);
  const std::vector<int> drops = CountedDropSizes(record[field::kDotSize], ConstDevmodeView(record).modelName());
  if (!drops.empty()) expectDeclarable(drops);
}

void readDune(Input input) {
  using namespace dune;
  const RecordBytes record = recordOf<kRecordLength>(input);
  (void)PrintingModeText(record);
  if (const std::optional<PrintMode> mode = PrintModeOf(record[field::kPrintMode]))
    expectDeclarable(std::span(mode->volumes).first(static_cast<std::size_t>(mode->levels)));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > devmode::kMaxLength) return 0;
  const Input input(data, size);
  readHeron(input);
  readLinden(input);
  readQuill(input);
  readTundra(input);
  readCobalt(input);
  readDune(input);
  return 0;
}
