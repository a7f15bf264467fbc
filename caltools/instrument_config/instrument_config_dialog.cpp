/*
 * Shows a SpectroConfig as a dialog with model and port lists and a status icon and text. The
 * operator's changes to the lists go to the config's ChooseModel and ChoosePort. The config
 * reports every change back through ShowState, which refills the lists and the status from its
 * state. RunSpectroConfiguration loads the stored model and port and runs the dialog modally. On
 * OK it stores the config's model and port, and a failed store is reported in a message box.
 */
#include "caltools/instrument_config/instrument_config_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QVBoxLayout>

#include "caltools/instrument_calls.h"

namespace caltools {
namespace {

constexpr int kStatusIconSize = 16;

// kNotInstalled, like any value outside the enum, falls through to the information icon.
QStyle::StandardPixmap IconOf(SpectroStatus status) {
  switch (status) {
    case SpectroStatus::kFound: return QStyle::SP_DialogApplyButton;
    case SpectroStatus::kNotFound: return QStyle::SP_MessageBoxCritical;
    case SpectroStatus::kWait: return QStyle::SP_BrowserReload;
    case SpectroStatus::kNotInstalled: break;
  }
  return QStyle::SP_MessageBoxInformation;
}

}  // namespace

SpectroConfigDialog::SpectroConfigDialog(const std::string& modelName, int port, QWidget* parent)
    : QDialog(parent), services_(this, [](int) {}) {
  setWindowTitle(tr("Spectrophotometer Configuration"));
  config_ = std::make_unique<SpectroConfig>(services_, [this] { ShowState(); });

  models_ = new QComboBox(this);
  models_->setObjectName("modelList");
  for (const std::string& model : config_->models()) models_->addItem(QString::fromStdString(model));
  ports_ = new QComboBox(this);
  ports_->setObjectName("portList");
  for (const std::string& entry : SpectroConfig::portEntries()) ports_->addItem(QString::fromStdString(entry));
  statusIcon_ = new QLabel(this);
  statusIcon_->setObjectName("statusIcon");
  statusIcon_->setFixedSize(kStatusIconSize, kStatusIconSize);
  statusText_ = new QLabel(this);
  statusText_->setObjectName("statusText");

  auto* form = new QFormLayout;
  form->addRow(tr("Model:"), models_);
  form->addRow(tr("Port:"), ports_);
  auto* status = new QHBoxLayout;
  status->addWidget(statusIcon_);
  status->addWidget(statusText_, 1);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addLayout(status);
  layout->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  // setCurrentIndex in ShowState also emits currentTextChanged; showing_ keeps those echoes from
  // reaching the config as operator choices, which would feed the config its own state back.
  connect(ports_, &QComboBox::currentTextChanged, this, [this](const QString& entry) {
    if (!showing_) config_->ChoosePort(entry.toStdString());
  });
  connect(models_, &QComboBox::currentTextChanged, this, [this](const QString& model) {
    if (!showing_) config_->ChooseModel(model.toStdString());
  });

  // ShowState writes into the lists and labels, so Initialise, which brings the first state
  // report, is called only after they all exist.
  config_->Initialise(modelName, port);
}

SpectroConfigDialog::~SpectroConfigDialog() = default;

void SpectroConfigDialog::ShowState() {
  showing_ = true;
  // The index matches because models_ was filled in the order of the config's own model list.
  models_->setCurrentIndex(config_->selectedModel());
  // A port with no entry in the list clears the selection (index -1).
  ports_->setCurrentIndex(config_->selectedPortEntry().value_or(-1));
  showing_ = false;
  const SpectroStatus status = config_->status();
  statusText_->setText(QString::fromStdString(config_->statusText()));
  statusIcon_->setPixmap(style()->standardIcon(IconOf(status)).pixmap(kStatusIconSize, kStatusIconSize));
  statusIcon_->setProperty("statusIcon", static_cast<int>(status));
  // Painted now: the instrument's start sequence is about to block the dialog.
  if (isVisible()) repaint();
}

bool RunSpectroConfiguration(QWidget* parent) {
  char name[kSpectroNameSize];
  int port = 0;
  // ReadSpectroSettings zero-fills name first, so with nothing stored the dialog starts with an
  // empty model name and port 0.
  ReadSpectroSettings(name, &port);
  SpectroConfigDialog dialog(name, port, parent);
  if (dialog.exec() != QDialog::Accepted) return false;
  // A failed store is only reported: the result stays true because the operator chose OK.
  if (!WriteSpectroSettings(dialog.config().modelName().c_str(), dialog.config().port())) {
    QtDialogServices services(parent, [](int) {});
    services.ShowMessage("The spectrophotometer settings could not be stored.", "", MessageIcon::kError,
                         MessageButtons::kOk);
  }
  return true;
}

}  // namespace caltools
