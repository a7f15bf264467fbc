#pragma once
// The job-name dialog, the copies dialog and the topmost message window as Qt widgets
// over their rules (job_dialog_logic.h).

#include <QDialog>
#include <QMessageBox>

#include <optional>
#include <string>
#include <string_view>

#include "app/dialogs/job_dialog_logic.h"

class QLineEdit;

// Questions to the operator belong to the user-interface thread. A thread that waited there
// for an answer could never end while that thread waits to join it (a stop, the exit), and
// every other thread posts its work there: a question asked on another thread is answered
// Cancel at once, with a line in the debug log. True on the user-interface thread.
bool AskedOnUserInterfaceThread(std::string_view question);

class JobNameDialog : public QDialog {
  Q_OBJECT

 public:
  // Opens with the proposal whole selected, so typing replaces it.
  explicit JobNameDialog(const std::string& proposal, QWidget* parent = nullptr);
  const JobNameLogic& logic() const { return logic_; }

  // Runs the dialog modally: the edited name, nothing after Cancel (or when asked on
  // another thread than the user interface's).
  static std::optional<std::string> Ask(const std::string& proposal, QWidget* parent = nullptr);

 private:
  JobNameLogic logic_;
  QLineEdit* edit_ = nullptr;
};

class NumberOfCopiesDialog : public QDialog {
  Q_OBJECT

 public:
  explicit NumberOfCopiesDialog(QWidget* parent = nullptr);
  const CopiesLogic& logic() const { return logic_; }

  // Runs the dialog modally: the copies, 1 when it was closed without OK.
  static int Ask(QWidget* parent = nullptr);

 private:
  void onOk();

  CopiesLogic logic_;
  QLineEdit* edit_ = nullptr;
};

// A message box that stays above the windows of every program, owned by no window, for
// messages that come while the workstation is hidden or behind others.
class MessageOnTop {
 public:
  // Shows the text titled "<application name> - <suffix>" with the buttons and icon and
  // returns the button pressed. An OK brings the workstation's windows forward.
  static QMessageBox::StandardButton Show(std::string_view text, std::string_view suffix, QMessageBox::Icon icon,
                                          QMessageBox::StandardButtons buttons = QMessageBox::Ok);
};
