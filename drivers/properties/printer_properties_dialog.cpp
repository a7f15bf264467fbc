/*
 * A Qt dialog over a printer_properties::Model. The constructor builds one widget per part of the
 * View: the calibration list and the name edit on one row, the colour mode, 16 head lists in a
 * grid, and one control per plug-in choice. Every handler forwards the operator's action to the
 * model and then calls Show, which refills all widgets from a fresh view. The choice widgets are
 * built once from the first view, so the plug-in's Choices must keep the same count and kinds. OK
 * goes through Model::Accept.
 */
#include "drivers/properties/printer_properties_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

QString Text(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

void Fill(QComboBox& box, const std::vector<std::string>& items, int selected) {
  // Signals stay blocked while the box is cleared and refilled, so a refill does not look like the
  // operator's choice. A selection outside the items shows none (-1).
  const QSignalBlocker quiet(box);
  box.clear();
  for (const std::string& item : items) box.addItem(Text(item));
  box.setCurrentIndex(selected >= 0 && selected < box.count() ? selected : -1);
}

}  // namespace

PrinterPropertiesDialog::PrinterPropertiesDialog(printer_properties::Model& model, MessageTarget& messages,
                                                 QWidget* parent)
    : QDialog(parent), model_(model), messages_(messages) {
  const printer_properties::View first = model_.view();
  auto* layout = new QVBoxLayout(this);

  auto* calibrationRow = new QHBoxLayout;
  calibrationRow->addWidget(new QLabel(tr("Calibration"), this));
  calibration_ = new QComboBox(this);
  calibration_->setObjectName("calibration");
  name_ = new QLineEdit(this);
  name_->setObjectName("calibrationName");
  calibrationRow->addWidget(calibration_, 1);
  calibrationRow->addWidget(name_, 1);
  layout->addLayout(calibrationRow);

  auto* colourGroup = new QGroupBox(tr("Color mode"), this);
  auto* colourLayout = new QHBoxLayout(colourGroup);
  colourMode_ = new QComboBox(colourGroup);
  colourMode_->setObjectName("colourMode");
  // The colour mode texts are added once; Show only sets the index.
  for (const std::string& mode : model_.view().colourModes) colourMode_->addItem(Text(mode));
  colourLayout->addWidget(colourMode_);
  layout->addWidget(colourGroup);

  auto* headsGroup = new QGroupBox(tr("Heads assignment"), this);
  auto* headsLayout = new QGridLayout(headsGroup);
  for (int i = 0; i < printer_properties::kMaxHeadPositions; ++i) {
    auto* box = new QComboBox(headsGroup);
    box->setObjectName(QString("head%1").arg(i + 1));
    auto* label = new QLabel(QString("%1:").arg(i + 1), headsGroup);
    headLabels_[static_cast<std::size_t>(i)] = label;
    // Four rows per column pair: position 5 (i = 4) sits at row 0, columns 2 and 3.
    headsLayout->addWidget(label, i % 4, (i / 4) * 2);
    headsLayout->addWidget(box, i % 4, (i / 4) * 2 + 1);
    heads_[static_cast<std::size_t>(i)] = box;
    // activated fires only on the operator's choice, so the refill in Show does not loop back into
    // the model.
    connect(box, &QComboBox::activated, this, [this, i](int item) {
      model_.ChooseHead(i, item);
      Show();
    });
  }
  layout->addWidget(headsGroup);

  auto* settings = new QFormLayout;
  for (std::size_t i = 0; i < first.choices.size(); ++i) {
    const printer_properties::Choice& choice = first.choices[i];
    // A choice without items becomes a check box. lists_ and checks_ stay parallel, with a null in
    // the one that does not apply.
    if (choice.items.empty()) {
      auto* check = new QCheckBox(Text(choice.label), this);
      check->setObjectName(Text(choice.label));
      settings->addRow(check);
      connect(check, &QCheckBox::toggled, this, [this, i](bool on) {
        model_.SetChoice(i, on ? 1 : 0);
        Show();
      });
      checks_.push_back(check);
      lists_.push_back(nullptr);
    } else {
      auto* list = new QComboBox(this);
      list->setObjectName(Text(choice.label));
      settings->addRow(Text(choice.label), list);
      connect(list, &QComboBox::activated, this, [this, i](int item) {
        model_.SetChoice(i, item);
        Show();
      });
      lists_.push_back(list);
      checks_.push_back(nullptr);
    }
  }
  layout->addLayout(settings);

  auto* reload = new QPushButton(tr("Reload original settings"), this);
  reload->setObjectName("reloadOriginal");
  layout->addWidget(reload);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  ok_ = buttons->button(QDialogButtonBox::Ok);
  layout->addWidget(buttons);

  connect(calibration_, &QComboBox::activated, this, [this](int) {
    // The text is passed rather than the index, because the list is shown sorted and the model
    // finds calibrations by text.
    model_.ChooseCalibration(calibration_->currentText().toStdString());
    Show();
  });
  connect(name_, &QLineEdit::textEdited, this, [this](const QString& text) {
    const printer_properties::NameEdit edit = model_.EditName(text.toStdString());
    // Only a cut name resets the edit's text and shows the error; otherwise the typed text stays
    // as it is.
    if (edit.tooLong) {
      name_->setText(Text(edit.shown));
      messages_.showError(model_.view().caption, printer_properties::kNameTooLongText);
    }
    Show();
  });
  connect(colourMode_, &QComboBox::activated, this, [this](int mode) {
    model_.SetColourMode(mode);
    Show();
  });
  connect(reload, &QPushButton::clicked, this, [this] {
    model_.ReloadOriginalSettings();
    Show();
  });
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  Show();
}

void PrinterPropertiesDialog::Show() {
  const printer_properties::View view = model_.view();
  setWindowTitle(Text(view.caption));
  calibration_->setVisible(!view.newCalibration);
  name_->setVisible(view.newCalibration);
  Fill(*calibration_, view.calibrations.names, view.calibrations.selected);
  // The text is set only when it differs, so the edit is not reset while the operator types.
  if (name_->text().toStdString() != view.name) name_->setText(Text(view.name));
  {
    const QSignalBlocker quiet(colourMode_);
    colourMode_->setCurrentIndex(view.colourMode);
  }
  for (std::size_t i = 0; i < heads_.size(); ++i) {
    Fill(*heads_[i], view.heads[i].names, view.heads[i].selected);
    heads_[i]->setEnabled(view.headEnabled[i]);
    heads_[i]->setVisible(view.headVisible[i]);
    headLabels_[i]->setVisible(view.headVisible[i]);
  }
  // Choices past the widgets built from the first view are ignored.
  for (std::size_t i = 0; i < view.choices.size() && i < lists_.size(); ++i) {
    const printer_properties::Choice& choice = view.choices[i];
    if (lists_[i] != nullptr) {
      Fill(*lists_[i], choice.items, choice.selected);
      lists_[i]->setEnabled(choice.enabled);
    } else {
      const QSignalBlocker quiet(checks_[i]);
      checks_[i]->setChecked(choice.selected != 0);
      checks_[i]->setEnabled(choice.enabled);
    }
  }
  ok_->setEnabled(view.okEnabled);
}

void PrinterPropertiesDialog::accept() {
  // A refused Accept keeps the dialog open.
  if (model_.Accept(messages_)) QDialog::accept();
}
