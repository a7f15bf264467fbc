/*
 * Widgets over a GeneralSettingsLogic that holds the values: the constructor calls Open to load
 * them, and ShowValues copies them into the widgets. Most widgets are read back only on OK, where
 * OnOK copies each one into the logic's values and asks the logic to store them; the dialog stays
 * open with a warning if that fails. Two actions take effect at once instead: clicking the repeat
 * padding box writes that setting immediately, and customer selection runs the customer list and
 * then reloads the customer from the settings.
 */
#include "app/dialogs/general_settings_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "app/dialogs/http_service_dialog.h"

namespace {

// Built from data and size, so a view that is not null-terminated works.
QString Text(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// The range runs from 0 to maximum; setValue clamps any stored value into it.
QSpinBox* NumberBox(const char* name, int maximum, const QString& suffix, QWidget* parent) {
  auto* box = new QSpinBox(parent);
  box->setObjectName(name);
  box->setRange(0, maximum);
  box->setSuffix(suffix);
  return box;
}

}  // namespace

GeneralSettingsDialog::GeneralSettingsDialog(LayoutView& page, int unit, double mediaWidth,
                                             platform::SettingsStore& settings, HttpServiceControl& service,
                                             std::function<void()> chooseCustomer, QWidget* parent)
    : QDialog(parent), logic_(page, unit, mediaWidth, settings, service), chooseCustomer_(std::move(chooseCustomer)) {
  setWindowTitle(Text(GeneralSettingsLogic::kCaption));
  // Must come before the panel is built from logic_.service() and before ShowValues reads
  // values().
  logic_.Open();

  auto* layoutBox = new QGroupBox(tr("Layout"), this);
  repeatPadding_ = new QCheckBox(tr("Ask for image repeat padding"), layoutBox);
  repeatPadding_->setObjectName("askRepeatPadding");
  spaceAfter_ = NumberBox("spaceAfterPrinting", GeneralSettingsLogic::kMaxLength, tr(" mm"), layoutBox);
  printingWidth_ = NumberBox("printingWidth", GeneralSettingsLogic::kMaxLength, tr(" mm"), layoutBox);
  unit_ = new QComboBox(layoutBox);
  unit_->setObjectName("unit");
  // The item's index is the unit value itself, so this order must match the logic's unit numbers.
  unit_->addItems({tr("Millimeters"), tr("Inches"), tr("Centimeters"), tr("Meters")});
  auto* layoutForm = new QFormLayout(layoutBox);
  layoutForm->addRow(repeatPadding_);
  layoutForm->addRow(tr("Space after printing"), spaceAfter_);
  layoutForm->addRow(tr("Printing width"), printingWidth_);
  layoutForm->addRow(tr("Units of measure"), unit_);

  auto* customerBox = new QGroupBox(tr("Customer"), this);
  customer_ = new QLabel(customerBox);
  customer_->setObjectName("customerText");
  askEveryPrinting_ = new QCheckBox(tr("Ask every printing"), customerBox);
  askEveryPrinting_->setObjectName("askEveryPrinting");
  auto* choose = new QPushButton(tr("Customer selection"), customerBox);
  choose->setObjectName("customerSelection");
  // Without this, Enter would open the customer list.
  choose->setAutoDefault(false);
  auto* customerLayout = new QVBoxLayout(customerBox);
  customerLayout->addWidget(customer_);
  auto* customerRow = new QHBoxLayout;
  customerRow->addWidget(askEveryPrinting_);
  customerRow->addStretch();
  customerRow->addWidget(choose);
  customerLayout->addLayout(customerRow);

  auto* costBox = new QGroupBox(tr("Job list costs"), this);
  inkPrice_ = NumberBox("inkPrice", GeneralSettingsLogic::kMaxInkPrice, {}, costBox);
  costWarning_ = new QDoubleSpinBox(costBox);
  costWarning_->setObjectName("costWarning");
  // Three decimals match the thousandths the cost warning is stored in.
  costWarning_->setDecimals(3);
  costWarning_->setRange(0, GeneralSettingsLogic::kMaxCostWarning);
  auto* costForm = new QFormLayout(costBox);
  costForm->addRow(tr("Ink price per liter"), inkPrice_);
  costForm->addRow(tr("Cost warning threshold"), costWarning_);

  panel_ = new HttpServicePanel(logic_.service(),
                                {tr("Start HTTP service"), tr("Stop HTTP service"), tr("Enable at software startup")},
                                this);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(layoutBox);
  layout->addWidget(customerBox);
  layout->addWidget(costBox);
  layout->addWidget(panel_);
  layout->addWidget(buttons);

  // clicked fires only on a user click, not on the setChecked in ShowValues, so showing the values
  // writes nothing.
  connect(repeatPadding_, &QCheckBox::clicked, this, [this](bool on) {
    if (platform::Status written = logic_.SetAskRepeatPadding(on); !written)
      QMessageBox::warning(this, windowTitle(), Text(written.error()));
    panel_->showState();
  });
  connect(choose, &QPushButton::clicked, this, [this] {
    // The list stores its own choice; the customer is then read back from the settings.
    chooseCustomer_();
    logic_.CustomerListClosed();
    customer_->setText(Text(logic_.customerText()));
    // Only the customer widgets are refreshed, so the other unsaved edits stay.
    askEveryPrinting_->setChecked(logic_.values().askEveryPrinting);
  });
  connect(buttons, &QDialogButtonBox::accepted, this, &GeneralSettingsDialog::OnOK);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  ShowValues();
}

void GeneralSettingsDialog::ShowValues() {
  const GeneralSettingsValues& values = logic_.values();
  repeatPadding_->setChecked(values.askRepeatPadding);
  spaceAfter_->setValue(values.spaceAfterPrinting);
  printingWidth_->setValue(values.printingWidth);
  unit_->setCurrentIndex(values.unit);
  customer_->setText(Text(logic_.customerText()));
  askEveryPrinting_->setChecked(values.askEveryPrinting);
  inkPrice_->setValue(values.inkPrice);
  costWarning_->setValue(values.costWarning);
}

void GeneralSettingsDialog::OnOK() {
  GeneralSettingsValues& values = logic_.values();
  values.askRepeatPadding = repeatPadding_->isChecked();
  values.spaceAfterPrinting = spaceAfter_->value();
  values.printingWidth = printingWidth_->value();
  values.unit = unit_->currentIndex();
  values.askEveryPrinting = askEveryPrinting_->isChecked();
  values.inkPrice = inkPrice_->value();
  values.costWarning = costWarning_->value();
  // The page is already changed by then; only the stored settings may be incomplete.
  if (platform::Status stored = logic_.OnOK(); !stored) {
    QMessageBox::warning(this, windowTitle(), tr("The settings were not stored: ") + Text(stored.error()));
    return;
  }
  accept();
}
