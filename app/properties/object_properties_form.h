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
#include <initializer_list>
#include <utility>
#include <vector>

#include "app/properties/form_queue_poll.h"
#include "layout/object_form.h"

class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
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
  QWidget* group(FormGroup group) const;

 private:
  QWidget* buildGroup(FormGroup group);
  void addTextRow(QGridLayout& grid, const char* label, std::initializer_list<FormText> ids);
  void addListRow(QGridLayout& grid, const char* label, FormChoice id, QLabel** labelOut = nullptr);
  void addToneRow(QGridLayout& grid, const char* label, FormTone id);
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
  std::vector<std::pair<FormGroup, QWidget*>> groups_;
  QLabel* colorwayLabel_ = nullptr;
  QLabel* intent_ = nullptr;
  std::array<QLabel*, 3> whiteLabels_{};  // white ink, clip mask, erosion
  QPushButton* apply_ = nullptr;
  QToolButton* centreAcross_ = nullptr;
  QToolButton* centreDown_ = nullptr;
  QTimer* pollTimer_ = nullptr;
};
