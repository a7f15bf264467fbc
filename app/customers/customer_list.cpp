/*
 * Reads and writes customers.list and applies the Customer dialog's rules to an in-memory list
 * whose entry 0 is always "_None_". LoadCustomers sorts the file's names behind that entry. OnAdd
 * inserts at the sorted place and OnDeleteCurrent removes; each then calls SaveCustomers, which
 * writes every entry but the first. Open runs first and reads the last selection and ask flag,
 * which only OnOK writes back.
 */
#include "app/customers/customer_list.h"

#include <algorithm>
#include <iterator>

#include "platform/atomic_file.h"
#include "platform/byte_order.h"
#include "platform/paths.h"
#include "platform/regular_file.h"

namespace {

constexpr const char* kSettingsKey = "SOFTWARE\\QVR\\Tessaro II\\Settings";
constexpr const char* kLastSelection = "Customer_LastSelection";
constexpr const char* kAskEveryPrinting = "Customer_AskEveryPrinting";

constexpr std::size_t kRecordBytes = 1024;
constexpr std::size_t kNameOffset = 2;
constexpr std::size_t kNameBytes = kRecordBytes - kNameOffset;

// Only ASCII letters are folded; bytes of multi-byte UTF-8 characters pass unchanged.
char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool equalIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lower(x) == lower(y); });
}

bool beginsIgnoringCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && equalIgnoringCase(text.substr(0, prefix.size()), prefix);
}

// The list's order: bytes as unsigned values, letters without regard to case; names that
// differ only in case keep a fixed order by their bytes.
bool before(const std::string& a, const std::string& b) {
  const auto folded = [](char x, char y) {
    return static_cast<unsigned char>(lower(x)) < static_cast<unsigned char>(lower(y));
  };
  if (std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), folded)) return true;
  if (std::lexicographical_compare(b.begin(), b.end(), a.begin(), a.end(), folded)) return false;
  // Names equal when folded fall back to plain byte order. For example, "ABC" sorts before "abc",
  // so the order stays total.
  return a < b;
}

std::size_t characterCount(std::string_view text) {
  // Counts every byte that is not a UTF-8 continuation byte (10xxxxxx), so "é", which is two
  // bytes, counts as one character.
  return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

}  // namespace

std::string CustomersFilePath(std::string_view dataFolder) { return platform::joinPath(dataFolder, "customers.list"); }

platform::Result<std::vector<std::string>> ReadCustomersFile(const std::string& path) {
  platform::Result<platform::RegularFileStream> file = platform::RegularFileStream::open(path);
  if (!file) return platform::Error{file.error()};
  std::istream& in = file->stream();
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return platform::Error{"cannot read " + path};
  std::vector<std::string> names;
  // Only whole 1024-byte records are read; a trailing partial record is skipped.
  for (std::size_t at = 0; at + kRecordBytes <= bytes.size(); at += kRecordBytes) {
    const std::string_view field(bytes.data() + at + kNameOffset, kNameBytes);
    // A name ends at its first NUL, or at 1022 bytes when there is none.
    std::string name(field.substr(0, field.find('\0')));
    // A stored "_None_" in any letter case is dropped, so it cannot appear beside entry 0.
    if (!equalIgnoringCase(name, kNoCustomer)) names.push_back(std::move(name));
  }
  return names;
}

platform::Status WriteCustomersFile(const std::string& path, const std::vector<std::string>& names) {
  // The buffer is zero-filled, so the two leading bytes and the padding after each name are zero.
  std::vector<std::uint8_t> bytes(names.size() * kRecordBytes, 0);
  for (std::size_t i = 0; i < names.size(); ++i)
    platform::storeFixedText(bytes, i * kRecordBytes + kNameOffset, kNameBytes, names[i]);
  return platform::replaceFileAtomically(path, bytes);
}

CustomerListLogic::CustomerListLogic(std::string dataFolder, platform::SettingsStore& settings, CustomerListHost& host)
    : path_(CustomersFilePath(dataFolder)), settings_(settings), host_(host), entries_{std::string(kNoCustomer)} {}

bool CustomerListLogic::LoadCustomers() {
  // The list is reset before reading, so a failed read leaves only "_None_".
  entries_.assign(1, std::string(kNoCustomer));
  platform::Result<std::vector<std::string>> names = ReadCustomersFile(path_);
  if (!names) return false;
  std::stable_sort(names->begin(), names->end(), before);
  entries_.insert(entries_.end(), names->begin(), names->end());
  return true;
}

void CustomerListLogic::Open() {
  // The load result is ignored here; an unreadable file just gives a list with no customers.
  LoadCustomers();
  openedWith_ = settings_.readString(kSettingsKey, kLastSelection).value_or(std::string(kNoCustomer));
  chosen_ = openedWith_;
  selection_ = -1;
  // The selection stays -1 when the stored name is not in the list.
  for (std::size_t i = 0; i < entries_.size(); ++i)
    if (equalIgnoringCase(entries_[i], openedWith_)) {
      selection_ = static_cast<int>(i);
      break;
    }
  // A missing value counts as off.
  askEveryPrinting_ = settings_.readDword(kSettingsKey, kAskEveryPrinting).value_or(0) != 0;
}

void CustomerListLogic::Select(int index) {
  // An out-of-range index clears the selection.
  selection_ = index >= 0 && index < static_cast<int>(entries_.size()) ? index : -1;
}

void CustomerListLogic::OnAdd() {
  if (newName_.empty()) return;
  if (characterCount(newName_) > kMaxNameCharacters) {
    host_.showWarning("A customer name has at most 255 characters.");
    return;
  }
  // This check includes entry 0, so "_none_" is refused like any existing customer.
  if (std::any_of(entries_.begin(), entries_.end(), [&](const std::string& e) { return equalIgnoringCase(e, newName_); })) {
    host_.showWarning(kExistsText);
    return;
  }
  // The prefix test skips "_None_". For example, adding "Ann" while "Anna Ltd" exists asks first.
  const bool similar = std::any_of(entries_.begin() + 1, entries_.end(),
                                   [&](const std::string& e) { return beginsIgnoringCase(e, newName_); });
  if (similar && !host_.askYesNo(kSimilarQuestion)) return;
  // Searching from entry 1 keeps "_None_" first whatever the new name sorts as.
  const auto at = std::upper_bound(entries_.begin() + 1, entries_.end(), newName_, before);
  const auto added = entries_.insert(at, newName_);
  selection_ = static_cast<int>(added - entries_.begin());
  SaveCustomers();
}

void CustomerListLogic::OnDeleteCurrent() {
  // Neither "_None_" (0) nor no selection (-1) can be deleted.
  if (selection_ <= 0) return;
  entries_.erase(entries_.begin() + selection_);
  selection_ = 0;
  SaveCustomers();
}

void CustomerListLogic::SaveCustomers() {
  const std::vector<std::string> names(entries_.begin() + 1, entries_.end());
  // A failed write is reported, but the change stays in the shown list.
  if (platform::Status written = WriteCustomersFile(path_, names); !written)
    host_.showError("The customer list was not saved: " + written.error());
}

bool CustomerListLogic::OnOK() {
  // With nothing selected, the chosen customer is "_None_".
  chosen_ = selection_ >= 0 ? entries_[static_cast<std::size_t>(selection_)] : std::string(kNoCustomer);
  platform::Status stored = settings_.setString(kSettingsKey, kLastSelection, chosen_);
  // The ask flag is written only after the selection was stored.
  if (stored) stored = settings_.setDword(kSettingsKey, kAskEveryPrinting, askEveryPrinting_ ? 1 : 0);
  if (!stored) {
    host_.showError("The customer choice was not stored: " + stored.error());
    return false;
  }
  return true;
}

void CustomerListLogic::OnCancel() { chosen_ = openedWith_; }
