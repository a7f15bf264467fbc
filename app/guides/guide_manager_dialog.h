#pragma once
// The guide set manager: a list of stored sets with an editable name, "Show", Save,
// Delete, Reset and OK. The rules live in GuideManagerLogic; this is the thin shell.
// User-interface thread only.

#include <QDialog>

#include <functional>
#include <string>

#include "app/guides/guide_manager_logic.h"

class QCheckBox;
class QComboBox;
class QPushButton;

class GuideManagerDialog : public QDialog {
  Q_OBJECT

 public:
  // `redrawGuides` redraws the rulers and the page after the lines or their display changed.
  // The guide set outlives the dialog.
  GuideManagerDialog(GuideState& guides, const std::string& dataFolder, std::function<void()> redrawGuides,
                     QWidget* parent = nullptr);

  // "Open ..." asks for a set file with this; empty: Cancel. The file dialog by default.
  void setFileChooser(std::function<QString()> choose) { chooseFile_ = std::move(choose); }

 private:
  void Fill();
  void ShowSet(bool withSave);
  void Choose(int item);
  void Save();
  void Delete();
  void Reset();
  QString AskFile();

  GuideManagerLogic logic_;
  std::function<void()> redrawGuides_;
  std::function<QString()> chooseFile_;
  std::string dataFolder_;
  QComboBox* names_ = nullptr;
  QCheckBox* show_ = nullptr;
  QPushButton* save_ = nullptr;
};

// The guide-lines command and the rulers' corner: the manager, modal.
void RunGuideManager(GuideState& guides, const std::string& dataFolder, std::function<void()> redrawGuides,
                     QWidget* parent);
