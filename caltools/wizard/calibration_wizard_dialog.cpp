/*
 * Builds the wizard's window around a CalibrationWizard and moves values between its widgets and
 * the wizard. The constructor lays out the ink rows, chart settings and step buttons, then loads
 * the widgets while showing_ is set, so their change signals do not write back. RefreshControls
 * applies the wizard's enables after every action. TakeFields copies the fields into the wizard
 * before anything that reads them. Reading a sheet prepares the instrument, runs the reading
 * window, reopens the calibration by name into the caller's slot and closes the instrument
 * whatever happened. Runners, the opener, the closer, the clock and the dialog services come from
 * the context when set; otherwise the dialog's own defaults are used.
 */
#include "caltools/wizard/calibration_wizard_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "calibration/factory/calibration_factory.h"
#include "calibration/store/calibration_store.h"
#include "caltools/dialogs/qt_dialog_services.h"
#include "caltools/reading/chart_reading_dialog.h"
#include "caltools/wizard/edit_grab_field.h"
#include "caltools/wizard/wizard_pages.h"
#include "caltools/wizard/wizard_ramp_window.h"

namespace caltools {
namespace {

// buttons_[b] takes caption b, and button() indexes buttons_ by the WizardButton value, so each
// caption lands on the button whose value equals its position.
constexpr const char* kButtonCaptions[] = {
    "Print density test", "Read density test", "Print color calibration page", "Read color calibration page",
    "Print evaluation test", "Lock step", "Unlock step", "OK", "Cancel",
};
// The combo is made editable below, so an ink limit outside this list can be typed; the wizard
// reads the number from its text.
constexpr const char* kInkLimitItems[] = {"200", "220", "240", "260", "280", "300"};
// The index is the wizard's ucrLevel: 0 is "None", and 1..5 are the levels.
constexpr const char* kUcrItems[] = {"None", "Level 1", "Level 2", "Level 3", "Level 4", "Level 5"};
// The index is the detail that DetailPresetFor takes, 0 to 4.
constexpr const char* kDetailItems[] = {"Fast", "Low", "Medium", "High", "Best"};
constexpr int kMinChartSize = 1;
constexpr int kMaxChartSize = 50;
// The upper limit of the X margin spin box; its lower limit is 0.
constexpr int kMaxXMargin = 1000;
// The step display: large numbers on a pale blue, the working step first.
constexpr int kStepFontPixels = 50;
// The extra-black ramps' window: the 0..255 range with the window's margins.
constexpr int kRampWindowSide = 266;
// The extra-black fields hold whole percentages, changed one at a time.
constexpr float kPercentMaximum = 100;
constexpr float kPercentStep = 1;
constexpr int kWholePercent = 0;
// Grid columns of an ink row; the curve and mixing columns get no header label.
enum InkColumn { kNameColumn, kMaxDensityColumn, kCurveColumn, kMixingColumn, kLabelColumn, kExtraBlackColumn };

QString Text(const std::string& text) { return QString::fromStdString(text); }

// The box is created without a parent; adding it to a layout later gives it one.
QComboBox* Combo(std::initializer_list<const char*> items) {
  auto* box = new QComboBox;
  for (const char* item : items) box->addItem(item);
  return box;
}

// Each step number is drawn bold, 50 pixels high, on a filled pale-blue background, in the text
// colour given.
QLabel* StepNumber(const QColor& colour) {
  auto* label = new QLabel;
  QFont font("Arial");
  font.setBold(true);
  font.setPixelSize(kStepFontPixels);
  label->setFont(font);
  label->setAutoFillBackground(true);
  QPalette palette = label->palette();
  palette.setColor(QPalette::Window, QColor(150, 150, 220));
  palette.setColor(QPalette::WindowText, colour);
  label->setPalette(palette);
  return label;
}

// Used for the X and Y sizes at 1..50 mm and for the X margin at 0..1000 mm.
QSpinBox* SizeField(int minimum, int maximum) {
  auto* field = new QSpinBox;
  field->setRange(minimum, maximum);
  field->setSuffix(" mm");
  return field;
}

// Pads the number with a space on each side: step 3 shows as " 3 ".
std::string StepText(int step) { return " " + std::to_string(step) + " "; }

// The default reading window. The density test also gets the context's curve runner; the colour
// page gets the chart reading dialog.
void RunReadingWindow(WizardReading reading, const std::string& calibrationName, WizardRunContext& context,
                      QWidget* parent) {
  if (reading == WizardReading::kDensityTest) {
    DensityTestDialog dialog(calibrationName, context.readingInstrument, context.readingHost, context.runCurves,
                             parent);
    dialog.exec();
  } else {
    ChartReadingDialog dialog(calibrationName, context.readingInstrument, context.readingHost, parent);
    dialog.exec();
  }
}

// localtime_r fills a local copy instead of the static buffer that localtime shares.
std::tm LocalNow() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return local;
}

}  // namespace

CalibrationWizardDialog::CalibrationWizardDialog(std::unique_ptr<KLT_CLASS>& calibration, WizardRunContext& context,
                                                 QWidget* parent)
    : QDialog(parent),
      held_(calibration),
      context_(context),
      ownServices_(context.services ? nullptr : std::make_unique<QtDialogServices>(this, [](int) {})),
      services_(context.services ? *context.services : *ownServices_),
      wizard_(*calibration, context.pageWidthMm) {
  // Open runs before any widget reads the wizard, so the title, ink rows and levels show the state
  // that was just backed up and loaded.
  wizard_.Open();
  setWindowTitle(Text(wizard_.TitleText()));

  // The ink rows.
  auto* inks = new QGridLayout;
  inks->addWidget(new QLabel("Ink"), 0, kNameColumn);
  inks->addWidget(new QLabel("Max. density"), 0, kMaxDensityColumn);
  inks->addWidget(new QLabel("Linearisation"), 0, kLabelColumn);
  inks->addWidget(new QLabel("Extra black"), 0, kExtraBlackColumn);
  // The header labels take grid row 0, so BuildInkRows starts the inks at row 1.
  BuildInkRows(inks);
  // The ramp window is sized to the 0..255 range plus its margins and shows each ink's ramp from
  // the wizard.
  ramps_ = new WizardRampWindow(kRampWindowSide, kRampWindowSide);
  ramps_->ShowInks(wizard_);
  auto* inkColumn = new QVBoxLayout;
  inkColumn->addLayout(inks);
  inkColumn->addWidget(ramps_, 0, Qt::AlignHCenter);
  inkColumn->addStretch();
  auto* inkBox = new QGroupBox("Inks");
  inkBox->setLayout(inkColumn);

  // The chart and the colour settings.
  inkLimit_ = Combo({kInkLimitItems[0], kInkLimitItems[1], kInkLimitItems[2], kInkLimitItems[3], kInkLimitItems[4],
                     kInkLimitItems[5]});
  // Editable, so the combo's current text, not its index, is what TakeFields passes on.
  inkLimit_->setEditable(true);
  ucr_ = Combo({kUcrItems[0], kUcrItems[1], kUcrItems[2], kUcrItems[3], kUcrItems[4], kUcrItems[5]});
  detail_ = Combo({kDetailItems[0], kDetailItems[1], kDetailItems[2], kDetailItems[3], kDetailItems[4]});
  xSize_ = SizeField(kMinChartSize, kMaxChartSize);
  ySize_ = SizeField(kMinChartSize, kMaxChartSize);
  xMargin_ = SizeField(0, kMaxXMargin);
  i1Shape_ = new QCheckBox("i1 Shape");
  levels_ = new EditGrabField;
  // The levels field starts at the value Open read from the calibration.
  levels_->SetRange(static_cast<float>(wizard_.extraBlackLevels()), 0, kPercentMaximum, kPercentStep, kWholePercent);
  totalSize_ = new QLabel;
  maximumWidth_ = new QLabel(Text(wizard_.MaximumWidthText()));
  auto* settings = new QGridLayout;
  settings->addWidget(new QLabel("Ink limit"), 0, 0);
  settings->addWidget(inkLimit_, 0, 1);
  settings->addWidget(new QLabel("UCR"), 1, 0);
  settings->addWidget(ucr_, 1, 1);
  settings->addWidget(new QLabel("Detail"), 2, 0);
  settings->addWidget(detail_, 2, 1);
  settings->addWidget(new QLabel("X size"), 3, 0);
  settings->addWidget(xSize_, 3, 1);
  settings->addWidget(new QLabel("Y size"), 4, 0);
  settings->addWidget(ySize_, 4, 1);
  settings->addWidget(new QLabel("X margin"), 5, 0);
  settings->addWidget(xMargin_, 5, 1);
  settings->addWidget(new QLabel("Extra black levels"), 6, 0);
  settings->addWidget(levels_, 6, 1);
  // The check box and the two size labels span both columns of the settings grid.
  settings->addWidget(i1Shape_, 7, 0, 1, 2);
  settings->addWidget(totalSize_, 8, 0, 1, 2);
  settings->addWidget(maximumWidth_, 9, 0, 1, 2);
  auto* settingsBox = new QGroupBox("Calibration page");
  settingsBox->setLayout(settings);

  // The step display and the step buttons.
  workingStep_ = StepNumber(QColor(50, 80, 90));
  calibrationStep_ = StepNumber(QColor(140, 80, 90));
  // Every button is created here, including OK and Cancel, which go to the closing row below.
  for (std::size_t b = 0; b < buttons_.size(); ++b) buttons_[b] = new QPushButton(kButtonCaptions[b]);
  auto* steps = new QHBoxLayout;
  steps->addWidget(workingStep_);
  steps->addWidget(calibrationStep_);
  steps->addStretch();
  auto* actions = new QVBoxLayout;
  // The five step actions and the lock buttons stack in the right-hand column above the step
  // numbers.
  for (WizardButton which : {WizardButton::kPrintDensityTest, WizardButton::kReadDensityTest,
                             WizardButton::kPrintColourPage, WizardButton::kReadColourPage,
                             WizardButton::kPrintEvaluationTest, WizardButton::kLockStep, WizardButton::kUnlockStep})
    actions->addWidget(button(which));
  actions->addLayout(steps);
  actions->addStretch();
  auto* closing = new QHBoxLayout;
  closing->addStretch();
  closing->addWidget(button(WizardButton::kOk));
  closing->addWidget(button(WizardButton::kCancel));

  auto* columns = new QHBoxLayout;
  columns->addWidget(inkBox);
  columns->addWidget(settingsBox);
  columns->addLayout(actions);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(columns);
  layout->addLayout(closing);

  // Enter moves between fields; no button is the default.
  for (QPushButton* b : buttons_) {
    b->setAutoDefault(false);
    b->setDefault(false);
  }

  connect(button(WizardButton::kPrintDensityTest), &QPushButton::clicked, this,
          &CalibrationWizardDialog::PrintDensityTest);
  connect(button(WizardButton::kReadDensityTest), &QPushButton::clicked, this,
          [this] { ReadSheet(WizardReading::kDensityTest); });
  connect(button(WizardButton::kPrintColourPage), &QPushButton::clicked, this,
          &CalibrationWizardDialog::PrintColourPage);
  connect(button(WizardButton::kReadColourPage), &QPushButton::clicked, this,
          [this] { ReadSheet(WizardReading::kCalibrationPage); });
  connect(button(WizardButton::kPrintEvaluationTest), &QPushButton::clicked, this,
          &CalibrationWizardDialog::PrintEvaluationTest);
  // Locking and unlocking change only the wizard's working step, then refresh every control from
  // the new enables.
  connect(button(WizardButton::kLockStep), &QPushButton::clicked, this, [this] {
    wizard_.LockStep();
    RefreshControls();
  });
  connect(button(WizardButton::kUnlockStep), &QPushButton::clicked, this, [this] {
    wizard_.UnlockStep();
    RefreshControls();
  });
  // OK and Cancel go through the overridden accept and reject, which save or restore the
  // calibration.
  connect(button(WizardButton::kOk), &QPushButton::clicked, this, &CalibrationWizardDialog::accept);
  connect(button(WizardButton::kCancel), &QPushButton::clicked, this, &CalibrationWizardDialog::reject);
  // While ShowSizes sets the index, showing_ is true, so setting the index does not call
  // DetailChosen, which would call ShowSizes again.
  connect(detail_, &QComboBox::currentIndexChanged, this, [this](int index) {
    if (!showing_) DetailChosen(index);
  });
  // The spin boxes hold their values to 1..50, so a size outside it is never taken.
  connect(xSize_, &QSpinBox::valueChanged, this, [this](int value) {
    if (showing_) return;
    wizard_.SetXSize(value);
    totalSize_->setText(Text(wizard_.TotalSizeText()));
  });
  // Each size change updates the total-size text straight away, from the size the wizard now
  // holds.
  connect(ySize_, &QSpinBox::valueChanged, this, [this](int value) {
    if (showing_) return;
    wizard_.SetYSize(value);
    totalSize_->setText(Text(wizard_.TotalSizeText()));
  });
  // Connected without a showing_ check, so every text change of the levels field stores all
  // extra-black fields and redraws the ramps.
  connect(levels_, &QLineEdit::textChanged, this, &CalibrationWizardDialog::LevelsChanged);
  connect(xMargin_, &QSpinBox::valueChanged, this, [this](int value) {
    if (showing_) return;
    wizard_.SetXMargin(value);
    totalSize_->setText(Text(wizard_.TotalSizeText()));
  });

  // The ink limit, UCR and i1 Shape widgets take the wizard's values here; none of their signals
  // is connected, and ShowSizes sets the remaining fields under its own guard.
  showing_ = true;
  inkLimit_->setCurrentText(Text(wizard_.inkLimitText));
  ucr_->setCurrentIndex(wizard_.ucrLevel);
  i1Shape_->setChecked(wizard_.i1Shape);
  showing_ = false;
  ShowSizes();
  // The first refresh also fills each ink's maximum-density text and linearisation label.
  RefreshControls();
}

CalibrationWizardDialog::~CalibrationWizardDialog() = default;

void CalibrationWizardDialog::BuildInkRows(QGridLayout* grid) {
  // Read from the wizard's calibration after Open, so the rows match inkCount, which is clamped to
  // 16 inks.
  const KLT_CLASS& calibration = wizard_.calibration();
  for (int ink = 0; ink < wizard_.inkCount(); ++ink) {
    InkRow row;
    row.name = new QLineEdit(Text(calibration.channels[static_cast<std::size_t>(ink)].name));
    row.name->setAlignment(Qt::AlignCenter);
    // Only spot ink names are editable; RefreshControls applies the same rule again on every
    // refresh.
    row.name->setEnabled(wizard_.NameEditable(ink));
    row.maxDensity = new QLineEdit;
    row.curve = new QPushButton("Curve");
    row.mixing = new QPushButton("Mixing options");
    // The button is hidden for good; RefreshControls still sets whether it is enabled.
    if (!wizard_.OffersMixing(ink)) row.mixing->hide();
    row.linearisation = new QLabel;
    const int line = ink + 1;
    grid->addWidget(row.name, line, kNameColumn);
    grid->addWidget(row.maxDensity, line, kMaxDensityColumn);
    grid->addWidget(row.curve, line, kCurveColumn);
    grid->addWidget(row.mixing, line, kMixingColumn);
    grid->addWidget(row.linearisation, line, kLabelColumn);
    // TakeFields runs first so the other fields reach the wizard. The maximum density is stored
    // only when editing finishes, not on every keystroke.
    connect(row.maxDensity, &QLineEdit::editingFinished, this, [this, ink] {
      TakeFields();
      wizard_.StoreMaxDensity(ink, inkRow(ink).maxDensity->text().toStdString());
    });
    connect(row.curve, &QPushButton::clicked, this, [this, ink] { EditCurve(ink); });
    connect(row.mixing, &QPushButton::clicked, this, [this, ink] { EditMixing(ink); });
    // The first ink is the black the others add to: it has no extra black of its own.
    if (ink >= 1) {
      // Ink 0's row keeps a null extraBlack; RefreshControls checks for it and LevelsChanged
      // starts at ink 1.
      row.extraBlack = new EditGrabField;
      row.extraBlack->SetRange(
          static_cast<float>(calibration.parms.extraBlackDensities[static_cast<std::size_t>(ink - 1)]), 0,
          kPercentMaximum, kPercentStep, kWholePercent);
      grid->addWidget(row.extraBlack, line, kExtraBlackColumn);
      connect(row.extraBlack, &QLineEdit::textChanged, this, [this, ink] { ExtraBlackChanged(ink); });
    }
    // rows_ is filled in ink order, so rows_[ink] is that ink's row when RefreshControls walks it.
    rows_.push_back(row);
  }
}

// at() throws for a value outside the nine buttons.
QPushButton* CalibrationWizardDialog::button(WizardButton which) const {
  return buttons_.at(static_cast<std::size_t>(which));
}

// showing_ stays set while every size widget is changed, so none of their handlers writes back
// into the wizard.
void CalibrationWizardDialog::ShowSizes() {
  showing_ = true;
  detail_->setCurrentIndex(wizard_.detail());
  xSize_->setValue(wizard_.xSize());
  ySize_->setValue(wizard_.ySize());
  xMargin_->setValue(wizard_.xMargin());
  totalSize_->setText(Text(wizard_.TotalSizeText()));
  showing_ = false;
}

void CalibrationWizardDialog::RefreshControls() {
  // The enables come from the working step; buttons outside the struct follow usable instead.
  const WizardEnables enables = wizard_.Enables();
  // With no calibration to work on (it could not be opened again) only Cancel is left.
  const bool usable = !wizard_.calibrationMissing();
  button(WizardButton::kPrintDensityTest)->setEnabled(enables.printDensityTest);
  button(WizardButton::kReadDensityTest)->setEnabled(enables.readDensityTest);
  button(WizardButton::kPrintColourPage)->setEnabled(enables.colourPage);
  button(WizardButton::kReadColourPage)->setEnabled(enables.colourPage);
  // The evaluation test stays available at every working step while a calibration is there.
  button(WizardButton::kPrintEvaluationTest)->setEnabled(usable);
  button(WizardButton::kLockStep)->setEnabled(enables.lockSteps);
  button(WizardButton::kUnlockStep)->setEnabled(enables.lockSteps);
  button(WizardButton::kOk)->setEnabled(enables.ok);
  // The ink limit, UCR, detail and levels can change only while the wizard allows chart settings.
  for (QWidget* setting : std::initializer_list<QWidget*>{inkLimit_, ucr_, detail_, levels_})
    setting->setEnabled(enables.chartSettings);
  // The sizes, margin and i1 Shape stay usable at every step while a calibration is there.
  for (QWidget* field : std::initializer_list<QWidget*>{xSize_, ySize_, xMargin_, i1Shape_}) field->setEnabled(usable);
  for (int ink = 0; ink < inkRowCount(); ++ink) {
    const auto i = static_cast<std::size_t>(ink);
    const InkRow& row = rows_[i];
    row.name->setEnabled(usable && wizard_.NameEditable(ink));
    row.maxDensity->setEnabled(enables.maxDensity[i]);
    // Every refresh rewrites the field from the wizard, so it shows the stored value; a custom
    // curve shows its derived percentage.
    row.maxDensity->setText(Text(wizard_.MaxDensityText(ink)));
    row.curve->setEnabled(usable);
    row.mixing->setEnabled(enables.mixing[i]);
    if (row.extraBlack) row.extraBlack->setEnabled(enables.extraBlack[i]);
    // The label follows the curve block's type, which a curve edit can change.
    row.linearisation->setText(Text(std::string(LinearisationLabel(wizard_.curveBlock(ink).type))));
  }
  workingStep_->setText(Text(StepText(wizard_.workingStep())));
  // The calibration's own step is shown beside the working step, from the parameters of the
  // current object.
  calibrationStep_->setText(Text(StepText(wizard_.calibration().parms.state)));
}

void CalibrationWizardDialog::TakeFields() {
  wizard_.inkLimitText = inkLimit_->currentText().toStdString();
  wizard_.ucrLevel = ucr_->currentIndex();
  wizard_.i1Shape = i1Shape_->isChecked();
  wizard_.SetXSize(xSize_->value());
  wizard_.SetYSize(ySize_->value());
  // The spin boxes' ranges match the wizard's limits, so the size setters always take these
  // values.
  wizard_.SetXMargin(xMargin_->value());
}

void CalibrationWizardDialog::DetailChosen(int detail) {
  TakeFields();
  // ApplyDetail replaces both sizes with the preset's values. TakeFields runs first so that the
  // other fields are not lost, and ShowSizes then shows the preset.
  wizard_.ApplyDetail(detail);
  ShowSizes();
}

void CalibrationWizardDialog::ExtraBlackChanged(int ink) {
  // Each keystroke stores this ink's value and redraws only its ramp.
  wizard_.StoreExtraBlack(ink, inkRow(ink).extraBlack->text().toStdString());
  ramps_->UpdateRamp(wizard_, ink);
}

void CalibrationWizardDialog::LevelsChanged() {
  TakeFields();
  wizard_.StoreExtraBlackLevels(levels_->text().toStdString());
  // Every extra-black field is stored again after the levels, because each ramp depends on both;
  // ink 0 has no field, so the loop starts at 1.
  for (int ink = 1; ink < inkRowCount(); ++ink)
    wizard_.StoreExtraBlack(ink, inkRow(ink).extraBlack->text().toStdString());
  ramps_->UpdateRamps(wizard_);
}

void CalibrationWizardDialog::EditCurve(int ink) {
  // The context's curve-editor runner if set, else the real curve editor dialog.
  const CurveEditorRunner run = context_.runCurveEditor ? context_.runCurveEditor : CurveEditorDialogRunner(this);
  // The controls are refreshed only when the edit reports a change, which can switch a curve
  // between sampled and custom.
  if (RunWizardCurveEdit(wizard_, ink, services_, run)) RefreshControls();
}

void CalibrationWizardDialog::EditMixing(int ink) {
  const MixingRunner run = context_.runMixing ? context_.runMixing : LightColourDialogRunner(this);
  // The mixing edit's result only fills the field; the wizard stores it when editing of that field
  // finishes.
  inkRow(ink).maxDensity->setText(Text(RunWizardMixingEdit(wizard_, ink, services_, run)));
}

void CalibrationWizardDialog::PrintDensityTest() {
  // Printing can move the calibration's state, so the controls are refreshed afterwards.
  PrintWizardDensityTest(wizard_, context_.printer);
  RefreshControls();
}

void CalibrationWizardDialog::PrintColourPage() {
  TakeFields();
  // The context's clock if set, else the local time now, for the date printed on the page.
  const std::tm now = context_.localTime ? context_.localTime() : LocalNow();
  PrintWizardCalibrationPage(wizard_, context_.printer, PageDate(now));
  ShowSizes();
  RefreshControls();
}

// The evaluation test changes no controls, so no refresh follows.
void CalibrationWizardDialog::PrintEvaluationTest() { PrintWizardEvaluationTest(wizard_, context_.printer, services_); }

void CalibrationWizardDialog::ReadSheet(WizardReading reading) {
  // The instrument is closed on every way out, also when the operator ended the command
  // before it was opened.
  if (PrepareWizardInstrument(services_, context_.instrument, reading)) {
    // The name is copied before the reading, because reopening replaces the object it came from
    // and the error message still needs it.
    const std::string name = wizard_.calibration().name;
    // A reading runner from the context replaces the built-in windows.
    if (context_.runReading)
      context_.runReading(reading, name, this);
    else
      RunReadingWindow(reading, name, context_, this);
    // The reading saved the calibration's files, after the chart also its profile and step
    // 5: the wizard goes on with them, so that OK never writes back the step it held before.
    const CalibrationWizard::CalibrationOpener open =
        context_.open ? context_.open
                      : [](std::string_view calibrationName) { return OpenCalibration(calibrationName, 4); };
    const CalibrationWizard::CalibrationCloser close =
        context_.close ? context_.close
                       : [](std::unique_ptr<KLT_CLASS> object) { CloseCalibration(std::move(object)); };
    // The context's opener and closer if set; otherwise the calibration is opened by name and
    // closed through the calibration store.
    if (wizard_.ReopenAfterReading(held_, open, close)) {
      // The extra black the operator set before the reading stays with the new object.
      LevelsChanged();
    } else {
      // The calibration store's error text if it has one, else a message naming the calibration.
      const std::string error = GetCalibrationError();
      services_.ShowMessage(error.empty() ? "The calibration " + name + " cannot be opened again" : error, "",
                            MessageIcon::kError, MessageButtons::kOk);
    }
  }
  context_.instrument.Close();
  // A refresh after every reading attempt, so a failed reopen leaves only Cancel usable.
  RefreshControls();
}

void CalibrationWizardDialog::accept() {
  // OK does nothing while the calibration is missing, however it is triggered.
  if (wizard_.calibrationMissing()) return;
  TakeFields();
  // Only a negative save result keeps the dialog open, with the store's error text or a fallback
  // message; any other result closes it.
  if (wizard_.StoreSettings(context_.dataFolder, context_.programFolder) < 0) {
    const std::string error = GetCalibrationError();
    services_.ShowMessage(error.empty() ? "The calibration could not be saved" : error, "", MessageIcon::kError,
                          MessageButtons::kOk);
    return;
  }
  // The dialog closes as accepted only after the save succeeded.
  QDialog::accept();
}

void CalibrationWizardDialog::reject() {
  // Every way of rejecting, Escape included, restores the backup before the dialog closes.
  wizard_.Cancel();
  QDialog::reject();
}

void CalibrationWizardDialog::keyPressEvent(QKeyEvent* event) {
  // Return and Enter move the focus to the next field; every other key, Escape included, goes to
  // QDialog.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    focusNextChild();
    return;
  }
  QDialog::keyPressEvent(event);
}

int RunCalibrationWizard(QWidget* parent, std::unique_ptr<KLT_CLASS>& calibration, WizardRunContext& context) {
  // The dialog borrows the caller's slot, which after a reading may hold a newly opened object for
  // the caller to close.
  CalibrationWizardDialog dialog(calibration, context, parent);
  // Returns the dialog's exec result: accepted after a successful save, rejected after Cancel.
  return dialog.exec();
}

}  // namespace caltools
