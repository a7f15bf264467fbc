// The main window's option commands: the colour chip and remark switches and dialogs,
// the mirror switch, the head band, the auto-place spacing, the multiple copies and the
// text objects dialog, with the Options menu that shows them. What they do lives in
// OptionCommands.

#include "app/main_frame/main_frame.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include "app/options/option_commands.h"

void MainFrame::CreateOptionCommands() {
  using namespace option_command;
  options_ = std::make_unique<OptionCommands>(app_, this, [this] { PageChanged(); });
  // Each command captures its own id by value and passes it to options_->Run. The text is
  // translated when the command is registered, and the flag only sets whether the action can be
  // checked.
  const auto add = [this](int id, const char* text, bool checkable, const QKeySequence& key = {}) {
    AddCommand(id, tr(text), key, [this, id] { options_->Run(id); })->setCheckable(checkable);
  };
  add(kColorChips, "Color chips", true);
  add(kChipsLeft, "Left", true);
  add(kChipsRight, "Right", true);
  add(kChipsTop, "Top", true);
  add(kChipsBottom, "Bottom", true);
  add(kChipCodes, "Codes", true);
  add(kRemarksLine, "Remarks line", true);
  add(kChipProperties, "Properties", false);
  add(kPrintColorChips, "Print color chips...", false);
  add(kPrintRemarks, "Print remarks...", false);
  add(kRemarksText, "Remarks line text...", false);
  add(kMirrorX, "Mirror layout on X axis", true);
  // These commands call their own OptionCommands methods instead of Run. Only the head band
  // command among them can be checked.
  AddCommand(kPrintHeadBand, tr("Print head band..."), {}, [this] { options_->HeadBand(); })->setCheckable(true);
  AddCommand(kAutoPlaceSetup, tr("&AutoPlace setup..."), QKeySequence(Qt::CTRL | Qt::Key_A),
             [this] { options_->AutoPlaceSetup(); });
  AddCommand(kMultipleCopies, tr("Multiple copies"), {}, [this] { options_->MultipleCopies(); })
      ->setToolTip(tr("Multiple copies of the selected object"));
  AddCommand(kEditTextObject, tr("Edit text object ..."), {}, [this] { options_->ShowTextObjectDialog(); });
}

// The commands must already be registered by CreateOptionCommands, since each menu entry is looked
// up by its id.
void MainFrame::CreateOptionsMenu() {
  using namespace option_command;
  QMenu* options = menuBar()->addMenu(tr("&Options"));
  options->setObjectName("optionsMenu");
  for (int id : {kColorChips, kChipsLeft, kChipsRight, kChipsTop, kChipsBottom, kChipCodes, kRemarksLine})
    options->addAction(commandAction(id));
  options->addSeparator();
  for (int id : {kPrintColorChips, kPrintRemarks, kPrintHeadBand}) options->addAction(commandAction(id));
  options->addSeparator();
  options->addAction(commandAction(kMirrorX));
  options->addSeparator();
  for (int id : {kAutoPlaceSetup, kEditTextObject}) options->addAction(commandAction(id));
  // Checks and enabled states are refreshed each time the menu opens, so they follow option
  // changes made since it was last shown.
  connect(options, &QMenu::aboutToShow, this, &MainFrame::UpdateCommandStates);
}

// Copies the enabled and checked state that OptionCommands reports for the id. options_ exists
// only after CreateOptionCommands has run.
CommandState MainFrame::OptionState(int commandId) const {
  const OptionItemState item = options_->State(commandId);
  return {item.enabled, item.checked};
}
