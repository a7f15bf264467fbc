/*
 * Builds the Customer window over a CustomerListLogic and serves as that logic's host for
 * warnings, questions and errors. Each widget signal is passed to the logic. After Add or Delete,
 * the combo box is refilled from the logic's entries and selection. OK closes the dialog only when
 * the settings were stored; Cancel, Escape and closing the window restore the customer it opened
 * with.
 */
#include "app/customers/customer_list_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QString text(std::string_view value) { return QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size())); }

}  // namespace

CustomerListDialog::CustomerListDialog(std::string dataFolder, platform::SettingsStore& settings, QWidget* parent)
    : QDialog(parent), logic_(std::move(dataFolder), settings, *this) {
  setWindowTitle(text(CustomerListLogic::kCaption));
  // Open runs before the widgets are filled, so the check box and ShowList reflect the stored
  // choice.
  logic_.Open();

  list_ = new QComboBox(this);
  list_->setObjectName("customers");
  list_->setMinimumWidth(260);
  newName_ = new QLineEdit(this);
  newName_->setObjectName("newName");
  add_ = new QPushButton(tr("Add to list"), this);
  add_->setObjectName("add");
  // These buttons are not auto-default, so Enter does not press them while they have focus.
  add_->setAutoDefault(false);
  auto* remove = new QPushButton(tr("Delete current"), this);
  remove->setObjectName("deleteCurrent");
  remove->setAutoDefault(false);
  ask_ = new QCheckBox(tr("Ask every printing"), this);
  ask_->setObjectName("askEveryPrinting");
  ask_->setChecked(logic_.askEveryPrinting());
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);

  auto* grid = new QGridLayout;
  grid->addWidget(new QLabel(tr("Customer"), this), 0, 0);
  grid->addWidget(list_, 0, 1);
  grid->addWidget(remove, 0, 2);
  grid->addWidget(new QLabel(tr("New customer"), this), 1, 0);
  grid->addWidget(newName_, 1, 1);
  grid->addWidget(add_, 1, 2);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addWidget(ask_);
  layout->addWidget(buttons);

  // activated fires only on the user's choice, not on the setCurrentIndex in ShowList.
  connect(list_, &QComboBox::activated, this, [this](int index) { logic_.Select(index); });
  connect(newName_, &QLineEdit::textChanged, this, [this](const QString& name) {
    // toStdString yields UTF-8, which the logic's character count expects.
    logic_.SetNewName(name.toStdString());
    add_->setEnabled(logic_.addEnabled());
  });
  connect(add_, &QPushButton::clicked, this, [this] {
    logic_.OnAdd();
    ShowList();
  });
  connect(remove, &QPushButton::clicked, this, [this] {
    logic_.OnDeleteCurrent();
    ShowList();
  });
  connect(ask_, &QCheckBox::toggled, this, [this](bool on) { logic_.SetAskEveryPrinting(on); });
  connect(buttons, &QDialogButtonBox::accepted, this, [this] {
    // When storing fails, the logic has already shown the error and the dialog stays open.
    if (logic_.OnOK()) accept();
  });
  connect(buttons, &QDialogButtonBox::rejected, this, [this] {
    logic_.OnCancel();
    reject();
  });
  add_->setEnabled(logic_.addEnabled());
  ShowList();
}

void CustomerListDialog::ShowList() {
  list_->clear();
  for (const std::string& name : logic_.entries()) list_->addItem(text(name));
  // A selection of -1 leaves the combo box with no current item.
  list_->setCurrentIndex(logic_.selection());
}

void CustomerListDialog::showWarning(std::string_view message) {
  QMessageBox::warning(this, windowTitle(), text(message));
}

bool CustomerListDialog::askYesNo(std::string_view question) {
  return QMessageBox::question(this, windowTitle(), text(question), QMessageBox::Yes | QMessageBox::No) ==
         QMessageBox::Yes;
}

void CustomerListDialog::showError(std::string_view message) { QMessageBox::critical(this, windowTitle(), text(message)); }

std::string CustomerListDialog::Ask(std::string dataFolder, platform::SettingsStore& settings, QWidget* parent) {
  CustomerListDialog dialog(std::move(dataFolder), settings, parent);
  // Escape or closing the window rejects without the button box's signal, so OnCancel runs here as
  // well.
  if (dialog.exec() != QDialog::Accepted) dialog.logic_.OnCancel();
  return dialog.logic().chosenCustomer();
}
