#include "caltools/advanced_settings/advanced_settings_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTableWidget>
#include <QVBoxLayout>

#include "calibration/object/klt_class.h"
#include "caltools/colour_properties/colour_properties_dialog.h"

namespace advanced_settings {
namespace {

QStringList ItemsOf(const std::vector<std::string>& items) {
  QStringList list;
  for (const std::string& item : items) list << QString::fromStdString(item);
  return list;
}

QComboBox* Combo(const std::vector<std::string>& items, int index, bool enabled) {
  auto* box = new QComboBox;
  box->addItems(ItemsOf(items));
  box->setCurrentIndex(index);
  box->setEnabled(enabled);
  return box;
}

enum Column { kName, kColour, kLab, kRgb, kCode, kHex };

}  // namespace

AdvancedSettingsDialog::AdvancedSettingsDialog(SettingsHost& host, const std::string& calibrationName, QWidget* parent)
    : QDialog(parent), services_(this, [](int) {}), settings_(std::make_unique<AdvancedSettings>(host, services_)) {
  opened_ = settings_->Open(calibrationName);
  if (!opened_) return;
  colourList_ = std::make_unique<colour_list::ColourList>(settings_->calibration(), services_);
  editColour = [this](ColorPatchRecord& record) {
    caltools::ColourPropertiesDialog dialog(settings_->calibration(), &record, this);
    return dialog.exec() == QDialog::Accepted;
  };
  setWindowTitle(QString::fromStdString(settings_->title()));
  const SettingsFields& f = settings_->fields;
  const SettingsEnabled& e = settings_->enabled();

  auto* form = new QFormLayout;
  levels_ = new QLineEdit(QString::fromStdString(f.levels));
  form->addRow("Number of levels", levels_);
  saturation_ = new QLineEdit(QString::fromStdString(f.saturation));
  form->addRow("Saturation compression", saturation_);
  inkLimit_ = Combo(InkLimitItems(), f.inkLimitIndex, true);
  form->addRow("RGB ink limiting", inkLimit_);
  ucr_ = Combo(f.ucrItems, f.ucrIndex, true);
  form->addRow("Under Color Removing", ucr_);
  layer_ = Combo(f.layerItems, f.layerIndex, true);
  form->addRow("Default simulation curve", layer_);
  rendering_ = Combo(f.renderingModes, f.renderingModeIndex, e.renderingModes);
  form->addRow("Default rendering mode", rendering_);
  overlay_ = Combo(f.overlayModes, f.overlayModeIndex, e.overlayModes);
  form->addRow("Default overlay mode", overlay_);
  const auto slider = [&](Slider which, int range, QSlider*& widget, QLabel*& text, const char* label) {
    widget = new QSlider(Qt::Horizontal);
    widget->setRange(-range, range);
    widget->setValue(settings_->sliderPosition(which));
    text = new QLabel(QString::fromStdString(settings_->sliderText(which)));
    auto* row = new QHBoxLayout;
    row->addWidget(widget);
    row->addWidget(text);
    form->addRow(label, row);
    connect(widget, &QSlider::valueChanged, this, [this, which, text](int value) {
      settings_->SetSlider(which, value);
      text->setText(QString::fromStdString(settings_->sliderText(which)));
    });
  };
  slider(Slider::kGamma, 19, gamma_, gammaText_, "Gamma");
  slider(Slider::kContrast, 10, contrast_, contrastText_, "Contrast");
  slider(Slider::kBrightness, 10, brightness_, brightnessText_, "Brightness");
  connect(levels_, &QLineEdit::textEdited, this, [this](const QString& text) {
    settings_->LevelsTyped(text.toStdString());
    if (levels_->text().toStdString() != settings_->fields.levels)
      levels_->setText(QString::fromStdString(settings_->fields.levels));
  });
  connect(saturation_, &QLineEdit::textEdited, this, [this](const QString& text) {
    settings_->SaturationTyped(text.toStdString());
    if (saturation_->text().toStdString() != settings_->fields.saturation)
      saturation_->setText(QString::fromStdString(settings_->fields.saturation));
  });

  list_ = new QTableWidget(0, 6);
  list_->setHorizontalHeaderLabels({"Color name", "Color", "Lab", "RGB", "Corvane", "Photoshop"});
  list_->setSelectionBehavior(QAbstractItemView::SelectRows);
  list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  count_ = new QLabel;
  search_ = new QLineEdit;
  auto* add = new QPushButton("Add color...");
  auto* remove = new QPushButton("Delete color");
  connect(add, &QPushButton::clicked, this, &AdvancedSettingsDialog::AddColour);
  connect(remove, &QPushButton::clicked, this, [this] {
    std::vector<int> rows;
    for (const QModelIndex& index : list_->selectionModel()->selectedRows()) rows.push_back(index.row());
    colourList_->SetCurrentRow(list_->currentRow());
    if (colourList_->Delete(rows)) FillList();
  });
  connect(search_, &QLineEdit::editingFinished, this, [this] {
    if (auto row = colourList_->Search(search_->text().toStdString())) list_->selectRow(*row);
  });
  connect(list_, &QTableWidget::cellDoubleClicked, this, [this](int row, int) {
    if (colourList_->Edit(row, editColour)) FillList();
  });
  auto* listButtons = new QHBoxLayout;
  listButtons->addWidget(new QLabel("Search code"));
  listButtons->addWidget(search_);
  listButtons->addWidget(add);
  listButtons->addWidget(remove);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  connect(buttons, &QDialogButtonBox::accepted, this, &AdvancedSettingsDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(list_);
  layout->addWidget(count_);
  layout->addLayout(listButtons);
  layout->addWidget(buttons);
  colourList_->Fill();
  FillList();
}

AdvancedSettingsDialog::~AdvancedSettingsDialog() = default;

void AdvancedSettingsDialog::FillList() {
  list_->setRowCount(0);
  for (int row = 0; row < static_cast<int>(colourList_->rows().size()); ++row) {
    const colour_list::RowTexts t = colourList_->rowTexts(row);
    list_->insertRow(row);
    list_->setItem(row, kName, new QTableWidgetItem(QString::fromStdString(t.name)));
    auto* swatch = new QTableWidgetItem(t.spot ? "SPOT" : "");
    swatch->setBackground(QColor(t.swatch.red, t.swatch.green, t.swatch.blue));
    list_->setItem(row, kColour, swatch);
    const auto joined = [](const std::array<std::string, 3>& parts) {
      return parts[0].empty() ? QString() : QString::fromStdString(parts[0] + " " + parts[1] + " " + parts[2]);
    };
    list_->setItem(row, kLab, new QTableWidgetItem(joined(t.lab)));
    list_->setItem(row, kRgb, new QTableWidgetItem(joined(t.rgb)));
    list_->setItem(row, kCode, new QTableWidgetItem(QString::fromStdString(t.code)));
    list_->setItem(row, kHex, new QTableWidgetItem(QString::fromStdString(t.hex)));
  }
  count_->setText(QString::fromStdString(colourList_->countText()));
}

void AdvancedSettingsDialog::AddColour() {
  if (colourList_->Add(editColour)) FillList();
  count_->setText(QString::fromStdString(colourList_->countText()));
}

void AdvancedSettingsDialog::TakeFields() {
  SettingsFields& f = settings_->fields;
  f.levels = levels_->text().toStdString();
  f.saturation = saturation_->text().toStdString();
  f.inkLimitIndex = inkLimit_->currentIndex();
  f.ucrIndex = ucr_->currentIndex();
  f.layerIndex = layer_->currentIndex();
  f.renderingModeIndex = rendering_->currentIndex();
  f.overlayModeIndex = overlay_->currentIndex();
}

void AdvancedSettingsDialog::accept() {
  TakeFields();
  if (settings_->Accept()) QDialog::accept();
}

}  // namespace advanced_settings
