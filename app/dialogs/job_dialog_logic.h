#pragma once
// The rules of the small windows that serve the making of jobs: the job-name dialog, the
// copies dialog and the title of a message shown above every other window. The widgets
// (job_dialogs.h) only show them.

#include <optional>
#include <string>
#include <string_view>

// "Modify layout name": the queue's proposal, edited; OK takes the edited text, Cancel
// keeps nothing. The name's length is the queue's business (it keeps 79 bytes).
class JobNameLogic {
 public:
  static constexpr std::string_view kCaption = "Modify layout name";
  static constexpr std::string_view kLabel = "Job name";

  explicit JobNameLogic(std::string proposal) : name_(std::move(proposal)) {}
  const std::string& proposal() const { return name_; }
  void OnOK(std::string edited) { accepted_ = std::move(edited); }
  // The name taken on OK; nothing before OK or after Cancel.
  const std::optional<std::string>& accepted() const { return accepted_; }

 private:
  std::string name_;
  std::optional<std::string> accepted_;
};

// "Number of copies": a whole number from 1 to 10000; anything else is refused with the
// range message and the dialog stays open. Closed without OK it answers 1.
class CopiesLogic {
 public:
  static constexpr std::string_view kCaption = "Number of copies";
  static constexpr std::string_view kLabel = "Number of copies to print";
  static constexpr int kMinCopies = 1;
  static constexpr int kMaxCopies = 10000;
  static constexpr std::string_view kRangeText = "Please enter an integer between 1 and 10000.";

  int copies() const { return copies_; }
  // False (and the copies stay as they were) unless the text is a number in the range.
  bool OnOK(std::string_view text);

 private:
  int copies_ = kMinCopies;
};

// The title of a topmost message: "<application> - <suffix>".
std::string MessageOnTopTitle(std::string_view application, std::string_view suffix);
