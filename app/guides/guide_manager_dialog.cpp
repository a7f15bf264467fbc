/*
 * Shows GuideManagerLogic's guide sets in an editable combo and turns each button into a logic
 * call followed by a refresh. Fill rebuilds the list from the logic, and ShowSet copies the show
 * flag and optionally Save's enabled state. redrawGuides_ repaints whenever the lines or their
 * display may have changed. Choosing an item may load a set, reselect the current one, or ask for
 * a file through chooseFile_, which setFileChooser can replace. The edited name reaches the logic
 * on each keystroke.
 */
#include "app/guides/guide_manager_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "layout/preset_folder.h"

namespace {

QString Text(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

GuideManagerDialog::GuideManagerDialog(GuideState& guides, const std::string& dataFolder,
                                       std::function<void()> redrawGuides, QWidget* parent)
    : QDialog(parent), logic_(guides, dataFolder), redrawGuides_(std::move(redrawGuides)), dataFolder_(dataFolder) {
  setWindowTitle(tr("Guide lines manager"));
  // The default chooser captures this, so its file dialog opens over this window.
  chooseFile_ = [this] { return AskFile(); };

  names_ = new QComboBox;
  names_->setObjectName(QStringLiteral("guideName"));
  names_->setEditable(true);
  // NoInsert keeps Enter from adding typed names; the list comes only from the logic.
  names_->setInsertPolicy(QComboBox::NoInsert);
  names_->setMinimumContentsLength(24);
  show_ = new QCheckBox(tr("Show"));
  show_->setObjectName(QStringLiteral("show"));
  save_ = new QPushButton(tr("Save"));
  save_->setObjectName(QStringLiteral("save"));
  auto* remove = new QPushButton(tr("Delete"));
  remove->setObjectName(QStringLiteral("delete"));
  auto* reset = new QPushButton(tr("Reset"));
  reset->setObjectName(QStringLiteral("reset"));
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok);
  buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("ok"));

  auto* form = new QFormLayout;
  form->addRow(tr("Guide name"), names_);
  form->addRow(QString(), show_);
  auto* actions = new QHBoxLayout;
  actions->addWidget(save_);
  actions->addWidget(remove);
  actions->addWidget(reset);
  actions->addStretch();
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addLayout(actions);
  layout->addWidget(buttons);

  // Filled before the signals are connected, so the first fill cannot call Choose or SetName.
  Fill();
  ShowSet(true);

  // activated fires only on a user's choice, so Fill's setCurrentIndex does not re-enter Choose.
  connect(names_, &QComboBox::activated, this, &GuideManagerDialog::Choose);
  // textEdited ignores programmatic changes, so Fill's setEditText does not overwrite the logic's
  // name.
  connect(names_->lineEdit(), &QLineEdit::textEdited, this,
          [this](const QString& text) { logic_.SetName(text.toStdString()); });
  connect(show_, &QCheckBox::clicked, this, [this](bool on) {
    logic_.SetShow(on);
    redrawGuides_();
  });
  connect(save_, &QPushButton::clicked, this, &GuideManagerDialog::Save);
  connect(remove, &QPushButton::clicked, this, &GuideManagerDialog::Delete);
  connect(reset, &QPushButton::clicked, this, &GuideManagerDialog::Reset);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
}

// The list, with the current set's item chosen and its name in the field.
void GuideManagerDialog::Fill() {
  // Blocks the combo's own signals while it is cleared and refilled.
  const QSignalBlocker quiet(names_);
  names_->clear();
  for (const std::string& item : logic_.items()) names_->addItem(Text(item));
  names_->setCurrentIndex(logic_.currentItem());
  names_->setEditText(Text(logic_.name()));
}

// "Save" follows the set only when the dialog opens and when a set is chosen: after Reset
// or Delete it stays, and saving the empty set answers "Operation failed!".
void GuideManagerDialog::ShowSet(bool withSave) {
  show_->setChecked(logic_.show());
  if (withSave) save_->setEnabled(logic_.saveEnabled());
}

void GuideManagerDialog::Choose(int item) {
  switch (logic_.Choose(item)) {
    case GuideManagerLogic::Choice::kReselect:
      // Rebuilds the list to show the current set again, without reloading or redrawing.
      Fill();
      return;
    case GuideManagerLogic::Choice::kAskFile: {
      const QString path = chooseFile_();
      // Cancel in the chooser restores the list with no load and no redraw.
      if (path.isEmpty()) {
        Fill();
        return;
      }
      // A failed read warns, then still falls through to the refresh and redraw.
      if (!logic_.OpenFile(path.toStdString()))
        QMessageBox::warning(this, windowTitle(), tr("The guide lines file %1 cannot be read.").arg(path));
      break;
    }
    case GuideManagerLogic::Choice::kLoaded:
      break;
  }
  Fill();
  ShowSet(true);
  redrawGuides_();
}

QString GuideManagerDialog::AskFile() {
  return QFileDialog::getOpenFileName(this, tr("Select Guidelines file"), Text(PresetFolder(dataFolder_)),
                                      tr("Tessaro II Guidelines (*.gui)"));
}

void GuideManagerDialog::Save() {
  // Saves under the typed text, not the item chosen in the list.
  const GuideManagerLogic::Message answer = logic_.Save(names_->currentText().toStdString());
  if (answer.warning) {
    QMessageBox::warning(this, windowTitle(), Text(answer.text));
    return;
  }
  // The refill makes a newly saved name appear; ShowSet is not called, so Save keeps its enabled
  // state.
  QMessageBox::information(this, windowTitle(), Text(answer.text));
  Fill();
}

void GuideManagerDialog::Delete() {
  // Only an explicit Yes deletes.
  if (QMessageBox::question(this, windowTitle(), tr("Delete selected guideline?")) != QMessageBox::Yes) return;
  // Deletes the set named by the current text.
  logic_.Delete(names_->currentText().toStdString());
  Fill();
  ShowSet(false);
  redrawGuides_();
}

void GuideManagerDialog::Reset() {
  logic_.Reset();
  Fill();
  ShowSet(false);
  redrawGuides_();
}

void RunGuideManager(GuideState& guides, const std::string& dataFolder, std::function<void()> redrawGuides,
                     QWidget* parent) {
  GuideManagerDialog dialog(guides, dataFolder, std::move(redrawGuides), parent);
  // The dialog's result is not used.
  dialog.exec();
}
