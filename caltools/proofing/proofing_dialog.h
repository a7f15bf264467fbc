#pragma once
// The colour proofing dialog ("Color proofing"): a thin shell over ProofingProfiles. OK
// stores the choice; Escape and the close box end it without storing; only the Delete
// button deletes.

#include <QDialog>

#include <memory>

#include "caltools/dialogs/qt_dialog_services.h"
#include "caltools/proofing/proofing_profiles.h"

class QComboBox;
class QPushButton;

namespace caltools {

class ProofingDialog : public QDialog {
  Q_OBJECT

 public:
  ProofingDialog(LayoutView& page, const std::string& dataFolder, QWidget* parent);
  ~ProofingDialog() override;

  ProofingProfiles& profiles() { return *profiles_; }
  void accept() override;

 private:
  void ShowState();

  QtDialogServices services_;
  std::unique_ptr<ProofingProfiles> profiles_;
  QComboBox* list_ = nullptr;
  QPushButton* delete_ = nullptr;
  bool showing_ = false;
};

// Runs the dialog modally on the workstation's page and data folder.
void RunProofingDialog(LayoutView& page, QWidget* parent);

}  // namespace caltools
