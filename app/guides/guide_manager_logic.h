#pragma once
// The rules of the guide set manager: the list of stored sets (with "Open ..." and a blank
// item before them), choosing, saving, deleting and resetting the current set, and
// switching its display. The dialog only shows the answers; after every change to the
// lines or their display it redraws the guides.

#include <string>
#include <vector>

#include "layout/guide_state.h"

class GuideManagerLogic {
 public:
  static constexpr int kOpenItem = 0;   // "Open ...": a set file chosen anywhere
  static constexpr int kBlankItem = 1;  // " ": chooses nothing

  // The guide set and the data folder outlive the logic.
  GuideManagerLogic(GuideState& guides, std::string dataFolder);

  // "Open ...", " ", then the names of the stored sets.
  const std::vector<std::string>& items() const { return items_; }
  // The item of the current set's name, -1 when it is not listed.
  int currentItem() const;
  // Lists the stored sets again.
  void Refill();

  const std::string& name() const { return guides_.name; }
  bool show() const { return guides_.visible(); }
  // Only a set with lines can be saved.
  bool saveEnabled() const { return !guides_.lines.empty(); }

  // Typing in the name field names the set (cut to 31 bytes).
  void SetName(const std::string& text);
  void SetShow(bool show);

  struct Message {
    std::string text;
    bool warning = false;
  };
  // Save: the set takes `nameText` as its name and is written; the answer to show.
  Message Save(const std::string& nameText);
  // Delete (after the operator agreed): the set file named `nameText` is removed and the
  // set emptied.
  void Delete(const std::string& nameText);
  // Reset: the set is emptied; no file is touched.
  void Reset();

  enum class Choice {
    kReselect,  // the blank item: show the current set's item again, nothing else
    kAskFile,   // "Open ...": ask for a file, then OpenFile or Reselect on Cancel
    kLoaded,    // a stored set was loaded
  };
  Choice Choose(int item);
  // "Open ..." with the file chosen: the set is read from it and named after it. False
  // when the file cannot be read (the set is as it was).
  bool OpenFile(const std::string& path);

 private:
  GuideState& guides_;
  std::string dataFolder_;
  std::vector<std::string> items_;
};
