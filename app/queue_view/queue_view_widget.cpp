#include "app/queue_view/queue_view_widget.h"

#include <QAction>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>

#include <algorithm>
#include <string_view>

#include "app/dialogs/nonmodal_warning.h"
#include "app/queue_view/queue_table_model.h"

namespace {

// The four commands, in the order of their buttons in the header, and their icons.
struct CommandLook {
  QueueCommand command;
  QStyle::StandardPixmap icon;
};

constexpr std::array<CommandLook, 4> kCommands = {{
    {QueueCommand::kDelete, QStyle::SP_TrashIcon},
    {QueueCommand::kSuspend, QStyle::SP_MediaPause},
    {QueueCommand::kResume, QStyle::SP_MediaPlay},
    {QueueCommand::kMoveToTop, QStyle::SP_ArrowUp},
}};

constexpr int kButtonWidth = 16;
constexpr int kButtonHeight = 15;
// The buttons stand 20 pixels apart in the job name's heading, the first 100 pixels in,
// or further right where the heading's text reaches beyond that.
constexpr int kFirstButtonX = 100;
constexpr int kButtonStep = 20;
constexpr int kGapAfterHeading = 4;
constexpr int kTickMilliseconds = 1000;

std::size_t Slot(QueueCommand command) {
  for (std::size_t slot = 0; slot < kCommands.size(); ++slot)
    if (kCommands[slot].command == command) return slot;
  return 0;
}

// A cell too narrow for its text shows it elided; its tool tip is then the whole text,
// unless the cell has a tool tip of its own (the status's whole reason).
class WholeTextTipDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                 const QModelIndex& index) override {
    if (event->type() == QEvent::ToolTip && index.isValid() && !index.data(Qt::ToolTipRole).isValid() &&
        sizeHint(option, index).width() > option.rect.width()) {
      QToolTip::showText(event->globalPos(), index.data(Qt::DisplayRole).toString(), view->viewport(), option.rect);
      return true;
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
  }
};

}  // namespace

QueueViewWidget::QueueViewWidget(QueueViewModel& model, QWidget* parent) : QTableView(parent), model_(model) {
  table_ = new QueueTableModel(model_, this);
  setModel(table_);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setSortingEnabled(false);
  setWordWrap(false);
  verticalHeader()->hide();
  horizontalHeader()->setSectionsClickable(false);
  horizontalHeader()->setHighlightSections(false);
  // A column is never narrower than its heading, nor the head's columns than their widest
  // texts in the font in use: in a large font "Remaining" needs more than its 80 pixels.
  for (int column = 0; column < kQueueColumnCount; ++column) {
    const QString widest = QString::fromStdString(WidestColumnText(static_cast<QueueColumn>(column)));
    setColumnWidth(column, std::max({kQueueColumnLooks[column].width, horizontalHeader()->sectionSizeHint(column),
                                     widest.isEmpty() ? 0 : CellWidth(widest)}));
  }
  setItemDelegate(new WholeTextTipDelegate(this));

  menu_ = new QMenu(this);
  for (std::size_t slot = 0; slot < kCommands.size(); ++slot) {
    const CommandLook& look = kCommands[slot];
    const std::string_view name = QueueCommandName(look.command);
    const QString text = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
    actions_[slot] = menu_->addAction(text, this, [this, look] { Run(look.command); });

    auto* button = new QToolButton(horizontalHeader());
    button->setObjectName(QStringLiteral("queueButton%1").arg(slot));
    button->setToolTip(text);
    button->setIcon(style()->standardIcon(look.icon));
    button->setIconSize(QSize(kButtonWidth - 2, kButtonHeight - 2));
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    connect(button, &QToolButton::clicked, this, [this, look] { Run(look.command); });
    buttons_[slot] = button;
  }
  placeButtons();
  // The buttons belong to the heading: they move with it when the list scrolls sideways.
  connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, &QueueViewWidget::placeButtons);

  connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, &QueueViewWidget::OnViewSelectionChanged);
  model_.setChangeListener([this] { ShowModel(); });
  timer_ = new QTimer(this);
  connect(timer_, &QTimer::timeout, this, [this] {
    if (!model_.Tick()) ShowNonModalWarning(this, model_.lastError());
  });
  timer_->start(kTickMilliseconds);

  model_.Refresh(false);
  ShowModel();
}

QueueViewWidget::~QueueViewWidget() { model_.setChangeListener({}); }

QToolButton* QueueViewWidget::commandButton(QueueCommand command) const { return buttons_[Slot(command)]; }

QAction* QueueViewWidget::commandAction(QueueCommand command) const { return actions_[Slot(command)]; }

void QueueViewWidget::refresh() { model_.Refresh(false); }

int QueueViewWidget::CellWidth(const QString& text) const {
  // As the item delegate measures a cell, and the grid line beside it.
  QStyleOptionViewItem option;
  initViewItemOption(&option);
  option.features |= QStyleOptionViewItem::HasDisplay;
  option.text = text;
  return style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), this).width() + (showGrid() ? 1 : 0);
}

void QueueViewWidget::placeButtons() {
  const QHeaderView& header = *horizontalHeader();
  const int margin = style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, &header);
  const QString heading = model()->headerData(kJobNameColumn, Qt::Horizontal).toString();
  const int textEnd = margin + QFontMetrics(header.font()).horizontalAdvance(heading);
  const int first = std::max(kFirstButtonX, textEnd + kGapAfterHeading);
  const int left = header.sectionViewportPosition(kJobNameColumn);
  for (std::size_t slot = 0; slot < buttons_.size(); ++slot)
    buttons_[slot]->setGeometry(left + first + static_cast<int>(slot) * kButtonStep, 0, kButtonWidth, kButtonHeight);
}

void QueueViewWidget::Run(QueueCommand command) {
  const CommandOutcome outcome = model_.Run(command);
  ShowModel();
  if (outcome == CommandOutcome::kFailed || outcome == CommandOutcome::kNotApplicable)
    ShowNonModalWarning(this, model_.lastError());
}

void QueueViewWidget::ShowModel() {
  showingModel_ = true;
  table_->Sync();
  const int selected = model_.selectedRow();
  if (selected < 0) {
    clearSelection();
  } else if (!selectionModel()->isRowSelected(selected, QModelIndex())) {
    selectRow(selected);
  }
  showingModel_ = false;
  for (QToolButton* button : buttons_) button->setEnabled(model_.hasSelection());
  for (QAction* action : actions_) action->setEnabled(model_.hasSelection());
}

void QueueViewWidget::OnViewSelectionChanged() {
  if (showingModel_) return;
  const QModelIndexList rows = selectionModel()->selectedRows();
  model_.SelectRow(rows.isEmpty() ? -1 : rows.first().row());
  ShowModel();
}

void QueueViewWidget::SelectAt(const QPoint& position) {
  const QModelIndex index = indexAt(position);
  model_.SelectRow(index.isValid() ? index.row() : -1);
  ShowModel();
}

void QueueViewWidget::mousePressEvent(QMouseEvent* event) {
  QTableView::mousePressEvent(event);
  SelectAt(event->position().toPoint());
  if (event->button() == Qt::RightButton) menu_->popup(event->globalPosition().toPoint());
}

void QueueViewWidget::mouseDoubleClickEvent(QMouseEvent* event) {
  QTableView::mouseDoubleClickEvent(event);
  SelectAt(event->position().toPoint());
  if (!model_.hasSelection()) return;
  if (platform::Status opened = model_.OpenSelectedJobLayout(); !opened) {
    ShowNonModalWarning(this, opened.error());
    return;
  }
  emit jobLayoutOpened();
}
