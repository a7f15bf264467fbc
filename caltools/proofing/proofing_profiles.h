#pragma once
// The choice of the ICC profile that proofing uses: the profiles of the data folder's
// "Proofing ICC" folder, the current one selected. OK makes the chosen profile the page's
// proofing profile and remembers it in the folder's file `default` ("None" for none);
// the dialog also copies new profiles into the folder and deletes profiles from it.
//
// This is the dialog's plain logic; the widget shows `entries()` in a drop-down list.
// Closing the dialog any other way than OK stores nothing.

#include <string>
#include <vector>

#include "caltools/dialogs/dialog_services.h"

class LayoutView;

namespace caltools {

inline constexpr char kProofingFolderName[] = "Proofing ICC";
inline constexpr char kProofingDefaultFile[] = "default";
inline constexpr char kNoProofing[] = "None";

class ProofingProfiles {
 public:
  // The list's first three entries: "None", "Open ..." (copies a profile in) and a
  // separator; the profiles follow.
  static constexpr int kNoneEntry = 0;
  static constexpr int kOpenEntry = 1;
  static constexpr int kFirstProfile = 3;

  // The page and the services outlive the object.
  ProofingProfiles(LayoutView& page, std::string dataFolder, DialogServices& services);

  // Fills the list, selects the current profile and creates the folder when it is missing.
  void Open();
  // The operator selects entry `index` (-1: none); "Open ..." chooses a profile to copy in:
  // an .icc or .icm file (in any case) is copied as "<name>.icc", replacing a profile of
  // that name, and becomes current; any other file is refused with a message.
  void Select(int index);
  // "Delete": removes the selected profile's file.
  void Delete();
  // OK: stores the selected profile. The dialog ends afterwards whatever happened.
  void Accept();

  const std::vector<std::string>& entries() const { return entries_; }
  int selected() const { return selected_; }
  // The entry counting as the current profile in this dialog (-1 when it left the list).
  int currentIndex() const { return current_; }
  bool deleteEnabled() const { return selected_ >= kFirstProfile; }
  const std::string& folder() const { return folder_; }

 private:
  int FillProfileList();
  void CopyProfileIn(const std::string& path);
  // Replaces `default`; a failure is reported (false).
  bool WriteDefault(const std::string& text);
  void Report(const std::string& text);

  LayoutView& page_;
  std::string folder_;
  DialogServices& services_;
  std::vector<std::string> entries_;
  int selected_ = -1;
  int current_ = 0;
};

}  // namespace caltools
