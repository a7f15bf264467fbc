#pragma once
// The known customers and the choice of the current one ("Customer"): the names live in
// <data>/customers.list, the choice and whether to ask at every Print in the settings.
//
// customers.list is a run of 1024-byte records, one per customer in list order: two bytes
// of no meaning, then the name, NUL-terminated, in the remaining 1022 bytes. A trailing
// part of a record is ignored. The pseudo-customer "_None_" (no customer) is never stored.
//
// The list keeps its names sorted without regard to letter case, with "_None_" always
// first. The file is rewritten after every Add and Delete, so it matches the list whether
// the dialog then ends with OK or Cancel; the settings change only on OK.

#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"
#include "platform/settings_store.h"

inline constexpr std::string_view kNoCustomer = "_None_";

// "<data>/customers.list".
std::string CustomersFilePath(std::string_view dataFolder);

// The names of the file in its order, without any "_None_". An error when the file cannot
// be opened or read.
platform::Result<std::vector<std::string>> ReadCustomersFile(const std::string& path);
// Replaces the file by one record per name, the bytes around each name zero.
platform::Status WriteCustomersFile(const std::string& path, const std::vector<std::string>& names);

// What the dialog shows besides itself.
class CustomerListHost {
 public:
  virtual ~CustomerListHost() = default;
  virtual void showWarning(std::string_view text) = 0;  // exclamation icon, OK
  virtual bool askYesNo(std::string_view question) = 0;
  virtual void showError(std::string_view text) = 0;
};

class CustomerListLogic {
 public:
  static constexpr std::string_view kCaption = "Customer";
  static constexpr std::string_view kExistsText = "The customer already exist!";
  static constexpr std::string_view kSimilarQuestion = "A similar customer already exist!\nDo you want to continue?";
  static constexpr std::size_t kMaxNameCharacters = 255;

  CustomerListLogic(std::string dataFolder, platform::SettingsStore& settings, CustomerListHost& host);

  // Opening: the list from the file, the entry equal to Customer_LastSelection (ignoring
  // case) selected, or none; the ask box from Customer_AskEveryPrinting.
  void Open();
  // Fills the list from the file; false when it cannot be opened (the list then holds only
  // "_None_").
  bool LoadCustomers();

  // Entry 0 is "_None_".
  const std::vector<std::string>& entries() const { return entries_; }
  // The selected entry, -1 for none.
  int selection() const { return selection_; }
  void Select(int index);

  void SetNewName(std::string name) { newName_ = std::move(name); }
  const std::string& newName() const { return newName_; }
  bool addEnabled() const { return !newName_.empty(); }

  bool askEveryPrinting() const { return askEveryPrinting_; }
  void SetAskEveryPrinting(bool ask) { askEveryPrinting_ = ask; }

  // "Add to list": refuses a name equal to a customer or to "_None_" (ignoring case) and
  // one over 255 characters, asks before a name that begins another customer's name, then
  // adds, selects and saves.
  void OnAdd();
  // "Delete current": the selected customer (never "_None_") is deleted, "_None_" is
  // selected and the file saved.
  void OnDeleteCurrent();
  // OK: the selected entry ("_None_" when none is) becomes the chosen customer and the
  // settings are written. False (reported) when they could not be.
  bool OnOK();
  // Cancel: the chosen customer is the one the dialog opened with.
  void OnCancel();
  const std::string& chosenCustomer() const { return chosen_; }

 private:
  void SaveCustomers();

  std::string path_;
  platform::SettingsStore& settings_;
  CustomerListHost& host_;
  std::vector<std::string> entries_;
  int selection_ = 0;
  std::string newName_;
  bool askEveryPrinting_ = false;
  std::string openedWith_{kNoCustomer};
  std::string chosen_{kNoCustomer};
};
