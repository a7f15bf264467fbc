#pragma once
// Duplicate image: a check box per mask of the grid, per column and per row, and "All
// masks"; OK copies the selected image into the ticked masks that are still free. The
// ticks live in GridReplicatorLogic; this is the thin shell. User-interface thread only.

#include <QDialog>

#include <vector>

#include "app/guides/grid_replicator_logic.h"

class LayoutView;
class QCheckBox;
class QPushButton;

class GridReplicatorDialog : public QDialog {
  Q_OBJECT

 public:
  // For the page's mask grid; the page outlives the dialog.
  GridReplicatorDialog(LayoutView& page, int edition, QWidget* parent = nullptr);

  // The copies OK made.
  int copies() const { return copies_; }
  void accept() override;

 private:
  // Every check box shows its tick as the logic holds it.
  void ShowTicks();

  LayoutView& page_;
  int edition_;
  GridReplicatorLogic logic_;
  QCheckBox* all_ = nullptr;
  std::vector<QCheckBox*> cells_, columns_, rows_;
  QPushButton* ok_ = nullptr;
  int copies_ = 0;
};

// "Mask grid ...": the dialog, modal; returns the copies placed.
int RunGridReplicator(LayoutView& page, int edition, QWidget* parent);
