/*
 * Keeps the dialog's working copy of one line's position and snap flag and writes them into the
 * shared guide state only in accept. The line is looked up by index on each call, so after
 * deleteLine both accept and deleteLine do nothing.
 */
#include "layout/guide_setting.h"

#include <cmath>

GuideSettingLogic::GuideSettingLogic(GuideState& guides, int index, float position)
    : guides_(guides),
      index_(index),
      value_(static_cast<float>(static_cast<int>(position * 10) / 10.0)),
      valueAtOpening_(value_) {
  if (const GuideLine* guide = line()) snap_ = guide->snap != 0;
}

GuideLine* GuideSettingLogic::line() {
  if (index_ < 0 || index_ >= guides_.count()) return nullptr;
  return &guides_.lines[static_cast<std::size_t>(index_)];
}

void GuideSettingLogic::deleteLine() {
  if (line() == nullptr) return;
  guides_.lines.erase(guides_.lines.begin() + index_);
  if (guides_.selected >= guides_.count()) guides_.selected = -1;
  index_ = -1;
}

void GuideSettingLogic::setAllSnap(bool snap) {
  for (GuideLine& guide : guides_.lines) guide.snap = snap ? 1 : 0;
  snap_ = snap;
}

void GuideSettingLogic::accept() {
  GuideLine* guide = line();
  if (guide == nullptr) return;
  // Comparing with the cut value leaves an untouched position at its full precision.
  if (value_ != valueAtOpening_) (guide->type == GuideType::kVertical ? guide->x : guide->y) = value_;
  guide->snap = snap_ ? 1 : 0;
}
