#pragma once
// The workstation's main window: the page, the properties form and (in editions 0 and 4)
// the queue view in splitter panes arranged by the edition, a toolbar with the calibration
// chooser, the edition's menu and title, the status bar, and the placement and pane sizes
// kept in the settings from one run to the next.
//
// The properties form (propertiesForm()) follows the page's selection and the object
// dragged, and polls the printer's queue for the status bar once a second.

#include <QMainWindow>

#include <memory>
#include <string_view>

#include "app/main_frame/frame_editions.h"
#include "app/main_frame/frame_state.h"

class ObjectPropertiesForm;
class PageFrameView;
class QAction;
class QComboBox;
class QSplitter;
class QueueViewModel;
class QueueViewWidget;
class StatusBarWidget;
class WorkstationFormHost;
class WorkstationApp;
class WorkstationStatusHost;

class MainFrame : public QMainWindow {
  Q_OBJECT

 public:
  // The window of the application's edition. The application object and the queue's
  // model outlive the window.
  MainFrame(WorkstationApp& app, QueueViewModel& queue, QWidget* parent = nullptr);
  ~MainFrame() override;

  // Shows the window maximised when it was left so, else at its stored place.
  void ShowAsStored();

  // The toolbar's calibration chooser: every calibration the bound printer can use, the
  // current one selected.
  void FillCalibrationChooser();
  // Selects the calibration's name in the chooser (empty: none).
  void ShowCalibration(std::string_view name);
  // The queue changed here: the queue view looks at it at once.
  void RefreshQueue();

  // The window as it would be stored if it closed now.
  FrameCloseState CloseState() const;

  QComboBox* calibrationChooser() const { return chooser_; }
  QAction* sequenceAction() const { return sequence_; }
  // Open image (Ctrl+O): the image file dialog, then the chosen files on the page.
  QAction* openImageAction() const { return openImage_; }
  // The page with its rulers.
  PageFrameView* pagePane() const { return page_; }
  QWidget* propertiesPane() const;
  ObjectPropertiesForm* propertiesForm() const { return properties_; }
  // Null in the editions that keep the queue without showing it.
  QueueViewWidget* queueView() const { return queueView_; }
  // Null in edition 4, which has no status bar.
  StatusBarWidget* statusPanes() const { return statusBar_; }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void CreateMenu();
  void CreateToolBar();
  void CreatePanes();
  void CreatePropertiesForm();
  void CreateStatusBar();
  // The page's image loader posts to this window's thread and repaints on its page.
  void StartImageLoader();
  // Fits the toolbar to the bound printer: the sequence button only for drivers that
  // print sequences.
  void UpdatePrinterToolbar();
  void OnCalibrationChosen(int index);
  void OnSelectPrinter();
  void OnOpenImage();
  // A command whose window is not part of the workstation yet says so.
  void ReportMissing(std::string_view what);

  WorkstationApp& app_;
  QueueViewModel& queue_;
  const FrameEdition& frame_;
  FramePlacement placement_;

  QComboBox* chooser_ = nullptr;
  QAction* sequence_ = nullptr;
  QAction* openImage_ = nullptr;
  PageFrameView* page_ = nullptr;
  std::unique_ptr<WorkstationFormHost> formHost_;
  ObjectPropertiesForm* properties_ = nullptr;
  QueueViewWidget* queueView_ = nullptr;
  std::unique_ptr<WorkstationStatusHost> statusHost_;
  StatusBarWidget* statusBar_ = nullptr;
  // The splitter that holds the page in every edition, and the outer one of editions 0 and 4.
  QSplitter* pageSplitter_ = nullptr;
  QSplitter* outerSplitter_ = nullptr;
};
