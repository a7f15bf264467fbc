#include "caltools/proofing/proofing_profiles.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <optional>
#include <system_error>

#include "layout/layout_view.h"
#include "platform/atomic_file.h"
#include "platform/paths.h"

namespace caltools {
namespace {

namespace fs = std::filesystem;

// The folder's profiles are recognised by the lower-case extension "icc" only.
bool isProfileName(const std::string& name) {
  const std::size_t dot = name.rfind('.');
  return !name.empty() && name.front() != '.' && dot != std::string::npos && name.substr(dot + 1) == "icc";
}

// As a sorted drop-down list orders its entries: without regard to case first.
bool listOrder(const std::string& a, const std::string& b) {
  const auto lower = [](unsigned char c) { return std::tolower(c); };
  const bool less = std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [&](char x, char y) {
    return lower(static_cast<unsigned char>(x)) < lower(static_cast<unsigned char>(y));
  });
  const bool greater = std::lexicographical_compare(b.begin(), b.end(), a.begin(), a.end(), [&](char x, char y) {
    return lower(static_cast<unsigned char>(x)) < lower(static_cast<unsigned char>(y));
  });
  return less || (!greater && a < b);
}

// The name a chosen file takes in the folder. ".icm" is the Windows name of the same ICC
// format, and a file window matches extensions without regard to case: a profile's
// extension becomes ".icc", the one the list shows. Nothing for any other file.
std::optional<std::string> folderNameOf(const std::string& chosenName) {
  const std::size_t dot = chosenName.rfind('.');
  if (dot == std::string::npos) return std::nullopt;
  std::string extension = chosenName.substr(dot + 1);
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (extension != "icc" && extension != "icm") return std::nullopt;
  std::string name = chosenName.substr(0, dot) + ".icc";
  if (!isProfileName(name)) return std::nullopt;
  return name;
}

}  // namespace

ProofingProfiles::ProofingProfiles(LayoutView& page, std::string dataFolder, DialogServices& services)
    : page_(page), folder_(platform::joinPath(dataFolder, kProofingFolderName)), services_(services) {}

int ProofingProfiles::FillProfileList() {
  std::vector<std::string> profiles;
  std::error_code error;
  for (fs::directory_iterator it(folder_, error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (isProfileName(name)) profiles.push_back(name);
  }
  std::sort(profiles.begin(), profiles.end(), listOrder);
  entries_ = {kNoProofing, "Open ...", " "};
  entries_.insert(entries_.end(), profiles.begin(), profiles.end());
  const auto current = std::find(entries_.begin() + kFirstProfile, entries_.end(), page_.ProofingProfile());
  return current == entries_.end() ? kNoneEntry : static_cast<int>(current - entries_.begin());
}

void ProofingProfiles::Open() {
  current_ = FillProfileList();
  selected_ = current_;
  std::error_code ignored;
  fs::create_directories(folder_, ignored);
}

void ProofingProfiles::Select(int index) {
  selected_ = index >= 0 && index < static_cast<int>(entries_.size()) ? index : -1;
  if (selected_ != kOpenEntry) return;
  FileRequest request;
  request.caption = "Open";
  request.filter = "ICC Profiles|*.icc; *.icm||";
  const std::optional<std::string> path = services_.ChooseFileToOpen(request);
  if (path) CopyProfileIn(*path);
  selected_ = current_;
}

void ProofingProfiles::CopyProfileIn(const std::string& path) {
  const std::string chosen = fs::path(path).filename().string();
  const std::optional<std::string> folderName = folderNameOf(chosen);
  if (!folderName) {
    Report("The file " + chosen + " is no ICC profile (.icc or .icm): it was not copied.");
    return;
  }
  const std::string& name = *folderName;
  const fs::path target = fs::path(folder_) / name;
  std::error_code error;
  fs::create_directories(folder_, error);
  // A profile chosen in the folder itself is there already.
  if (!fs::equivalent(path, target, error)) {
    error.clear();
    fs::copy_file(path, target, fs::copy_options::overwrite_existing, error);
  }
  current_ = FillProfileList();
  if (error) {
    Report("The profile " + name + " could not be copied into " + folder_ + ":\n" + error.message());
    return;
  }
  const auto copied = std::find(entries_.begin() + kFirstProfile, entries_.end(), name);
  if (copied != entries_.end()) current_ = static_cast<int>(copied - entries_.begin());
}

void ProofingProfiles::Delete() {
  if (!deleteEnabled()) return;
  const std::string name = entries_[static_cast<std::size_t>(selected_)];
  std::error_code ignored;
  fs::remove(fs::path(folder_) / name, ignored);
  if (selected_ == current_) {
    // The deleted profile is no proofing profile any more, neither now nor at the next start.
    (void)page_.SetProofingProfile("");
    WriteDefault(kNoProofing);
  }
  current_ = FillProfileList();
  selected_ = current_;
}

void ProofingProfiles::Accept() {
  // The separator and an empty selection name no profile: nothing changes.
  if (selected_ < 0 || selected_ == kOpenEntry || selected_ == kFirstProfile - 1) return;
  const std::string chosen = entries_[static_cast<std::size_t>(selected_)];
  if (!WriteDefault(chosen)) return;
  (void)page_.SetProofingProfile(chosen == kNoProofing ? "" : chosen);
}

bool ProofingProfiles::WriteDefault(const std::string& text) {
  std::error_code ignored;
  fs::create_directories(folder_, ignored);
  const platform::Status written =
      platform::replaceFileAtomically(platform::joinPath(folder_, kProofingDefaultFile), text);
  if (!written) Report("The proofing profile could not be stored:\n" + written.error());
  return written.ok();
}

void ProofingProfiles::Report(const std::string& text) {
  services_.ShowMessage(text, "", MessageIcon::kExclamation, MessageButtons::kOk);
}

}  // namespace caltools
