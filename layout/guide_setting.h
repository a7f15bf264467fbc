#pragma once
// The rules of the dialog that edits one guide line: its position cut to a tenth of a
// millimetre for display, its snap flag, deleting it and switching snapping for all lines.
// A position the operator leaves unchanged keeps its full precision.

#include "layout/guide_state.h"

class GuideSettingLogic {
 public:
  // For line `index` of `guides` at `position` (x of a vertical line, else y).
  GuideSettingLogic(GuideState& guides, int index, float position);

  float value() const { return value_; }
  void setValue(float value) { value_ = value; }
  bool snap() const { return snap_; }
  void setSnap(bool snap) { snap_ = snap; }

  // Removes the line (the later ones move down); the dialog then closes as by Cancel.
  void deleteLine();
  // Every line snaps (or none does); the check box follows.
  void setAllSnap(bool snap);
  // Stores a changed position and the snap flag into the line.
  void accept();

 private:
  GuideLine* line();

  GuideState& guides_;
  int index_;
  float value_;
  float valueAtOpening_;
  bool snap_ = false;
};
