/*
 * Builds the advanced settings window over an AdvancedSettings object and the calibration's colour
 * list group, and copies the widgets' state back into the settings' fields. The constructor opens
 * the calibration first and builds no widgets when that fails. Each keystroke in a text field goes
 * to the settings, which may rewrite the value, and the field then shows the rewritten text.
 * Sliders apply at once. Combo boxes are read only by TakeFields, which runs before printing the
 * result, importing an ICC profile and accepting. ShowModes fills the rendering, overlay and
 * intent boxes from the fields, both while building and after a successful ICC import.
 */
#include "caltools/advanced_settings/advanced_settings_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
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

void Fill(QComboBox* box, const std::vector<std::string>& items, int index, bool enabled) {
  // Signals are blocked so that clearing and refilling the box emits no index changes into
  // connected handlers.
  const QSignalBlocker quiet(box);
  box->clear();
  box->addItems(ItemsOf(items));
  box->setCurrentIndex(index);
  box->setEnabled(enabled);
}

QComboBox* Combo(const std::vector<std::string>& items, int index, bool enabled) {
  auto* box = new QComboBox;
  Fill(box, items, index, enabled);
  return box;
}

// Typing in a field whose text the settings may rewrite (a value above its limit).
void FollowTyping(QLineEdit* field, std::function<std::string(const std::string&)> typed) {
  // textEdited fires only on user edits, not on setText, so writing the rewritten text back does
  // not call the handler again; setText runs only when the text differs, so the cursor is not
  // moved on ordinary typing.
  QObject::connect(field, &QLineEdit::textEdited, field, [field, typed = std::move(typed)](const QString& text) {
    const QString shown = QString::fromStdString(typed(text.toStdString()));
    if (shown != text) field->setText(shown);
  });
}

// The position in this list is the value stored in fields.renderingIntent, as ShowModes and
// TakeFields use it.
const std::vector<std::string> kIntents{"Perceptual", "Relative colorimetric", "Saturation", "Absolute colorimetric"};
// Positions are the values of fields.searchMode.
const std::vector<std::string> kSearchModes{"Minimum distance", "Ray tracing"};
// Positions are the values of fields.ditherFilter.
const std::vector<std::string> kDitherFilters{"Disable", "Enable"};

}  // namespace

AdvancedSettingsDialog::AdvancedSettingsDialog(SettingsHost& host, const std::string& calibrationName, QWidget* parent,
                                               SettingsWindowRunners runners)
    : QDialog(parent),
      services_(this, [](int) {}),
      settings_(std::make_unique<AdvancedSettings>(host, services_)),
      runners_(std::move(runners)) {
  opened_ = settings_->Open(calibrationName);
  // On failure no widget is built and every widget pointer stays null, so the caller must check
  // opened() before running the dialog or using its accessors.
  if (!opened_) return;
  editColour = [this](ColorPatchRecord& record) {
    caltools::ColourPropertiesDialog dialog(settings_->calibration(), &record, this);
    return dialog.exec() == QDialog::Accepted;
  };
  setWindowTitle(QString::fromStdString(settings_->title()));

  colour_list::ColourListRunners listRunners;
  // Calls through the member rather than copying it, so a replacement assigned to editColour after
  // construction (as tests do) is the one the colour list uses.
  listRunners.editColour = [this](ColorPatchRecord& record) { return editColour(record); };
  listRunners.placeChart = runners_.placeChart;
  colours_ = new colour_list::ColourListGroup(settings_->calibration(), services_, std::move(listRunners));

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  connect(buttons, &QDialogButtonBox::accepted, this, &AdvancedSettingsDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* columns = new QHBoxLayout;
  auto* left = new QVBoxLayout;
  // The Build functions read the fields and store the widget pointers that TakeFields reads later,
  // so all of them must run before any TakeFields call.
  left->addLayout(BuildExtraBlack());
  left->addLayout(BuildConversion());
  left->addLayout(BuildTone());
  left->addLayout(BuildProfileButtons());
  left->addStretch();
  columns->addLayout(left);
  // Stretch factor 1 gives the colour list all spare width.
  columns->addWidget(colours_, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(columns);
  layout->addWidget(buttons);
}

AdvancedSettingsDialog::~AdvancedSettingsDialog() = default;

QLayout* AdvancedSettingsDialog::BuildExtraBlack() {
  const SettingsFields& f = settings_->fields;
  const SettingsEnabled& e = settings_->enabled();
  auto* grid = new QGridLayout;
  levels_ = new QLineEdit(QString::fromStdString(f.levels));
  printResult_ = new QPushButton("Print result");
  printResult_->setEnabled(e.printResult);
  auto* printSamples = new QPushButton("Print samples");
  grid->addWidget(new QLabel("Number of levels"), 0, 0);
  grid->addWidget(levels_, 0, 1);
  grid->addWidget(printResult_, 0, 2);
  grid->addWidget(printSamples, 0, 3);
  if (e.densityFields > 0) grid->addWidget(new QLabel("Ink densities"), 1, 0);
  // Only inks 1 to densityFields get a field; the others keep null pointers, which TakeFields and
  // densityField respect.
  for (int ink = 1; ink <= e.densityFields; ++ink) {
    densities_[ink] = new QLineEdit(QString::fromStdString(f.densities[ink]));
    // Two inks per row: ink 1 gives row 1, column 1; ink 2 gives row 1, column 3; ink 3 gives row
    // 2, column 1. The label goes in that column and the field to its right.
    const int row = 1 + (ink - 1) / 2, column = 1 + 2 * ((ink - 1) % 2);
    grid->addWidget(new QLabel(QString::fromStdString(f.inkLabels[ink])), row, column);
    grid->addWidget(densities_[ink], row, column + 1);
    FollowTyping(densities_[ink], [this, ink](const std::string& text) {
      settings_->DensityTyped(ink, text);
      // The field shows the stored value after the settings took the text, which may differ from
      // what was typed.
      return settings_->fields.densities[ink];
    });
  }
  FollowTyping(levels_, [this](const std::string& text) {
    settings_->LevelsTyped(text);
    // A new level count can change whether the result may be printed, so the button's state is
    // read again.
    printResult_->setEnabled(settings_->enabled().printResult);
    return settings_->fields.levels;
  });
  connect(printResult_, &QPushButton::clicked, this, [this] {
    // Takes the widgets' current state first so the printout uses the values on screen.
    TakeFields();
    settings_->PrintResult();
  });
  connect(printSamples, &QPushButton::clicked, this, [this] { settings_->PrintSamples(); });
  return grid;
}

QLayout* AdvancedSettingsDialog::BuildConversion() {
  const SettingsFields& f = settings_->fields;
  const SettingsEnabled& e = settings_->enabled();
  auto* form = new QFormLayout;
  saturation_ = new QLineEdit(QString::fromStdString(f.saturation));
  form->addRow("Saturation compression", saturation_);
  FollowTyping(saturation_, [this](const std::string& text) {
    settings_->SaturationTyped(text);
    return settings_->fields.saturation;
  });
  inkLimit_ = Combo(InkLimitItems(), f.inkLimitIndex, true);
  form->addRow("RGB ink limiting", inkLimit_);
  ucr_ = Combo(f.ucrItems, f.ucrIndex, true);
  form->addRow("Under Color Removing", ucr_);
  layer_ = Combo(f.layerItems, f.layerIndex, true);
  form->addRow("Default simulation curve", layer_);
  // Created empty; ShowModes fills these three boxes.
  rendering_ = new QComboBox;
  form->addRow("Default rendering mode", rendering_);
  overlay_ = new QComboBox;
  form->addRow("Default overlay mode", overlay_);
  intent_ = new QComboBox;
  form->addRow("Rendering intent", intent_);
  // The search mode and the dithering filter are kept as the calibration has them; their
  // boxes are not shown.
  searchMode_ = Combo(kSearchModes, f.searchMode, e.searchMode);
  // Hidden, but TakeFields still reads them, so the calibration's values are written back
  // unchanged.
  searchMode_->setVisible(false);
  dither_ = Combo(kDitherFilters, f.ditherFilter, true);
  dither_->setVisible(false);
  // Needs rendering_, overlay_ and intent_ to exist, which is why it runs after they are created.
  ShowModes();
  if (e.lightCrossPoint) form->addRow(new QLabel(QString::fromStdString(settings_->lightCrossPointText())));
  return form;
}

QLayout* AdvancedSettingsDialog::BuildTone() {
  auto* form = new QFormLayout;
  const auto slider = [&](Slider which, const char* label) {
    auto* widget = new QSlider(Qt::Horizontal);
    // The range is symmetric around zero, from minus to plus the slider's range.
    widget->setRange(-SliderRange(which), SliderRange(which));
    widget->setValue(settings_->sliderPosition(which));
    auto* text = new QLabel(QString::fromStdString(settings_->sliderText(which)));
    auto* row = new QHBoxLayout;
    row->addWidget(widget);
    row->addWidget(text);
    form->addRow(label, row);
    connect(widget, &QSlider::valueChanged, this, [this, which, text](int value) {
      // Each move applies to the settings at once, and the label shows the settings' text for the
      // new position.
      settings_->SetSlider(which, value);
      text->setText(QString::fromStdString(settings_->sliderText(which)));
    });
  };
  slider(Slider::kGamma, "Gamma");
  slider(Slider::kContrast, "Contrast");
  slider(Slider::kBrightness, "Brightness");
  return form;
}

QLayout* AdvancedSettingsDialog::BuildProfileButtons() {
  const SettingsEnabled& e = settings_->enabled();
  auto* importIcc = new QPushButton("Import ICC profile...");
  importIcc->setEnabled(e.importIcc);
  auto* exportMeasures = new QPushButton("Export measures ...");
  exportMeasures->setEnabled(e.exportMeasures);
  transparency_ = new QPushButton("Transparent ink settings ...");
  transparency_->setVisible(e.transparency);
  // Visibility comes from the settings, but the button works only when a runner was given; the
  // spot chart button below follows the same rule.
  transparency_->setEnabled(runners_.editTransparentInks != nullptr);
  connect(importIcc, &QPushButton::clicked, this, &AdvancedSettingsDialog::ImportIccProfile);
  connect(exportMeasures, &QPushButton::clicked, this, &AdvancedSettingsDialog::ExportMeasures);
  connect(transparency_, &QPushButton::clicked, this,
          [this] { runners_.editTransparentInks(settings_->calibration()); });
  auto* spotCharts = new QPushButton("Spot color chart manager");
  spotCharts->setEnabled(runners_.manageSpotCharts != nullptr);
  connect(spotCharts, &QPushButton::clicked, this, [this] { runners_.manageSpotCharts(settings_->calibration()); });
  auto* row = new QHBoxLayout;
  for (QPushButton* button : {importIcc, exportMeasures, spotCharts, transparency_}) row->addWidget(button);
  row->addStretch();
  return row;
}

void AdvancedSettingsDialog::ShowModes() {
  const SettingsFields& f = settings_->fields;
  const SettingsEnabled& e = settings_->enabled();
  // Refilling sets each box to the stored index, so any choice not yet taken into the fields is
  // lost; callers take the fields first where that matters.
  Fill(rendering_, f.renderingModes, f.renderingModeIndex, e.renderingModes);
  Fill(overlay_, f.overlayModes, f.overlayModeIndex, e.overlayModes);
  Fill(intent_, kIntents, f.renderingIntent, e.renderingIntent);
}

void AdvancedSettingsDialog::ImportIccProfile() {
  caltools::FileRequest request;
  request.filter = "ICC Profiles|*.icc; *.icm||";
  const std::optional<std::string> path = services_.ChooseFileToOpen(request);
  // A cancelled file choice changes nothing.
  if (!path) return;
  // Edits are stored before the import, since a successful import refills the mode boxes from the
  // fields.
  TakeFields();
  if (settings_->ImportIccProfile(*path)) ShowModes();
}

void AdvancedSettingsDialog::ExportMeasures() {
  caltools::FileRequest request;
  request.filter = "ICC Measure|*.txt||";
  request.defaultExtension = "txt";
  request.initialName = settings_->calibration().name;
  request.overwritePrompt = true;
  // Exports only when a path was chosen; the fields are not taken first.
  if (const std::optional<std::string> path = services_.ChooseFileToSave(request)) settings_->ExportMeasures(*path);
}

QLineEdit* AdvancedSettingsDialog::densityField(int ink) const {
  // Ink 0, inks at or beyond kMaxInks and inks with no field built give null.
  return ink >= 1 && ink < kMaxInks ? densities_[ink] : nullptr;
}

void AdvancedSettingsDialog::TakeFields() {
  SettingsFields& f = settings_->fields;
  f.levels = levels_->text().toStdString();
  // Inks without a field keep their stored density.
  for (int ink = 1; ink < kMaxInks; ++ink)
    if (densities_[ink] != nullptr) f.densities[ink] = densities_[ink]->text().toStdString();
  f.saturation = saturation_->text().toStdString();
  f.inkLimitIndex = inkLimit_->currentIndex();
  f.ucrIndex = ucr_->currentIndex();
  f.layerIndex = layer_->currentIndex();
  f.renderingModeIndex = rendering_->currentIndex();
  f.overlayModeIndex = overlay_->currentIndex();
  f.renderingIntent = intent_->currentIndex();
  f.searchMode = searchMode_->currentIndex();
  f.ditherFilter = dither_->currentIndex();
}

void AdvancedSettingsDialog::accept() {
  TakeFields();
  // When Accept fails the dialog stays open; the fields already hold the edits.
  if (settings_->Accept()) QDialog::accept();
}

}  // namespace advanced_settings
