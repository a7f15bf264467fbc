/*
 * Packs and unpacks the fixed 3180-byte transparent record field by field at the offsets below,
 * checks a file's record against the calibration's channel count before it is used, and formats
 * the operator's info text. Decode and Encode are exact inverses over all 3180 bytes, reserved
 * ones included, so a record that is read and written back is unchanged. ReadTransparentFile
 * decodes first and then checks the decoded fields rather than the raw bytes.
 */
#include "calibration/folder/transparent_rule.h"

#include <algorithm>
#include <sstream>

#include "calibration/folder/calibration_files.h"
#include "platform/byte_order.h"
#include "platform/text_lines.h"

namespace {

// Byte offsets into the record: three one-byte fields, then 5 reserved bytes ending at 8, then 12
// links of 260 bytes (8 + 3120 = 3128), the 4-byte ink limit at 3128, and 48 reserved bytes from
// 3132 to the end at 3180. The asserts below hold this layout to kLength.
constexpr std::size_t kMixingMode = 0;
constexpr std::size_t kLinkCount = 1;
constexpr std::size_t kTransparentChannel = 2;
constexpr std::size_t kReserved = 3;
constexpr std::size_t kLinks = 8;
constexpr std::size_t kInkLimit = 3128;
constexpr std::size_t kReservedTail = 3132;
static_assert(kLinks + kMaxTransparentLinks * TransparentLink::kLength == kInkLimit);
static_assert(kReservedTail + 48 == TransparentRule::kLength);

}  // namespace

std::array<std::uint8_t, TransparentRule::kLength> TransparentRule::Encode() const {
  std::array<std::uint8_t, kLength> bytes{};
  bytes[kMixingMode] = mixingMode;
  bytes[kLinkCount] = linkCount;
  bytes[kTransparentChannel] = transparentChannel;
  std::copy(reserved.begin(), reserved.end(), bytes.begin() + kReserved);
  // All 12 link slots are written, not just the first linkCount, so unused slots keep whatever
  // bytes they held. Within a slot, byte 0 is the channel, bytes 1 to 3 are reserved and bytes 4
  // onward hold the 256-byte curve.
  for (std::size_t i = 0; i < links.size(); ++i) {
    auto link = bytes.begin() + static_cast<std::ptrdiff_t>(kLinks + i * TransparentLink::kLength);
    link[0] = links[i].channel;
    std::copy(links[i].reserved.begin(), links[i].reserved.end(), link + 1);
    std::copy(links[i].curve.begin(), links[i].curve.end(), link + 4);
  }
  // Stored little-endian whatever the host byte order.
  platform::storeLE(std::span<std::uint8_t>(bytes), kInkLimit, inkLimit);
  std::copy(reservedTail.begin(), reservedTail.end(), bytes.begin() + kReservedTail);
  return bytes;
}

TransparentRule TransparentRule::Decode(std::span<const std::uint8_t, kLength> bytes) {
  TransparentRule rule;
  rule.mixingMode = bytes[kMixingMode];
  rule.linkCount = bytes[kLinkCount];
  rule.transparentChannel = bytes[kTransparentChannel];
  std::copy_n(bytes.begin() + kReserved, rule.reserved.size(), rule.reserved.begin());
  for (std::size_t i = 0; i < rule.links.size(); ++i) {
    auto link = bytes.begin() + static_cast<std::ptrdiff_t>(kLinks + i * TransparentLink::kLength);
    rule.links[i].channel = link[0];
    std::copy_n(link + 1, rule.links[i].reserved.size(), rule.links[i].reserved.begin());
    std::copy_n(link + 4, rule.links[i].curve.size(), rule.links[i].curve.begin());
  }
  rule.inkLimit = platform::loadLE<std::int32_t>(std::span<const std::uint8_t>(bytes), kInkLimit);
  std::copy_n(bytes.begin() + kReservedTail, rule.reservedTail.size(), rule.reservedTail.begin());
  return rule;
}

platform::Result<TransparentRule> ReadTransparentFile(std::span<const std::uint8_t> file, int channelCount) {
  auto corrupted = [](const std::string& detail) {
    return platform::Error{calibration_files::CorruptedFileText(calibration_files::kTransparent, detail)};
  };
  // A longer file is accepted and only its first 3180 bytes are read. The checks run in this
  // order, and the first one that fails is the one reported.
  if (file.size() < TransparentRule::kLength)
    return corrupted("it holds " + std::to_string(file.size()) + " bytes of a " +
                     std::to_string(TransparentRule::kLength) + "-byte record");
  TransparentRule rule = TransparentRule::Decode(file.first<TransparentRule::kLength>());
  if (rule.linkCount > kMaxTransparentLinks)
    return corrupted("it links " + std::to_string(rule.linkCount) + " inks, at most " +
                     std::to_string(kMaxTransparentLinks) + " can be");
  if (rule.transparentChannel >= channelCount)
    return corrupted("its transparent ink is channel " + std::to_string(rule.transparentChannel) + " of " +
                     std::to_string(channelCount));
  // Only links below linkCount are checked, so unused slots may name any channel. The error text
  // numbers links from 1.
  for (int i = 0; i < rule.linkCount; ++i)
    if (rule.links[static_cast<std::size_t>(i)].channel >= channelCount)
      return corrupted("link " + std::to_string(i + 1) + " names channel " +
                       std::to_string(rule.links[static_cast<std::size_t>(i)].channel) + " of " +
                       std::to_string(channelCount));
  return rule;
}

std::string TransparentInfoText(const TransparentRule& rule, const std::vector<std::string>& linkedChannelNames) {
  std::ostringstream out;
  platform::writeLine(out, "Transparent management information");
  platform::writeLine(out, "");
  platform::writeLine(out, "Mixing mode: " + std::to_string(rule.mixingMode));
  platform::writeLine(out, "");
  // Linked ink names are listed only in mixing mode 0; every other mode shows just the mode
  // number.
  if (rule.mixingMode == 0) {
    platform::writeLine(out, "Linked inks:");
    for (const std::string& name : linkedChannelNames) platform::writeLine(out, name);
  }
  return out.str();
}
