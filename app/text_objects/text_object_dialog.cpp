/*
 * Builds the widgets of the text object dialog and moves values between them and TextObjectLogic,
 * which holds the fields and applies them to the page. ShowFields copies the logic's fields into
 * the widgets after construction and after EditTextObject. InsertOrUpdate reads them back through
 * Typed, which stops at the first unreadable number or refused check, then lets the logic apply
 * them and tells the owner the page changed. Return and Enter move the focus instead of pressing a
 * button.
 */
#include "app/text_objects/text_object_dialog.h"

#include <QComboBox>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <array>
#include <utility>

#include "app/options/field_widgets.h"

TextObjectDialog::TextObjectDialog(LayoutView& page, text_measure::Measurer& measurer, int edition,
                                   std::function<void()> pageChanged, QWidget* parent)
    : QDialog(parent), logic_(page, measurer), edition_(edition), pageChanged_(std::move(pageChanged)) {
  setObjectName("textObjectDialog");
  setWindowTitle(tr("Text object properties"));
  setModal(false);
  // One dialog at a time: it goes when its window closes, and its owner's pointer with it.
  setAttribute(Qt::WA_DeleteOnClose);
  text_ = new QLineEdit;
  text_->setObjectName("text");
  // The same character limit that Check enforces on the typed text.
  text_->setMaxLength(static_cast<int>(TextFields::kMaxTextLength));
  size_ = NewNumberField(0, "size");
  angle_ = NewNumberField(0, "angle");
  // The angle is shown but cannot be edited, so Typed reads back the value that ShowFields put
  // there.
  angle_->setEnabled(false);
  // The text's font is the one it has; the list offers no other.
  font_ = new QComboBox;
  font_->setObjectName("font");
  font_->setEnabled(false);
  red_ = NewNumberField(0, "red");
  green_ = NewNumberField(0, "green");
  blue_ = NewNumberField(0, "blue");
  auto* preview = new QFrame;
  preview->setObjectName("preview");
  preview->setFrameShape(QFrame::StyledPanel);
  preview->setMinimumHeight(40);

  auto* colour = new QHBoxLayout;
  for (QLineEdit* field : {red_, green_, blue_}) colour->addWidget(field);
  auto* form = new QFormLayout;
  form->addRow(tr("Text"), text_);
  form->addRow(tr("Font"), font_);
  form->addRow(tr("Size (mm)"), size_);
  form->addRow(tr("Angle (clockwise)"), angle_);
  form->addRow(tr("Color (RGB)"), colour);
  form->addRow(tr("Preview"), preview);

  insert_ = new QPushButton;
  insert_->setObjectName("insertText");
  // Neither button is auto-default, so no button becomes the dialog's default and Return is left
  // to keyPressEvent.
  insert_->setAutoDefault(false);
  connect(insert_, &QPushButton::clicked, this, &TextObjectDialog::InsertOrUpdate);
  auto* cancel = new QPushButton(tr("Cancel"));
  cancel->setObjectName("cancel");
  cancel->setAutoDefault(false);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(insert_);
  buttons->addWidget(cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addLayout(buttons);
  // At first the widgets show the logic's default fields, in insert mode.
  ShowFields();
}

void TextObjectDialog::ShowFields() {
  const TextFields& fields = logic_.fields();
  text_->setText(QString::fromStdString(fields.text));
  size_->setText(QString::number(fields.size));
  angle_->setText(QString::number(fields.angle));
  font_->clear();
  font_->addItem(QString::fromStdString(fields.font));
  red_->setText(QString::number(fields.red));
  green_->setText(QString::number(fields.green));
  blue_->setText(QString::number(fields.blue));
  // The caption follows the mode: "Update" once EditTextObject has set a target.
  insert_->setText(QString::fromUtf8(logic_.ButtonText().data(), static_cast<qsizetype>(logic_.ButtonText().size())));
}

void TextObjectDialog::EditTextObject(LayoutObject& object) {
  logic_.EditTextObject(object);
  ShowFields();
}

std::optional<TextFields> TextObjectDialog::Typed() {
  // Starting from the logic's fields carries the font over unchanged, since it has no editable
  // field.
  TextFields typed = logic_.fields();
  typed.text = text_->text().toStdString();
  // Each number field is paired with the member it fills; they are read in this order, and the
  // first one that ReadIntegerField does not give a value for ends the read with nothing.
  const std::array<std::pair<QLineEdit*, int*>, 5> numbers = {
      {{size_, &typed.size}, {angle_, &typed.angle}, {red_, &typed.red}, {green_, &typed.green}, {blue_, &typed.blue}}};
  for (const auto& [field, target] : numbers) {
    const std::optional<int> value = ReadIntegerField(*field, *this);
    if (!value) return std::nullopt;
    *target = *value;
  }
  // To pick the field the message points at, the check runs again with the size forced to the
  // smallest valid one: if that copy still fails, the fault is in the text, otherwise it is the
  // size. Example: text "Hi" with size 200; the copy with size 1 passes, so the message goes to
  // the size field.
  if (const std::optional<std::string> refused = TextObjectLogic::Check(typed)) {
    TextFields textOnly = typed;
    textOnly.size = TextFields::kSmallestSize;
    ShowFieldMessage(*this, QString::fromStdString(*refused), TextObjectLogic::Check(textOnly) ? text_ : size_);
    return std::nullopt;
  }
  return typed;
}

void TextObjectDialog::InsertOrUpdate() {
  const std::optional<TextFields> typed = Typed();
  if (!typed) return;
  // pageChanged runs only when something was inserted or updated; only an update closes the
  // dialog, so several texts can be inserted in a row.
  const TextObjectLogic::Outcome outcome = logic_.Apply(*typed, edition_);
  if (outcome != TextObjectLogic::Outcome::kNothing && pageChanged_) pageChanged_();
  if (outcome == TextObjectLogic::Outcome::kUpdated) close();
}

void TextObjectDialog::keyPressEvent(QKeyEvent* event) {
  // Both the main Return key and the keypad Enter move the focus, and the event is accepted so
  // QDialog does not act on it.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    focusNextChild();
    event->accept();
    return;
  }
  // Every other key, Escape included, keeps QDialog's handling.
  QDialog::keyPressEvent(event);
}
