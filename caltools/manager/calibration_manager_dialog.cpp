/*
 * Puts CalibrationManager on screen. The constructor builds the list, ten command buttons, a
 * status label and a progress bar, connects each button and list signal to a manager call, and
 * sets the manager's `changed` callback to Show, which copies rows, selection, button states and
 * busy display back into the widgets. The `filling_` flag is raised whenever the widget itself
 * writes to the list (Show and the rename rollback), so the selection and item-changed handlers
 * pass only the operator's own actions to the manager. The close box and Escape both go through
 * RequestClose, so a running update can keep the dialog open.
 */
#include "caltools/manager/calibration_manager_dialog.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "caltools/dialogs/qt_dialog_services.h"

namespace caltools {
namespace {

QString Text(const std::string& text) { return QString::fromStdString(text); }

// The order here must match kCaptions and the `enabled` array in Show, since buttons_ is indexed
// by these values and kButtonCount sizes all three.
enum Button { kImport, kExport, kDelete, kCopy, kCreate, kUpdate, kEdit, kDensityTest, kConvert, kClose, kButtonCount };
constexpr const char* kCaptions[kButtonCount] = {"Import", "Export", "Delete",           "Copy",
                                                 "Create", "Update", "Edit",             "Print density test",
                                                 "Convert to ZoRur", "Close"};

}  // namespace

CalibrationManagerDialog::CalibrationManagerDialog(QWidget* parent, CalibrationManagerHost& host,
                                                   DialogServices* services)
    : QDialog(parent) {
  setObjectName("calibrationManager");
  setWindowTitle(kManagerCaption);
  if (services == nullptr) {
    // The timer callback reads manager_ only when a tick arrives, not now, so it may be built
    // before manager_ is set on the next line.
    ownServices_ = std::make_unique<QtDialogServices>(this, [this](int id) { manager_->Tick(id); });
    services = ownServices_.get();
  }
  manager_ = std::make_unique<CalibrationManager>(*services, host);

  list_ = new QTreeWidget(this);
  list_->setObjectName("calibrationList");
  list_->setRootIsDecorated(false);
  list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  list_->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
  list_->setHeaderLabels({"Calibration name", "Printer", "Date", "State", "Version"});
  list_->setMinimumSize(780, 320);
  const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  // Column 0 takes what is left of the 780-pixel minimum after the scroll bar and the 130 + 90 +
  // 70 + 70 = 360 pixels of the other columns; with a 16-pixel scroll bar that is 780 - 16 - 360 =
  // 404.
  list_->setColumnWidth(0, list_->minimumWidth() - scrollBar - 360);
  const int widths[] = {130, 90, 70, 70};
  for (int column = 1; column <= 4; ++column) list_->setColumnWidth(column, widths[column - 1]);
  list_->headerItem()->setTextAlignment(2, Qt::AlignCenter);
  list_->headerItem()->setTextAlignment(3, Qt::AlignCenter);

  status_ = new QLabel(this);
  status_->setObjectName("status");
  progress_ = new QProgressBar(this);
  progress_->setObjectName("progress");
  auto* side = new QVBoxLayout;
  for (int i = 0; i < kButtonCount; ++i) {
    auto* button = new QPushButton(kCaptions[i], this);
    button->setObjectName(kCaptions[i]);
    button->setAutoDefault(false);
    buttons_.push_back(button);
    side->addWidget(button);
  }
  side->addStretch();
  auto* top = new QHBoxLayout;
  top->addWidget(list_, 1);
  top->addLayout(side);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(status_);
  layout->addWidget(progress_);

  // The button lambdas capture the manager object itself; it is owned by manager_ and lives as
  // long as the dialog.
  CalibrationManager& manager = *manager_;
  connect(buttons_[kImport], &QPushButton::clicked, this, [&manager] { manager.ImportArchive(); });
  connect(buttons_[kExport], &QPushButton::clicked, this, [&manager] { manager.ExportArchive(); });
  connect(buttons_[kDelete], &QPushButton::clicked, this, [&manager] { manager.DeleteSelected(); });
  connect(buttons_[kCopy], &QPushButton::clicked, this, [&manager] { manager.CopySelected(); });
  connect(buttons_[kCreate], &QPushButton::clicked, this, [&manager] { manager.Create(); });
  connect(buttons_[kUpdate], &QPushButton::clicked, this, [&manager] { manager.Update(); });
  connect(buttons_[kEdit], &QPushButton::clicked, this, [&manager] { manager.Edit(); });
  connect(buttons_[kDensityTest], &QPushButton::clicked, this, [this] { RunDensityTest(); });
  connect(buttons_[kConvert], &QPushButton::clicked, this, [&manager] { manager.ConvertToZoRur(); });
  // Close refills the main window's chooser through the manager and then ends the dialog; unlike
  // the close box, it does not ask RequestClose.
  connect(buttons_[kClose], &QPushButton::clicked, this, [this] {
    manager_->Close();
    accept();
  });
  connect(list_, &QTreeWidget::itemSelectionChanged, this, [this] { SelectionChanged(); });
  connect(list_, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) {
    // Texts set while Show fills the list, and changes to columns other than the name, are not
    // label edits.
    if (filling_ || column != 0) return;
    const int row = list_->indexOfTopLevelItem(item);
    // A refused name puts the row's text back.
    if (!manager_->Rename(row, item->text(0).toStdString())) {
      // Raising filling_ keeps this same handler from treating the restored text as a new edit;
      // the range check covers an index of -1 for an item not in the list.
      filling_ = true;
      if (row >= 0 && row < static_cast<int>(manager_->rows().size()))
        item->setText(0, Text(manager_->rows()[static_cast<std::size_t>(row)].name));
      filling_ = false;
    }
  });
  // The callback is set before Open so that the first fill is already shown.
  manager.changed = [this] { Show(); };
  manager.Open();
}

// Clearing the callback keeps anything the manager does while it is being destroyed from calling
// Show on a dialog that is being torn down.
CalibrationManagerDialog::~CalibrationManagerDialog() { manager_->changed = nullptr; }

// Matches the whole caption, e.g. "Print density test", not only its first word; returns nullptr
// when no button has that name.
QPushButton* CalibrationManagerDialog::button(const QString& name) const {
  for (QPushButton* button : buttons_)
    if (button->objectName() == name) return button;
  return nullptr;
}

void CalibrationManagerDialog::Show() {
  filling_ = true;
  const std::vector<CalibrationRow>& rows = manager_->rows();
  // The items are rebuilt only when the count or any name differs, so the other columns of an
  // unchanged list keep their earlier text.
  bool same = list_->topLevelItemCount() == static_cast<int>(rows.size());
  for (int i = 0; same && i < list_->topLevelItemCount(); ++i)
    same = list_->topLevelItem(i)->text(0) == Text(rows[static_cast<std::size_t>(i)].name);
  if (!same) {
    list_->clear();
    for (const CalibrationRow& row : rows) {
      auto* item = new QTreeWidgetItem(
          list_, QStringList{Text(row.name), Text(row.printer), Text(row.date), Text(row.state), Text(row.version)});
      item->setFlags(item->flags() | Qt::ItemIsEditable);
      item->setTextAlignment(2, Qt::AlignCenter);
      item->setTextAlignment(3, Qt::AlignCenter);
    }
    if (manager_->rowInView() >= 0) list_->scrollToItem(list_->topLevelItem(manager_->rowInView()));
  }
  // The selection is set again on every change; filling_ stops the resulting itemSelectionChanged
  // signals from being fed back into Select.
  for (int i = 0; i < list_->topLevelItemCount(); ++i) {
    const auto& selection = manager_->selection();
    list_->topLevelItem(i)->setSelected(std::find(selection.begin(), selection.end(), i) != selection.end());
  }
  const ManagerButtons& state = manager_->buttons();
  // Close is always enabled; whether it can be seen comes from state.close instead.
  const bool enabled[kButtonCount] = {state.importArchive, state.exportArchive, state.remove,      state.copy,
                                      state.create,        state.update,        state.edit,        state.densityTest,
                                      state.convert,       true};
  for (int i = 0; i < kButtonCount; ++i) buttons_[static_cast<std::size_t>(i)]->setEnabled(enabled[i]);
  buttons_[kUpdate]->setText(Text(state.updateCaption));
  buttons_[kClose]->setVisible(state.close);
  const BusyDisplay& busy = manager_->busy();
  status_->setVisible(busy.shown);
  progress_->setVisible(busy.shown);
  status_->setText(Text(busy.text));
  // A rangeMax of 0 or less becomes 1, because a 0..0 range would turn the bar into an indefinite
  // busy indicator.
  progress_->setRange(0, std::max(busy.rangeMax, 1));
  progress_->setValue(busy.position);
  // Long commands run on this thread: the busy display is painted at once.
  if (busy.shown && isVisible()) repaint();
  filling_ = false;
}

void CalibrationManagerDialog::SelectionChanged() {
  if (filling_) return;
  std::vector<int> rows;
  // selectedItems follows click order, not row order; the manager takes the rows in any order.
  for (QTreeWidgetItem* item : list_->selectedItems()) rows.push_back(list_->indexOfTopLevelItem(item));
  manager_->Select(rows);
}

// The chosen index goes to the manager even when the choice was cancelled.
void CalibrationManagerDialog::RunDensityTest() { manager_->PrintDensityTest(ChooseDensityTestSize(this)); }

void CalibrationManagerDialog::closeEvent(QCloseEvent* event) {
  if (manager_->RequestClose()) {
    event->accept();
  } else {
    event->ignore();
  }
}

// Escape ends up here, so it is refused the same way as the close box while RequestClose says no.
void CalibrationManagerDialog::reject() {
  if (manager_->RequestClose()) QDialog::reject();
}

int ChooseDensityTestSize(QWidget* parent) {
  QDialog dialog(parent);
  dialog.setObjectName("densityTestChoice");
  dialog.setWindowTitle("Print density test");
  auto* sizes = new QComboBox(&dialog);
  sizes->addItems({"Small", "Medium", "Big", "Scan"});
  sizes->setCurrentIndex(0);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  auto* layout = new QVBoxLayout(&dialog);
  layout->addWidget(sizes);
  layout->addWidget(buttons);
  dialog.exec();
  // The result of exec is ignored; a cancelled choice gives whatever item is current, which is 0
  // (Small) when the operator changed nothing.
  return sizes->currentIndex();
}

void RunCalibrationManager(QWidget* parent, CalibrationManagerHost& host) {
  CalibrationManagerDialog dialog(parent, host);
  dialog.exec();
}

}  // namespace caltools
