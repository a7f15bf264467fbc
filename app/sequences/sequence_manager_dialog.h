#pragma once
// The "Sequence manager" window: five lines of repeat, calibration and white mode, the
// "Enable" box, Load ..., Save ..., Print and OK, over SequenceManagerLogic.

#include <QDialog>

#include <array>
#include <functional>
#include <optional>

#include "app/sequences/sequence_manager.h"

class QCheckBox;
class QComboBox;

class SequenceManagerDialog : public QDialog {
  Q_OBJECT

 public:
  // `print` queues a sequence at once (the Print command's sequence); the dialog opens on
  // last.wzs.
  SequenceManagerDialog(SequenceManagerLogic logic, std::function<void(const PrintSequence&)> print,
                        QWidget* parent = nullptr);

  const SequenceManagerLogic& logic() const { return logic_; }
  // A line's clip-mask choice: 0 "None", 1 "Use alpha plane", 2 "Create clip mask". Its box
  // is kept hidden, and no job uses the choice yet.
  int clipMask(int line) const;
  // The sequence handed over on OK; nothing after Cancel or Print, which leave the held
  // sequence as it was.
  const std::optional<PrintSequence>& accepted() const { return accepted_; }

 private:
  struct LineBoxes {
    QComboBox* repeat = nullptr;
    QComboBox* calibration = nullptr;
    QComboBox* whiteMode = nullptr;
    QComboBox* clipMask = nullptr;  // hidden
  };

  void ShowLines();
  void OnLoad();
  void OnSave();

  SequenceManagerLogic logic_;
  std::function<void(const PrintSequence&)> print_;
  std::array<LineBoxes, PrintSequence::kLines> lines_;
  QCheckBox* enable_ = nullptr;
  std::optional<PrintSequence> accepted_;
};
