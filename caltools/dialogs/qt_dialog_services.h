#pragma once
// The colour tools' dialog services on the desktop: Qt message boxes and choosers, one
// system beep per tone list (the desktop has no tone generator; the tones go to the debug
// log), and QTimers that deliver their ticks to the owning dialog.

#include "caltools/dialogs/dialog_services.h"

#include <functional>
#include <map>

class QTimer;
class QWidget;

namespace caltools {

class QtDialogServices : public DialogServices {
 public:
  // `parent` owns the message boxes, choosers and timers; `tick` receives each timer's id.
  QtDialogServices(QWidget* parent, std::function<void(int)> tick);
  ~QtDialogServices() override;

  MessageAnswer ShowMessage(std::string_view text, std::string_view caption, MessageIcon icon,
                            MessageButtons buttons) override;
  void PlayTones(const std::vector<Tone>& tones) override;
  bool IsShiftDown() const override;
  bool IsControlDown() const override;
  void BeginWaitCursor() override;
  void EndWaitCursor() override;
  std::optional<std::string> ChooseFileToOpen(const FileRequest& request) override;
  std::optional<std::string> ChooseFileToSave(const FileRequest& request) override;
  std::optional<RgbColour> ChooseColour(RgbColour initial) override;
  void StartTimer(int id, int intervalMs) override;
  void StopTimer(int id) override;

 private:
  QWidget* parent_;
  std::function<void(int)> tick_;
  std::map<int, QTimer*> timers_;
  int waitCursorDepth_ = 0;
};

}  // namespace caltools
