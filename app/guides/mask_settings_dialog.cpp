/*
 * Builds the mask dialog over a MaskSettingsLogic, which owns the grid rules. Every control
 * forwards to the logic, and ShowGrid and FillPresets copy the logic's state back with signals
 * blocked, so refreshing causes no writes. Preset commands report a failed Status in a warning box
 * and then refill the list. An application-wide event filter feeds typed keys to the logic. When
 * the logic first reports the word typed, Unlock enables the value fields and shows the name
 * field, Save and Export.
 */
#include "app/guides/mask_settings_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

#include "layout/mask_presets.h"

namespace {

// The same filter serves both the Import and Export file dialogs.
constexpr const char* kPresetFilter = "Tessaro II Mask (*.msk)";

}  // namespace

MaskSettingsDialog::MaskSettingsDialog(MaskGridSettings& grid, const std::string& dataFolder,
                                       std::function<void()> gridChanged, QWidget* parent)
    : QDialog(parent), logic_(grid, dataFolder, std::move(gridChanged)) {
  setWindowTitle(tr("Mask settings"));
  // These are the default choosers; setFileChoosers can replace them, and an empty result means
  // Cancel.
  importFrom_ = [this] { return QFileDialog::getOpenFileName(this, tr("Import"), QString(), tr(kPresetFilter)); };
  exportTo_ = [this](const QString& proposed) {
    return QFileDialog::getSaveFileName(this, tr("Export"), proposed, tr(kPresetFilter));
  };

  presets_ = new QComboBox;
  presets_->setObjectName(QStringLiteral("presets"));
  presets_->setMinimumContentsLength(20);
  enable_ = new QCheckBox(tr("Enable"));
  enable_->setObjectName(QStringLiteral("enable"));
  auto* values = new QGridLayout;
  // Each field gets a spin box ranged from its FieldSpec, so the box cannot offer a value a preset
  // may not hold. The boxes stay disabled until Unlock.
  for (int index = 0; index < MaskSettingsLogic::kFieldCount; ++index) {
    const MaskSettingsLogic::FieldSpec& spec = MaskSettingsLogic::Fields()[static_cast<std::size_t>(index)];
    auto* field = new QSpinBox;
    field->setObjectName(QStringLiteral("field%1").arg(index));
    field->setRange(spec.minimum, spec.maximum);
    field->setEnabled(false);
    // Each change, typed or stepped, is written at once; ShowGrid blocks this signal when it sets
    // values.
    connect(field, &QSpinBox::valueChanged, this, [this, index](int value) { logic_.SetField(index, value); });
    fields_[static_cast<std::size_t>(index)] = field;
    // The values of X beside those of Y, two to a row.
    const int row = index / 2, column = (index % 2) * 2;
    values->addWidget(new QLabel(tr(spec.label)), row, column);
    values->addWidget(field, row, column + 1);
  }

  auto* import = new QPushButton(tr("Import ..."));
  import->setObjectName(QStringLiteral("import"));
  auto* remove = new QPushButton(tr("Delete"));
  remove->setObjectName(QStringLiteral("delete"));
  auto* ok = new QPushButton(tr("Ok"));
  ok->setObjectName(QStringLiteral("ok"));
  ok->setDefault(true);
  name_ = new QLineEdit;
  name_->setObjectName(QStringLiteral("presetName"));
  name_->setMaxLength(static_cast<int>(kMaxMaskName));
  save_ = new QPushButton(tr("Save"));
  save_->setObjectName(QStringLiteral("save"));
  export_ = new QPushButton(tr("Export ..."));
  export_->setObjectName(QStringLiteral("export"));
  // The name field, Save and Export stay hidden until Unlock shows them.
  for (QWidget* hidden : {static_cast<QWidget*>(name_), static_cast<QWidget*>(save_), static_cast<QWidget*>(export_)})
    hidden->setVisible(false);

  auto* top = new QHBoxLayout;
  top->addWidget(presets_, 1);
  top->addWidget(enable_);
  auto* saving = new QHBoxLayout;
  saving->addWidget(name_, 1);
  saving->addWidget(save_);
  saving->addWidget(export_);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(import);
  buttons->addWidget(remove);
  buttons->addStretch();
  buttons->addWidget(ok);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addLayout(values);
  layout->addLayout(saving);
  layout->addLayout(buttons);

  // The controls are filled before the signals are connected, so the first fill writes nothing to
  // the grid.
  FillPresets();
  ShowGrid();

  connect(enable_, &QCheckBox::clicked, this, [this](bool on) { logic_.SetEnabled(on); });
  // activated fires only on a user's choice, not on FillPresets' setCurrentIndex. ShowGrid runs
  // even after a refused preset, and then shows the unchanged grid.
  connect(presets_, &QComboBox::activated, this, [this](int index) {
    Report(logic_.ChoosePreset(presets_->itemText(index).toStdString()));
    ShowGrid();
  });
  connect(save_, &QPushButton::clicked, this, [this] {
    Report(logic_.Save(name_->text().toStdString()));
    // Refilling lists the saved name and selects it through currentPreset once the grid carries
    // that name.
    FillPresets();
  });
  connect(import, &QPushButton::clicked, this, [this] {
    const QString path = importFrom_();
    // An empty path means the chooser was cancelled.
    if (path.isEmpty()) return;
    Report(logic_.Import(path.toStdString()));
    FillPresets();
  });
  connect(remove, &QPushButton::clicked, this, [this] {
    const QString name = presets_->currentText();
    // The text is empty when no preset is selected, for example when currentPreset was -1.
    if (name.isEmpty()) return;
    if (QMessageBox::question(this, windowTitle(), tr("Do you want to delete this settings item?")) !=
        QMessageBox::Yes)
      return;
    Report(logic_.Delete(name.toStdString()));
    FillPresets();
  });
  connect(export_, &QPushButton::clicked, this, [this] {
    const QString name = presets_->currentText();
    if (name.isEmpty()) return;
    // The preset's name is offered as the file name.
    const QString path = exportTo_(name);
    if (path.isEmpty()) return;
    Report(logic_.Export(name.toStdString(), path.toStdString()));
  });
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);

  // Every key typed in the dialog counts towards the unlocking word.
  qApp->installEventFilter(this);
}

void MaskSettingsDialog::FillPresets() {
  // The blocker stops clear, addItem and setCurrentIndex from emitting. An index of -1 leaves the
  // box showing no preset.
  const QSignalBlocker quiet(presets_);
  presets_->clear();
  for (const std::string& name : logic_.presets()) presets_->addItem(QString::fromStdString(name));
  presets_->setCurrentIndex(logic_.currentPreset());
}

// The values as the grid holds them (writing them back changes nothing).
void MaskSettingsDialog::ShowGrid() {
  enable_->setChecked(logic_.enabled());
  for (int index = 0; index < MaskSettingsLogic::kFieldCount; ++index) {
    QSpinBox* field = fields_[static_cast<std::size_t>(index)];
    // Blocking keeps setValue from calling SetField, which could redraw the page through Follow.
    const QSignalBlocker quiet(field);
    field->setValue(logic_.field(index));
  }
}

void MaskSettingsDialog::Unlock() {
  for (QSpinBox* field : fields_) field->setEnabled(true);
  for (QWidget* hidden : {static_cast<QWidget*>(name_), static_cast<QWidget*>(save_), static_cast<QWidget*>(export_)})
    hidden->setVisible(true);
}

void MaskSettingsDialog::Report(const platform::Status& status) {
  // A successful status shows nothing.
  if (!status) QMessageBox::warning(this, windowTitle(), QString::fromStdString(status.error()));
}

bool MaskSettingsDialog::eventFilter(QObject* watched, QEvent* event) {
  // A key press reaches the focused widget first and then its parents: count it once, at
  // the first widget of this dialog that gets it. The key still goes on to that widget.
  if (event->type() == QEvent::KeyPress && isVisible()) {
    auto* widget = qobject_cast<QWidget*>(watched);
    QWidget* focused = QApplication::focusWidget();
    // With a field focused, the field sees the key first (watched equals focused) and it is
    // counted, while its parents see it next and are skipped. With no focused widget, any widget
    // of this window counts.
    const bool first = widget != nullptr && widget->window() == this && (widget == focused || focused == nullptr);
    if (first) {
      const auto* key = static_cast<QKeyEvent*>(event);
      const bool wasUnlocked = logic_.unlocked();
      // Unlock runs only on the change from locked to unlocked; later keys keep returning true but
      // do nothing more here.
      if (logic_.KeyTyped(key->text().toStdString(), key->key() == Qt::Key_Backspace) && !wasUnlocked) Unlock();
    }
  }
  // The base result is returned, so the key is never consumed here.
  return QDialog::eventFilter(watched, event);
}

void RunMaskSettings(MaskGridSettings& grid, const std::string& dataFolder, std::function<void()> gridChanged,
                     QWidget* parent) {
  // The dialog lives on the stack; exec blocks, and the grid has already been changed as the
  // controls were edited.
  MaskSettingsDialog dialog(grid, dataFolder, std::move(gridChanged), parent);
  dialog.exec();
}
