/*
 * Keeps a patch record as its 256 raw bytes. Each accessor reads or writes one field in place at
 * its fixed offset. Fields of different record kinds share bytes, and only the kind in byte 0
 * tells which of them apply.
 */
#include "calibration/folder/patch_record.h"

#include <algorithm>
#include <cassert>

#include "platform/byte_order.h"

PatchRecord PatchRecord::fromBytes(std::span<const std::uint8_t, kPatchRecordLength> bytes) {
  PatchRecord record;
  std::copy(bytes.begin(), bytes.end(), record.bytes_.begin());
  return record;
}

// Writes only byte 0, the mark byte and the first inkValues.size() ink bytes. Later ink values,
// the measured flag and the spectrum keep what they held.
void PatchRecord::makePatch(std::span<const std::uint8_t> inkValues) {
  assert(inkValues.size() <= kPatchInkValues);
  bytes_[0] = kPatchColour;
  bytes_[kPatchMarkOffset] = 1;
  std::copy(inkValues.begin(), inkValues.end(), bytes_.begin() + kInkValuesOffset);
}

std::uint8_t PatchRecord::inkValue(std::size_t channel) const {
  assert(channel < kPatchInkValues);
  return bytes_[kInkValuesOffset + channel];
}

void PatchRecord::setInkValue(std::size_t channel, std::uint8_t value) {
  assert(channel < kPatchInkValues);
  bytes_[kInkValuesOffset + channel] = value;
}

std::string PatchRecord::label() const { return platform::loadFixedText(bytes_, kMeasuredOffset, kLabelWidth); }

// The label fills bytes 1 to 19, over the measured flag, the mark byte and the ink values of a
// patch.
void PatchRecord::makeLabel(std::string_view text) {
  bytes_[0] = kPatchLabel;
  platform::storeFixedText(bytes_, kMeasuredOffset, kLabelWidth, text);
}

std::int32_t PatchRecord::inkLimit() const { return platform::loadLE<std::int32_t>(bytes_, kInkLimitOffset); }

std::int32_t PatchRecord::inkKind() const { return platform::loadLE<std::int32_t>(bytes_, kInkKindOffset); }

std::string PatchRecord::inkName() const { return platform::loadFixedText(bytes_, kInkNameOffset, kInkNameWidth); }

// The ink name runs 32 bytes from byte 12, through the place a patch's spectrum takes from byte
// 20.
void PatchRecord::makeInkHeader(std::int32_t inkLimit, std::int32_t inkKind, std::string_view name) {
  bytes_[0] = kPatchInkHeader;
  platform::storeLE(std::span<std::uint8_t>(bytes_), kInkLimitOffset, inkLimit);
  platform::storeLE(std::span<std::uint8_t>(bytes_), kInkKindOffset, inkKind);
  platform::storeFixedText(bytes_, kInkNameOffset, kInkNameWidth, name);
}

std::array<std::uint8_t, 3> PatchRecord::spotDisplayColour() const {
  return {bytes_[kSpotColourOffset], bytes_[kSpotColourOffset + 1], bytes_[kSpotColourOffset + 2]};
}

// Sample i is the little-endian float at byte 20 + 4 × i. For 16 samples that is bytes 20 to 83.
Spectrum PatchRecord::spectrum() const {
  Spectrum spectrum{};
  for (std::size_t i = 0; i < spectrum.size(); ++i)
    spectrum[i] = platform::loadLE<float>(bytes_, kSpectrumOffset + 4 * i);
  return spectrum;
}

void PatchRecord::setSpectrum(SpectrumView spectrum) {
  for (std::size_t i = 0; i < spectrum.size(); ++i)
    platform::storeLE(std::span<std::uint8_t>(bytes_), kSpectrumOffset + 4 * i, spectrum[i]);
}

std::array<std::uint8_t, 3> PatchRecord::rgb() const {
  return {bytes_[kRgbOffset], bytes_[kRgbOffset + 1], bytes_[kRgbOffset + 2]};
}

void PatchRecord::setRgb(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  bytes_[kRgbOffset] = red;
  bytes_[kRgbOffset + 1] = green;
  bytes_[kRgbOffset + 2] = blue;
}
