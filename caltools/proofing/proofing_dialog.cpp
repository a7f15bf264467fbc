/*
 * Shows ProofingProfiles as a combo box with OK and Delete. Each operator action goes to profiles_
 * first, and then ShowState rebuilds the combo from its entries and selection. The showing_ flag
 * stops that rebuild's own index changes from reaching Select. Only accept stores the choice,
 * through Accept.
 */
#include "caltools/proofing/proofing_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/known_folders.h"

namespace caltools {

ProofingDialog::ProofingDialog(LayoutView& page, const std::string& dataFolder, QWidget* parent)
    : QDialog(parent), services_(this, [](int) {}) {
  setWindowTitle(tr("Color proofing "));
  profiles_ = std::make_unique<ProofingProfiles>(page, dataFolder, services_);
  list_ = new QComboBox(this);
  list_->setObjectName("profiles");
  list_->setMinimumWidth(260);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
  delete_ = buttons->addButton(tr("Delete"), QDialogButtonBox::ActionRole);
  delete_->setObjectName("delete");
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(tr("Proofing profile"), this));
  layout->addWidget(list_);
  layout->addWidget(buttons);

  connect(buttons, &QDialogButtonBox::accepted, this, &ProofingDialog::accept);
  connect(delete_, &QPushButton::clicked, this, [this] {
    profiles_->Delete();
    ShowState();
  });
  connect(list_, &QComboBox::currentIndexChanged, this, [this](int index) {
    if (showing_) return;
    profiles_->Select(index);
    ShowState();
  });

  profiles_->Open();
  ShowState();
}

ProofingDialog::~ProofingDialog() = default;

void ProofingDialog::accept() {
  profiles_->Accept();
  QDialog::accept();
}

void ProofingDialog::ShowState() {
  showing_ = true;
  // clear and setCurrentIndex both emit currentIndexChanged, which showing_ keeps from reaching
  // Select.
  list_->clear();
  for (const std::string& entry : profiles_->entries()) list_->addItem(QString::fromStdString(entry));
  list_->setCurrentIndex(profiles_->selected());
  showing_ = false;
  delete_->setEnabled(profiles_->deleteEnabled());
}

void RunProofingDialog(LayoutView& page, QWidget* parent) {
  ProofingDialog dialog(page, platform::dataFolder(), parent);
  dialog.exec();
}

}  // namespace caltools
