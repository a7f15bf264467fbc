/*
 * Stands in for DialogServices without showing anything: each call appends what it was asked to a
 * public vector or map, and each answer comes off the front of a public deque that the test fills
 * beforehand. A test scripts answers, paths, colours and key states, runs the code, then inspects
 * messages, toneLists, fileRequests, runningTimers and the wait-cursor counters. A queue that has
 * run dry falls back to a fixed default: the box's first button, or std::nullopt from a chooser.
 */
#pragma once
// Dialog services for the colour tools' logic tests: every message, tone list, chooser
// and timer is recorded; answers, chooser results and key states are scripted.

#include "caltools/dialogs/dialog_services.h"

#include <deque>
#include <map>

namespace caltools {

struct RecordedMessage {
  std::string text;
  std::string caption;
  MessageIcon icon = MessageIcon::kNone;
  MessageButtons buttons = MessageButtons::kOk;
};

class RecordingDialogServices : public DialogServices {
 public:
  // Answers given to the next message boxes in order; when none is left, the box's first
  // button (OK, Yes, Retry or Abort).
  std::deque<MessageAnswer> answers;
  // Handed out in order by the open and save choosers; a std::nullopt entry returns std::nullopt
  // just as an empty queue does.
  std::deque<std::optional<std::string>> filesToOpen;
  std::deque<std::optional<std::string>> filesToSave;
  std::deque<std::optional<RgbColour>> colours;
  bool shiftDown = false;
  bool controlDown = false;

  std::vector<RecordedMessage> messages;
  std::vector<std::vector<Tone>> toneLists;
  std::vector<FileRequest> fileRequests;
  std::map<int, int> runningTimers;  // id -> interval
  // Nesting depth; waitCursorShown counts only steps from 0 to 1, so two nested Begins count once.
  int waitCursorDepth = 0;
  int waitCursorShown = 0;  // how often the cursor turned to waiting

  MessageAnswer ShowMessage(std::string_view text, std::string_view caption, MessageIcon icon,
                            MessageButtons buttons) override {
    messages.push_back({std::string(text), std::string(caption), icon, buttons});
    if (!answers.empty()) {
      const MessageAnswer answer = answers.front();
      answers.pop_front();
      return answer;
    }
    // For example kYesNoCancel gives kYes, kAbortRetryIgnore gives kAbort and kOk gives kOk.
    switch (buttons) {
      case MessageButtons::kYesNo:
      case MessageButtons::kYesNoCancel: return MessageAnswer::kYes;
      case MessageButtons::kRetryCancel: return MessageAnswer::kRetry;
      case MessageButtons::kAbortRetryIgnore: return MessageAnswer::kAbort;
      default: return MessageAnswer::kOk;
    }
  }
  void PlayTones(const std::vector<Tone>& tones) override { toneLists.push_back(tones); }
  bool IsShiftDown() const override { return shiftDown; }
  bool IsControlDown() const override { return controlDown; }
  void BeginWaitCursor() override {
    if (waitCursorDepth++ == 0) ++waitCursorShown;
  }
  void EndWaitCursor() override {
    // An unmatched End is ignored, keeping the depth at zero or above.
    if (waitCursorDepth > 0) --waitCursorDepth;
  }
  std::optional<std::string> ChooseFileToOpen(const FileRequest& request) override {
    return Next(filesToOpen, request);
  }
  std::optional<std::string> ChooseFileToSave(const FileRequest& request) override {
    return Next(filesToSave, request);
  }
  std::optional<RgbColour> ChooseColour(RgbColour) override {
    if (colours.empty()) return std::nullopt;
    auto colour = colours.front();
    colours.pop_front();
    return colour;
  }
  // Starting an id that is already running replaces its interval.
  void StartTimer(int id, int intervalMs) override { runningTimers[id] = intervalMs; }
  void StopTimer(int id) override { runningTimers.erase(id); }

  bool TimerRunning(int id) const { return runningTimers.count(id) != 0; }
  const std::string& LastMessage() const {
    static const std::string none;
    return messages.empty() ? none : messages.back().text;
  }

 private:
  // The request is recorded before the queue is checked, so fileRequests holds every chooser call,
  // even those answered with std::nullopt.
  std::optional<std::string> Next(std::deque<std::optional<std::string>>& queue, const FileRequest& request) {
    fileRequests.push_back(request);
    if (queue.empty()) return std::nullopt;
    auto path = queue.front();
    queue.pop_front();
    return path;
  }
};

}  // namespace caltools
