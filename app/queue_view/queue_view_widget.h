#pragma once
// The queue view: the list pane of the main window that shows the current printer's
// queue and lets the operator steer it. A thin shell over QueueViewModel, which holds the
// rows, the rules and the commands.
//
// How the main window uses it, in the editions that show the queue (0 and 4):
//   auto* view = new QueueViewWidget(queueModel, splitter);
// `queueModel` is the main window's one QueueViewModel and must outlive the widget. The
// widget ticks the model every second (the model reads the queue file when it changed)
// and shows what it finds; call refresh() from QueueHost::queueChanged() so that a job
// queued by the Print command shows at once.
//
// The operator selects a job with either mouse button; Delete, Suspend, Resume and Move
// to top are in the context menu (right button) and on four small buttons in the list's
// header beside the job name's heading, greyed while nothing is selected. A command that
// is not carried out says why in a warning that names the command and the job: one that
// does not apply to the job (Move to top of the first job), one the queue file does not
// take (read-only, a full disk), or one given up while the lock stayed held. A queue file
// the view can read but not write shows its jobs, and a warning at the first tick says why
// they cannot be changed. A double click opens the job's layout on the page
// (jobLayoutOpened() follows), or says why it cannot. A job name too long for its column
// shows whole in its tool tip.

#include <QTableView>

#include <array>

#include "app/queue_view/queue_view_model.h"

class QAction;
class QMenu;
class QTimer;
class QToolButton;
class QueueTableModel;

class QueueViewWidget : public QTableView {
  Q_OBJECT

 public:
  explicit QueueViewWidget(QueueViewModel& model, QWidget* parent = nullptr);
  ~QueueViewWidget() override;

  QueueViewModel& queueModel() { return model_; }
  // The command's button in the header and its entry in the context menu.
  QToolButton* commandButton(QueueCommand command) const;
  QAction* commandAction(QueueCommand command) const;

 public slots:
  // Looks at the queue file now (it is read when it changed).
  void refresh();

 signals:
  // A double click replaced the page by a queued job's layout.
  void jobLayoutOpened();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  void Run(QueueCommand command);
  // The column width a cell needs to show this text whole in the view's font.
  int CellWidth(const QString& text) const;
  // The four buttons in the job name's heading, right of its text.
  void placeButtons();
  // Selects the row under the mouse, or nothing.
  void SelectAt(const QPoint& position);
  // Shows the model's rows and selection.
  void ShowModel();
  void OnViewSelectionChanged();

  QueueViewModel& model_;
  QueueTableModel* table_ = nullptr;
  QTimer* timer_ = nullptr;
  QMenu* menu_ = nullptr;
  std::array<QToolButton*, 4> buttons_{};
  std::array<QAction*, 4> actions_{};
  bool showingModel_ = false;  // the view's selection is being set from the model
};
