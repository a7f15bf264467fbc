/*
 * Builds the widgets of the colour properties dialog around a ColourProperties object, which holds
 * all the logic. Every operator action goes through Recomputed. TakeFields first copies the edits
 * into `properties_->fields`. Then the operation runs. Last, ShowState writes the fields, the
 * enabled flags, the checked mode, the swatch, the out-of-gamut icon and the OK state back into
 * the widgets. The logic object is opened once at the end of the constructor, after all widgets
 * and connections exist. OK closes the dialog only when the logic stores the entry.
 */
#include "caltools/colour_properties/colour_properties_dialog.h"
#include "caltools/colour_search/notation_edits.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QVBoxLayout>

#include "caltools/swatch/color_box.h"

namespace caltools {
namespace {

constexpr int kSwatchSize = 80;
constexpr int kWarningIconSize = 32;

QString Text(const std::string& text) { return QString::fromStdString(text); }

QLineEdit* NewEdit(QWidget* parent, const QString& name, int width = 56) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(name);
  edit->setFixedWidth(width);
  return edit;
}

}  // namespace

// `services_` is declared before `properties_`, so it is fully built before the logic object
// receives a reference to it.
ColourPropertiesDialog::ColourPropertiesDialog(KLT_CLASS& calibration, ColorPatchRecord* entry, QWidget* parent)
    : QDialog(parent), services_(this, [](int) {}) {
  setWindowTitle(tr("Color properties"));
  properties_ = std::make_unique<ColourProperties>(calibration, entry, services_);

  name_ = NewEdit(this, "name", 220);
  auto* modeBox = new QGroupBox(tr("Color"), this);
  auto* grid = new QGridLayout(modeBox);
  modes_ = new QButtonGroup(this);
  // The six labels are in PropertiesMode order, because each button's id doubles as the mode
  // value.
  const char* modeNames[] = {"RGB", "Corvane", "PhotoShop", "Lab", "LCh", "Densities"};
  // Button ids 0 to 5 equal the PropertiesMode values. The idClicked handler casts the id straight
  // to a mode, and ShowState enables buttons 3 and 4 as the Lab and LCh radio buttons.
  for (int mode = 0; mode < 6; ++mode) {
    auto* radio = new QRadioButton(tr(modeNames[mode]), modeBox);
    radio->setObjectName(QStringLiteral("mode%1").arg(mode));
    modes_->addButton(radio, mode);
    grid->addWidget(radio, mode, 0);
  }
  red_ = NewEdit(modeBox, "red");
  green_ = NewEdit(modeBox, "green");
  blue_ = NewEdit(modeBox, "blue");
  code_ = NewEdit(modeBox, "code", 90);
  hex_ = NewEdit(modeBox, "hex", 90);
  grid->addWidget(red_, 0, 1);
  grid->addWidget(green_, 0, 2);
  grid->addWidget(blue_, 0, 3);
  grid->addWidget(code_, 1, 1, 1, 2);
  grid->addWidget(hex_, 2, 1, 1, 2);
  for (std::size_t i = 0; i < 3; ++i) {
    lab_[i] = NewEdit(modeBox, QStringLiteral("lab%1").arg(i), 70);
    lch_[i] = NewEdit(modeBox, QStringLiteral("lch%1").arg(i), 70);
    grid->addWidget(lab_[i], 3, static_cast<int>(i) + 1);
    grid->addWidget(lch_[i], 4, static_cast<int>(i) + 1);
  }

  // One row per ink: its value, and what the chart's colour of the same name would use.
  auto* inkBox = new QGroupBox(tr("Densities / Original head usage"), this);
  auto* inkGrid = new QGridLayout(inkBox);
  // Rows are built only for the calibration's inks. The remaining `inks_` and `chartInks_` slots
  // stay null, and TakeFields, ShowState and the input list skip them.
  for (int i = 0; i < properties_->inkCount(); ++i) {
    const auto index = static_cast<std::size_t>(i);
    inks_[index] = NewEdit(inkBox, QStringLiteral("ink%1").arg(i), 48);
    chartInks_[index] = new QLabel(inkBox);
    chartInks_[index]->setObjectName(QStringLiteral("chartInk%1").arg(i));
    inkGrid->addWidget(new QLabel(Text(properties_->inkName(i)), inkBox), i, 0);
    inkGrid->addWidget(inks_[index], i, 1);
    inkGrid->addWidget(chartInks_[index], i, 2);
  }
  auto* chooseChart = new QPushButton(tr("Chart ..."), this);
  chooseChart->setObjectName("chooseChart");
  // Not auto-default, so Enter in an edit does not open the chart chooser.
  chooseChart->setAutoDefault(false);
  chartPath_ = new QLabel(this);
  chartPath_->setObjectName("chartPath");

  swatch_ = new ColorBox(0, this);
  swatch_->setObjectName("swatch");
  swatch_->setFixedSize(kSwatchSize, kSwatchSize);
  outOfGamut_ = new QLabel(this);
  outOfGamut_->setObjectName("outOfGamut");
  // The warning icon is always created; ShowState only shows or hides it as the logic reports out
  // of gamut.
  outOfGamut_->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(kWarningIconSize));

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  ok_ = buttons->button(QDialogButtonBox::Ok);
  // Enter moves on to the next field, which recomputes the one left.
  ok_->setAutoDefault(false);
  // With neither OK nor Cancel as default, Enter in an edit only finishes editing instead of
  // closing the dialog.
  buttons->button(QDialogButtonBox::Cancel)->setAutoDefault(false);

  auto* nameRow = new QHBoxLayout;
  nameRow->addWidget(new QLabel(tr("Name"), this));
  nameRow->addWidget(name_);
  auto* chartRow = new QHBoxLayout;
  chartRow->addWidget(chooseChart);
  chartRow->addWidget(chartPath_, 1);
  auto* swatchRow = new QHBoxLayout;
  swatchRow->addWidget(swatch_);
  swatchRow->addWidget(outOfGamut_);
  swatchRow->addStretch();
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(nameRow);
  layout->addWidget(modeBox);
  layout->addLayout(swatchRow);
  layout->addWidget(inkBox);
  layout->addLayout(chartRow);
  layout->addWidget(buttons);

  // Routed to the overridden accept, which may keep the dialog open.
  connect(buttons, &QDialogButtonBox::accepted, this, &ColourPropertiesDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(modes_, &QButtonGroup::idClicked, this,
          [this](int mode) { Recomputed([&] { properties_->SetInputMode(static_cast<PropertiesMode>(mode)); }); });
  // Every input edit recomputes on editingFinished. Ink edits exist only for the calibration's
  // inks, so null slots are left out.
  std::vector<QLineEdit*> inputs = {red_, green_, blue_, code_, hex_};
  inputs.insert(inputs.end(), lab_.begin(), lab_.end());
  inputs.insert(inputs.end(), lch_.begin(), lch_.end());
  for (QLineEdit* edit : inks_)
    if (edit != nullptr) inputs.push_back(edit);
  for (QLineEdit* edit : inputs)
    connect(edit, &QLineEdit::editingFinished, this, [this] { Recomputed([&] { properties_->Recompute(); }); });
  // textEdited fires only for the operator's typing, not for setText in ShowState, so rewriting
  // the name cannot retrigger NameChanged.
  connect(name_, &QLineEdit::textEdited, this, [this] { Recomputed([&] { properties_->NameChanged(); }); });
  connect(chooseChart, &QPushButton::clicked, this, [this] { Recomputed([&] { properties_->ChooseChart(); }); });

  // The logic must be opened before the first ShowState, or the widgets would show empty fields
  // and disabled states.
  properties_->Open();
  ShowState();
}

ColourPropertiesDialog::~ColourPropertiesDialog() = default;

void ColourPropertiesDialog::accept() {
  // Typing still in the edits is copied first, so Accept recomputes from what is on screen.
  TakeFields();
  const bool stored = properties_->Accept();
  // State is shown even when storing fails, so "Wrong value!" or a refused name stays visible
  // while the dialog remains open.
  ShowState();
  if (stored) QDialog::accept();
}

void ColourPropertiesDialog::Recomputed(const std::function<void()>& operation) {
  // Without this copy the operation would read the texts from the previous round instead of what
  // the operator just typed.
  TakeFields();
  operation();
  ShowState();
}

void ColourPropertiesDialog::TakeFields() {
  ColourPropertiesFields& f = properties_->fields;
  f.name = name_->text().toStdString();
  // Red, green, blue, code, hexadecimal, Lab and LCh texts are copied by the shared notation
  // helper.
  NotationEdits{red_, green_, blue_, code_, hex_, lab_, lch_}.Take(f);
  for (std::size_t i = 0; i < inks_.size(); ++i)
    if (inks_[i] != nullptr) f.inks[i] = inks_[i]->text().toStdString();
}

void ColourPropertiesDialog::ShowState() {
  const ColourPropertiesFields& f = properties_->fields;
  const ColourPropertiesEnabled& on = properties_->enabled();
  // The name edit keeps its cursor: it is rewritten only when the logic changed it.
  if (name_->text().toStdString() != f.name) name_->setText(Text(f.name));
  NotationEdits{red_, green_, blue_, code_, hex_, lab_, lch_}.Show(f, on);
  for (std::size_t i = 0; i < inks_.size(); ++i) {
    if (inks_[i] == nullptr) continue;
    // Every ink edit is rewritten, so values the logic normalised replace the typed text.
    inks_[i]->setText(Text(f.inks[i]));
    inks_[i]->setEnabled(on.inks);
    chartInks_[i]->setText(Text(f.chartInks[i]));
  }
  chartPath_->setText(Text(f.chartPath));
  modes_->button(3)->setEnabled(on.labMode);
  modes_->button(4)->setEnabled(on.lchMode);
  // For kUnset (-1) no button has that id, so nothing is checked.
  if (QAbstractButton* chosen = modes_->button(static_cast<int>(properties_->mode()))) chosen->setChecked(true);
  const ColourValues colour = properties_->colour();
  swatch_->setOwnColour({static_cast<std::uint8_t>(colour.red), static_cast<std::uint8_t>(colour.green),
                         static_cast<std::uint8_t>(colour.blue)});
  outOfGamut_->setVisible(properties_->outOfGamut());
  ok_->setEnabled(on.ok);
}

}  // namespace caltools
