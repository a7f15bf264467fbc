/*
 * Builds the remarks dialog from a RemarkSettings value: the text edit, the on box, two combo
 * boxes for position and height, and a column listing the remark codes, with "$M" added only when
 * the printer tells its printing mode. Text is shown with line feeds and turned back into CR LF
 * when read. Each edit of the text runs TextEdited, which expands "$S" at once and puts the cursor
 * after the inserted codes. accept copies every widget into settings_ and always closes, refusing
 * no value.
 */
#include "app/options/remarks_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QTextCursor>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The codes the layout writer replaces in remark lines.
constexpr const char* kRemarkCodes =
    "$n = Image name\n$v = Colorway name\n$c = Number of colors\n$s = Image size\n$r = Image resolution\n"
    "$e = Repeat size\n$t = Time\n$d = Day\n$m = Month\n$y = Year\n$C = Calibration name\n$p = Printer\n"
    "$T = Transparent setting\n$R = Printing resolution\n$D = Printing dot size\n$o = Image contrast\n"
    "$S = All Settings";

// Stored remarks separate lines by CR LF; the edit by line feeds.
QString Shown(const std::string& stored) { return QString::fromStdString(stored).replace("\r\n", "\n"); }
// "\r\n" is first folded to "\n", so text already holding CR LF does not become "\r\r\n"; every
// "\n" then becomes "\r\n".
std::string Stored(const QString& shown) {
  QString text = shown;
  return text.replace("\r\n", "\n").replace("\n", "\r\n").toStdString();
}

}  // namespace

RemarksDialog::RemarksDialog(const RemarkSettings& settings, bool printingModeCode, bool transparency,
                             QWidget* parent)
    : QDialog(parent), settings_(settings), transparency_(transparency) {
  setObjectName("remarksDialog");
  setWindowTitle(tr("Print remarks"));
  text_ = new QPlainTextEdit(Shown(settings.text));
  text_->setObjectName("remarkText");
  remarksOn_ = new QCheckBox(tr("Remarks"));
  remarksOn_->setObjectName("remarksOn");
  remarksOn_->setChecked(settings.remarksOn);
  position_ = new QComboBox;
  position_->setObjectName("position");
  position_->addItems({tr("Top"), tr("Bottom")});
  // Index 0 is Top and 1 is Bottom, matching the position values of RemarkSettings.
  position_->setCurrentIndex(settings.position);
  height_ = new QComboBox;
  height_->setObjectName("textHeight");
  // The items read 4, 6, .. 20, so the combo index is the height choice itself.
  for (int choice = 0; choice < RemarkSettings::kHeightChoices; ++choice) height_->addItem(QString::number(4 + 2 * choice));
  height_->setCurrentIndex(settings.heightChoice);
  connect(text_, &QPlainTextEdit::textChanged, this, &RemarksDialog::TextEdited);

  auto* codes = new QVBoxLayout;
  codes->addWidget(new QLabel(QString::fromUtf8(kRemarkCodes)));
  if (printingModeCode) {
    auto* mode = new QLabel(tr("$M = Printing mode"));
    mode->setObjectName("printingModeCode");
    codes->addWidget(mode);
  }
  codes->addStretch();
  auto* form = new QFormLayout;
  form->addRow(remarksOn_);
  form->addRow(tr("Position"), position_);
  form->addRow(tr("Text height (mm)"), height_);
  auto* left = new QVBoxLayout;
  left->addWidget(text_);
  left->addLayout(form);
  auto* columns = new QHBoxLayout;
  columns->addLayout(left, 1);
  columns->addLayout(codes);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(columns);
  layout->addWidget(buttons);
}

void RemarksDialog::TextEdited() {
  const std::string typed = Stored(text_->toPlainText());
  // The comparison is made in stored form. An unchanged result means there is no "$S" or the
  // expansion would pass the limit, and the edit is left alone.
  const std::string expanded = ExpandAllSettingsCode(typed, transparency_);
  if (expanded == typed) return;
  // The cursor goes after the inserted codes.
  const int after = text_->textCursor().position() + Shown(expanded).size() - Shown(typed).size();
  // Blocking the signals keeps setPlainText from running TextEdited again on the text just set.
  const QSignalBlocker quiet(text_);
  text_->setPlainText(Shown(expanded));
  QTextCursor cursor = text_->textCursor();
  // The position is clamped to the text's length, so the cursor never lands past the end.
  cursor.setPosition(std::min(after, static_cast<int>(text_->toPlainText().size())));
  text_->setTextCursor(cursor);
}

void RemarksDialog::accept() {
  settings_.text = Stored(text_->toPlainText());
  settings_.remarksOn = remarksOn_->isChecked();
  settings_.position = position_->currentIndex();
  // currentIndex is -1 when no item is chosen, and max turns that into choice 0.
  settings_.heightChoice = std::max(0, height_->currentIndex());
  QDialog::accept();
}
