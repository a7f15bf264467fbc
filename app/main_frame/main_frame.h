#pragma once
// The workstation's main window: the page, the properties form and (in editions 0 and 4)
// the queue view in splitter panes arranged by the edition, a toolbar with the calibration
// chooser, the edition's menu and title, the status bar, and the placement and pane sizes
// kept in the settings from one run to the next.
//
// The properties form (propertiesForm()) follows the page's selection and the object
// dragged, and polls the printer's queue for the status bar once a second.

#include <QKeySequence>
#include <QMainWindow>

#include <functional>

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/main_frame/frame_editions.h"
#include "app/main_frame/frame_state.h"
#include "layout/layout_command_state.h"

class ColourPageCommands;
class ObjectPropertiesForm;
class PageFrameView;
class QAction;
class QComboBox;
class QMenu;
class QSplitter;
class QueueViewModel;
class QueueViewWidget;
class StatusBarWidget;
class TrayRestore;
class WorkstationFormHost;
class WorkstationPrint;
class JobCommands;
class WorkstationHotFolder;
class HistoryCommands;
class OptionCommands;
class WorkstationApp;
class WorkstationStatusHost;
class WorkstationTestPages;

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

  // The images printing mode, made with the window.
  TrayRestore& trayMode() const { return *tray_; }

  // The action of a command of the menus, toolbar or keys (command_ids); null for none.
  QAction* commandAction(int commandId) const;
  // Enables and checks every command's action for the page and printer as they are now.
  void UpdateCommandStates();
  // Runs a command as its menu item or key does, enabled or not by the page and printer as
  // they are now (the states shown are refreshed only now and then); false when disabled.
  bool RunCommand(int commandId);

  // The window as it would be stored if it closed now.
  FrameCloseState CloseState() const;

  QComboBox* calibrationChooser() const { return chooser_; }
  // The toolbar's sequence button, shown for drivers that print sequences.
  QAction* sequenceAction() const { return commandAction(command_ids::kPrintSequence); }
  // The new jobs, sequence and customer windows.
  JobCommands& jobCommands() const { return *jobs_; }
  // The printed job list and the ink window.
  HistoryCommands& historyCommands() const { return *history_; }
  // The option commands and the text objects dialog.
  OptionCommands& optionCommands() const { return *options_; }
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
  // The commands' actions, with their keys, before the menus and toolbar show them.
  void CreateCommandActions();
  QAction* AddCommand(int commandId, const QString& text, const QKeySequence& key, std::function<void()> run);
  CommandContext CurrentCommandContext() const;
  // The page's objects changed: the page, the rulers and the form follow.
  void PageChanged();
  void OnNewLayout();
  void OnSaveLayout();
  void OnLoadLayout();
  void OnSaveArchive();
  void OnDeleteSelected();
  void OnDuplicate();
  // Copy: the Alt and Ctrl keys held choose where the copy goes.
  void OnCopy();
  // The job printed last back on the page (key L).
  void OnReloadLastJob();
  // The driver's settings of the current calibration; with `choosePrinter` (Ctrl held on
  // the item or the status bar) the printer selection instead.
  void OnPrinterProperties(bool choosePrinter);
  // General settings: the page, the unit and the form follow what OK stored.
  void OnGeneralSettings();
  void OnWebService();
  // The images again in the order of their file names.
  void OnSortByName();
  // The start-up picture until clicked; with Ctrl held the old data import, always offered.
  void OnAbout();
  void OnObjectCommand(int commandId);
  // The colour chip, remark, mirror, head band, spacing, copies and text object commands,
  // and the Options menu.
  void CreateOptionCommands();
  void CreateOptionsMenu();
  CommandState OptionState(int commandId) const;
  // The guide and mask commands, and the guide windows of the rulers.
  void CreateGuideCommands();
  // The test page commands (density tests, colour calibration page, head order and
  // linear tests), their items in a menu, and the linear test's enabled state.
  void CreateTestPageCommands();
  void CreateCalibrationManagerCommand();
  void AddCalibrationManagerMenu(QMenu* menu);
  void CreateAdvancedSettingsCommand();
  // The advanced settings of a calibration, run modally: true when the operator confirmed
  // them (the calibration is then saved and, when current, reloaded).
  bool RunAdvancedSettings(const std::string& calibrationName);
  void AddAdvancedSettingsMenu(QMenu* menu);
  void AddTestPageMenu(QMenu* menu);
  // The reading commands (density test, colour calibration chart) and their menu items.
  void CreateReadingCommands();
  void AddReadingMenu(QMenu* menu);
  void RunReading(bool densityTest);
  void UpdateTestPageCommands();
  void OpenGuideManager();
  void EditGuide(int index, float position);
  // The operator's unit: the form shows its lengths and the rulers their scale in it.
  void SetUnit(int unit);
  void CreateToolBar();
  void CreatePanes();
  void CreatePropertiesForm();
  void CreateStatusBar();
  // The window's first size, where the settings keep none: the edition's, grown where the
  // form needs more to show whole without scrolling (a queue under the form `bottomPane`
  // pixels high).
  FrameFirstSize FirstSize(int bottomPane);
  // The stored place and size of the window and its panes, or the first ones.
  void PlaceWindow();
  // The page's image loader posts to this window's thread and repaints on its page.
  void StartImageLoader();
  // Fits the toolbar to the bound printer: the sequence button only for drivers that
  // print sequences.
  void UpdatePrinterToolbar();
  void OnCalibrationChosen(int index);
  void OnSelectPrinter();
  void OnOpenImage();
  // The images printing mode: the window hides while the hot folder's pictures print.
  void CreateTrayMode();

  WorkstationApp& app_;
  QueueViewModel& queue_;
  const FrameEdition& frame_;
  FramePlacement placement_;

  QComboBox* chooser_ = nullptr;
  QAction* openImage_ = nullptr;
  PageFrameView* page_ = nullptr;
  std::vector<std::pair<int, QAction*>> commands_;
  std::unique_ptr<WorkstationPrint> print_;
  std::unique_ptr<JobCommands> jobs_;  // uses print_, so it goes first
  std::unique_ptr<HistoryCommands> history_;
  std::unique_ptr<WorkstationHotFolder> hotFolder_;  // uses print_, stopped by tray_
  std::unique_ptr<TrayRestore> tray_;
  std::unique_ptr<OptionCommands> options_;
  ColourPageCommands* colourPages_ = nullptr;  // a child of the window
  WorkstationTestPages* testPages_ = nullptr;  // a child of the window
  std::unique_ptr<WorkstationFormHost> formHost_;
  ObjectPropertiesForm* properties_ = nullptr;
  QueueViewWidget* queueView_ = nullptr;
  std::unique_ptr<WorkstationStatusHost> statusHost_;
  StatusBarWidget* statusBar_ = nullptr;
  // The splitter that holds the page in every edition, and the outer one of editions 0 and 4.
  QSplitter* pageSplitter_ = nullptr;
  QSplitter* outerSplitter_ = nullptr;
};
