/*
 * Reads one curve record out of a curves file's bytes, and builds the identity curve in percent,
 * the unit the records store.
 */
#include "calibration/folder/curve_records.h"

#include "platform/byte_order.h"

bool ReadCurveRecord(std::span<const std::uint8_t> file, std::size_t index, std::uint8_t& state, CurveValues& curve) {
  std::size_t offset = index * kCurveRecordLength;
  // Only whole records count: a 2000-byte file holds record 0 alone, so index 1 returns false.
  if (index >= file.size() / kCurveRecordLength) return false;
  state = file[offset];
  for (std::size_t i = 0; i < curve.size(); ++i)
    curve[i] = platform::loadLE<float>(file, offset + kCurveRecordCurveOffset + 4 * i);
  return true;
}

void SetIdentityCurve(CurveValues& curve) {
  for (std::size_t i = 0; i < curve.size(); ++i) curve[i] = static_cast<float>(i) * 100.0F / 255.0F;
}
