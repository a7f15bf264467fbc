/*
 * Keeps the guide-set dialog's item list and applies its commands to a shared GuideState. Refill
 * rebuilds the list from the preset folder's "gui" sets, after the two fixed items. Save and
 * Delete refill it, so the list follows the folder. Choose turns an item index into a Choice,
 * loading and renaming the set for stored entries. currentItem searches only the stored entries
 * for the set's name.
 */
#include "app/guides/guide_manager_logic.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "layout/guide_sets.h"
#include "layout/preset_folder.h"
#include "platform/byte_order.h"

GuideManagerLogic::GuideManagerLogic(GuideState& guides, std::string dataFolder)
    : guides_(guides), dataFolder_(std::move(dataFolder)) {
  Refill();
}

void GuideManagerLogic::Refill() {
  // The two fixed entries sit at kOpenItem and kBlankItem, so stored names start at index 2.
  items_ = {"Open ...", " "};
  for (std::string& name : ListPresets(PresetFolder(dataFolder_), "gui")) items_.push_back(std::move(name));
}

int GuideManagerLogic::currentItem() const {
  // The search starts past the blank item, so a set named " " or "Open ..." gives -1 rather than a
  // fixed entry.
  const auto found = std::find(items_.begin() + kBlankItem + 1, items_.end(), guides_.name);
  return found == items_.end() ? -1 : static_cast<int>(found - items_.begin());
}

void GuideManagerLogic::SetName(const std::string& text) {
  // Cutting at a character boundary keeps a multi-byte character from being split at the kMaxName
  // limit.
  guides_.name = std::string(platform::cutAtCharBoundary(text, GuideState::kMaxName));
}

void GuideManagerLogic::SetShow(bool show) {
  if (show) {
    guides_.flags |= GuideState::kShowLines;
  } else {
    guides_.flags &= ~GuideState::kShowLines;
  }
}

GuideManagerLogic::Message GuideManagerLogic::Save(const std::string& nameText) {
  SetName(nameText);
  // On failure the list is not refilled, but the name set just above stays on the set.
  if (!SaveGuideLineSet(guides_, dataFolder_)) return {"Operation failed!", true};
  Refill();
  return {"Guide lines environment saved!", false};
}

void GuideManagerLogic::Delete(const std::string& nameText) {
  // Only a name accepted by IsPresetName builds a path. The error code takes any failure, such as
  // a missing file, so remove does not throw, and the set is emptied either way.
  if (IsPresetName(nameText)) {
    std::error_code error;
    std::filesystem::remove(PresetFolder(dataFolder_) + "/" + nameText + ".gui", error);
  }
  ClearGuideSet(guides_);
  Refill();
}

void GuideManagerLogic::Reset() { ClearGuideSet(guides_); }

GuideManagerLogic::Choice GuideManagerLogic::Choose(int item) {
  if (item == kOpenItem) return Choice::kAskFile;
  // The blank item, negative indexes and indexes past the end all ask for a reselect. For example,
  // with 4 items, item 4 gives kReselect.
  if (item <= kBlankItem || item >= static_cast<int>(items_.size())) return Choice::kReselect;
  const std::string& chosen = items_[static_cast<std::size_t>(item)];
  // The load's result is not checked; the set is renamed and kLoaded returned regardless.
  LoadGuideLineSet(guides_, dataFolder_, chosen);
  // The set is named after the file chosen, even when a copied file names it otherwise,
  // so that Save writes back where it came from.
  SetName(chosen);
  return Choice::kLoaded;
}

bool GuideManagerLogic::OpenFile(const std::string& path) { return OpenGuideSetFile(guides_, path); }
