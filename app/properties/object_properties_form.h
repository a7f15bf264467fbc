#pragma once
// The properties form of the main window: the selected object's and the page's settings
// in groups of controls, arranged as the edition's form (a column beside the page, or a
// row under it; some groups hidden). A thin shell over ObjectForm: it shows the logic's
// state and forwards typing, Enter (applies, as APPLY does), list choices, slider moves
// and the two centring buttons to it. Once a second it polls the printer's queue
// (PollQueueStatus).
//
// How the main window uses it: construct it once the page view exists, with the page,
// a host (WorkstationFormHost), the edition, the raster and curve lists (ListFormFiles)
// and the queue poll's targets; call UpdateForm when the selection changes,
// UpdateWhiteManagement and Refresh when the printer or the calibration changes, and
// SelectColorway after a colourway command.

#include <QWidget>

#include <array>
#include <cstddef>
#include <vector>

#include "app/properties/form_queue_poll.h"
#include "layout/object_form.h"

class QComboBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QSlider;
class QTimer;
class QToolButton;

class ObjectPropertiesForm : public QWidget {
  Q_OBJECT

 public:
  // The page and the host outlive the form. The form shows itself for no object and
  // polls the queue once before it returns.
  ObjectPropertiesForm(LayoutView& page, ObjectFormHost& host, int edition, FormFileLists files,
                       FormQueuePollTargets poll, QWidget* parent = nullptr);

  const ObjectForm& logic() const { return logic_; }
  // The least size of the pane that shows every control whole, without scrolling: the
  // form's own least size (its fields hold the longest values they are made for), taller
  // where its wrapped labels need it at that width. Narrower or lower, the pane scrolls.
  QSize wholeSize() const;

  void UpdateForm(LayoutObject* object);
  // The page's selected object shown again (after the printer or calibration changed).
  void Refresh();
  void ShowPosition(const LayoutObject& object);
  void UpdateWhiteManagement();
  void SelectColorway(int index);

  // The controls, for the tests.
  QLineEdit* field(FormText id) const { return fields_[static_cast<std::size_t>(id)]; }
  QComboBox* list(FormChoice id) const { return lists_[static_cast<std::size_t>(id)]; }
  QSlider* slider(FormTone id) const { return sliders_[static_cast<std::size_t>(id)]; }
  QPushButton* applyButton() const { return apply_; }
  QToolButton* centreAcrossButton() const { return centreAcross_; }
  QToolButton* centreDownButton() const { return centreDown_; }

 private:
  // A row of the form: its label and controls.
  struct Row;

  void makeCentreButtons();
  // The label and controls of the form's row `index`.
  Row makeRow(std::size_t index);
  QLineEdit* makeField(FormText id);
  QComboBox* makeList(FormChoice id);
  QSlider* makeSlider(FormTone id);
  // The width of the label column for these rows: their widest label, where a label of a
  // row of one field may wrap at its words.
  static int labelWidthOf(const std::vector<const Row*>& rows);
  // The rows as one grid of labels and fields, under a title when there is one.
  QWidget* layOutBlock(const std::vector<const Row*>& rows, int labelWidth, const char* title);
  void addCentreButtons(QHBoxLayout& layout);
  void onApply();
  // Shows the logic's state in every control.
  void sync();

  LayoutView& page_;
  ObjectForm logic_;
  FormQueuePollTargets poll_;
  std::array<QLineEdit*, kFormTextCount> fields_{};
  std::array<QComboBox*, kFormChoiceCount> lists_{};
  std::array<QSlider*, kFormToneCount> sliders_{};
  std::array<QLabel*, kFormToneCount> toneValues_{};
  QLabel* colorwayLabel_ = nullptr;
  QLabel* intent_ = nullptr;
  std::array<QLabel*, 3> whiteLabels_{};  // white ink, clip mask, erosion
  QPushButton* apply_ = nullptr;
  QToolButton* centreAcross_ = nullptr;
  QToolButton* centreDown_ = nullptr;
  QTimer* pollTimer_ = nullptr;
  QScrollArea* scroll_ = nullptr;
};
