#pragma once
// What the colour tools' dialogs ask of the desktop: message boxes, the reading signals'
// tones, the Shift key, the wait cursor, the file and colour choosers and their timers.
// The dialogs' plain logic talks only to this interface, so tests drive every branch with
// a recording fake and the widgets use the Qt implementation (caltools/dialogs/
// qt_dialog_services.h).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace caltools {

enum class MessageIcon { kNone, kInformation, kExclamation, kError, kQuestion };
enum class MessageButtons { kOk, kOkCancel, kYesNo, kYesNoCancel, kRetryCancel, kAbortRetryIgnore };
enum class MessageAnswer { kOk, kCancel, kYes, kNo, kRetry, kAbort, kIgnore };

// One tone of a signal; a list of them is played one after the other.
struct Tone {
  int frequencyHz = 0;
  int durationMs = 0;
  bool operator==(const Tone&) const = default;
};

struct RgbColour {
  std::uint8_t red = 0, green = 0, blue = 0;
  bool operator==(const RgbColour&) const = default;
};

// A file chooser's request. `filter` keeps the system's own notation
// ("Color chart (*.xcd)|*.xcd||"): pairs of description and patterns separated by '|'.
struct FileRequest {
  std::string caption;
  std::string filter;
  std::string defaultExtension;  // without or with its dot, added when the name has none
  std::string initialName;       // file name proposed, may hold a folder
  bool overwritePrompt = false;  // save: ask before replacing an existing file
};

class DialogServices {
 public:
  virtual ~DialogServices() = default;

  // A modal message box; an empty caption means the application's name.
  virtual MessageAnswer ShowMessage(std::string_view text, std::string_view caption, MessageIcon icon,
                                    MessageButtons buttons) = 0;
  virtual void PlayTones(const std::vector<Tone>& tones) = 0;
  // Either Shift key: the desktop cannot tell the left one from the right one.
  virtual bool IsShiftDown() const = 0;
  virtual bool IsControlDown() const = 0;
  // Nested calls count: the cursor is normal again after as many ends as begins.
  virtual void BeginWaitCursor() = 0;
  virtual void EndWaitCursor() = 0;
  // The chosen path, or nothing when the operator cancelled.
  virtual std::optional<std::string> ChooseFileToOpen(const FileRequest& request) = 0;
  virtual std::optional<std::string> ChooseFileToSave(const FileRequest& request) = 0;
  virtual std::optional<RgbColour> ChooseColour(RgbColour initial) = 0;
  // Timers deliver `tick(id)` to the dialog that owns these services; starting a running
  // timer again changes its interval.
  virtual void StartTimer(int id, int intervalMs) = 0;
  virtual void StopTimer(int id) = 0;
};

// Shows the wait cursor for the lifetime of a scope.
class WaitCursor {
 public:
  explicit WaitCursor(DialogServices& services) : services_(services) { services_.BeginWaitCursor(); }
  ~WaitCursor() { services_.EndWaitCursor(); }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;

 private:
  DialogServices& services_;
};

// Splits a chooser filter of the system's notation into (description, patterns) pairs.
std::vector<std::pair<std::string, std::string>> SplitFileFilter(std::string_view filter);

}  // namespace caltools
