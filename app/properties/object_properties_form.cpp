#include "app/properties/object_properties_form.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSlider>
#include <QTimer>
#include <QToolButton>

#include "layout/layout_view.h"

namespace {

constexpr int kPollIntervalMs = 1000;

// The grid's first free row (an empty grid counts one row already).
int NextRow(const QGridLayout& grid) { return grid.count() == 0 ? 0 : grid.rowCount(); }

QString Text(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// The groups in the order of the form, with their titles in the column (empty: untitled).
// Under the page the groups stand in columns of at most three rows; `newColumn` starts one.
struct GroupEntry {
  FormGroup group;
  const char* title;
  bool newColumn;
};
constexpr GroupEntry kGroups[] = {
    {FormGroup::kImageInfo, "Image", true}, {FormGroup::kSize, "Object", true},  {FormGroup::kPosition, "", false},
    {FormGroup::kRepeat, "", true},         {FormGroup::kStep, "", true},        {FormGroup::kColorway, "", false},
    {FormGroup::kRendering, "", true},      {FormGroup::kScreening, "", true},   {FormGroup::kTone, "", true},
    {FormGroup::kMask, "", true},           {FormGroup::kWhiteInk, "", false},   {FormGroup::kPage, "Page", true},
    {FormGroup::kPrintArea, "", true},      {FormGroup::kApply, "", false},
};

// Object names of the fields, lists and sliders (what the tests and screenshots find).
constexpr const char* kFieldNames[kFormTextCount] = {
    "x",          "y",           "width",          "height",       "repeatWidth",      "repeatHeight",
    "stepX",      "stepY",       "pageWidth",      "bottomSpace",  "stretchX",         "stretchY",
    "objectName", "imageWidth",  "imageHeight",    "imageRepeatWidth", "imageRepeatHeight", "imageStepX",
    "imageStepY", "usedWidth",   "usedLength",     "intent"};
constexpr const char* kListNames[kFormChoiceCount] = {"colorway", "rendering", "overlay", "raster",
                                                       "curve",    "clipMask",  "erosion", "whiteInk"};
constexpr const char* kToneNames[kFormToneCount] = {"gamma", "contrast", "brightness"};

}  // namespace

ObjectPropertiesForm::ObjectPropertiesForm(LayoutView& page, ObjectFormHost& host, int edition, FormFileLists files,
                                           FormQueuePollTargets poll, QWidget* parent)
    : QWidget(parent), page_(page), logic_(page, host, edition, std::move(files)), poll_(std::move(poll)) {
  setObjectName("propertiesPane");
  const FormArrangement& arrangement = logic_.arrangement();

  auto* content = new QWidget;
  QBoxLayout* groups = arrangement.inRow ? static_cast<QBoxLayout*>(new QHBoxLayout(content))
                                         : static_cast<QBoxLayout*>(new QVBoxLayout(content));
  groups->setContentsMargins(4, 4, 4, 4);
  groups->setSpacing(arrangement.inRow ? 12 : 2);
  QVBoxLayout* column = nullptr;
  for (const GroupEntry& entry : kGroups) {
    QWidget* widget = buildGroup(entry.group);
    if (entry.title[0] != '\0' && !arrangement.inRow) {
      auto* box = new QGroupBox(tr(entry.title));
      auto* inner = new QVBoxLayout(box);
      inner->setContentsMargins(4, 2, 4, 2);
      inner->addWidget(widget);
      widget = box;
    }
    widget->setVisible(arrangement.shows(entry.group));
    groups_.emplace_back(entry.group, widget);
    if (!arrangement.inRow) {
      groups->addWidget(widget);
      continue;
    }
    if (column == nullptr || entry.newColumn) {
      column = new QVBoxLayout;
      column->setSpacing(2);
      groups->addLayout(column);
    }
    column->addWidget(widget, 0, Qt::AlignTop);
  }
  if (arrangement.inRow) {
    for (int i = 0; i < groups->count(); ++i)
      if (auto* each = qobject_cast<QVBoxLayout*>(groups->itemAt(i)->layout())) each->addStretch(1);
  }
  groups->addStretch(1);

  // The form keeps its arrangement; a pane too small for it scrolls instead of squeezing it.
  auto* scroll = new QScrollArea;
  scroll->setWidget(content);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(scroll);

  logic_.InitialUpdate();
  sync();

  pollTimer_ = new QTimer(this);
  pollTimer_->setObjectName("queuePollTimer");
  pollTimer_->setInterval(kPollIntervalMs);
  connect(pollTimer_, &QTimer::timeout, this, [this] { PollQueueStatus(poll_); });
  pollTimer_->start();
  PollQueueStatus(poll_);
}

QWidget* ObjectPropertiesForm::group(FormGroup group) const {
  for (const auto& [id, widget] : groups_)
    if (id == group) return widget;
  return nullptr;
}

QWidget* ObjectPropertiesForm::buildGroup(FormGroup group) {
  auto* widget = new QWidget;
  auto* grid = new QGridLayout(widget);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setHorizontalSpacing(4);
  grid->setVerticalSpacing(2);
  switch (group) {
    case FormGroup::kImageInfo:
      addTextRow(*grid, "Size:", {FormText::kImageWidth, FormText::kImageHeight});
      addTextRow(*grid, "Repeat:", {FormText::kImageRepeatWidth, FormText::kImageRepeatHeight});
      addTextRow(*grid, "Step:", {FormText::kImageStepX, FormText::kImageStepY});
      break;
    case FormGroup::kSize:
      addTextRow(*grid, "Name:", {FormText::kName});
      addTextRow(*grid, "Size:", {FormText::kWidth, FormText::kHeight});
      break;
    case FormGroup::kPosition: {
      addTextRow(*grid, "Position:", {FormText::kX, FormText::kY});
      centreAcross_ = new QToolButton;
      centreAcross_->setObjectName("centreAcross");
      centreAcross_->setText(QStringLiteral("\u2194"));
      centreAcross_->setToolTip(tr("Centre across the page"));
      centreDown_ = new QToolButton;
      centreDown_->setObjectName("centreDown");
      centreDown_->setText(QStringLiteral("\u2195"));
      centreDown_->setToolTip(tr("Centre down the page"));
      grid->addWidget(centreAcross_, 0, 3);
      grid->addWidget(centreDown_, 0, 4);
      connect(centreAcross_, &QToolButton::clicked, this, [this] {
        logic_.CentreAcross();
        sync();
      });
      connect(centreDown_, &QToolButton::clicked, this, [this] {
        logic_.CentreDown();
        sync();
      });
      break;
    }
    case FormGroup::kRepeat:
      addTextRow(*grid, "Repeat:", {FormText::kRepeatWidth, FormText::kRepeatHeight});
      break;
    case FormGroup::kStep:
      addTextRow(*grid, "Step:", {FormText::kStepX, FormText::kStepY});
      break;
    case FormGroup::kColorway:
      addListRow(*grid, "Colorway:", FormChoice::kColorway, &colorwayLabel_);
      break;
    case FormGroup::kRendering:
      addListRow(*grid, "Rendering:", FormChoice::kRendering);
      addListRow(*grid, "Overlay:", FormChoice::kOverlay);
      break;
    case FormGroup::kScreening:
      addListRow(*grid, "Raster:", FormChoice::kRaster);
      addListRow(*grid, "Curve:", FormChoice::kCurve);
      break;
    case FormGroup::kTone:
      addToneRow(*grid, "Gamma:", FormTone::kGamma);
      addToneRow(*grid, "Contrast:", FormTone::kContrast);
      addToneRow(*grid, "Brightness:", FormTone::kBrightness);
      break;
    case FormGroup::kMask:
      addListRow(*grid, "Clip mask:", FormChoice::kClipMask, &whiteLabels_[1]);
      addListRow(*grid, "Erosion:", FormChoice::kErosion, &whiteLabels_[2]);
      break;
    case FormGroup::kWhiteInk:
      addListRow(*grid, "White ink:", FormChoice::kWhiteInk, &whiteLabels_[0]);
      break;
    case FormGroup::kPage:
      addTextRow(*grid, "Printing width:", {FormText::kPageWidth});
      addTextRow(*grid, "Bottom spacing:", {FormText::kBottomSpace});
      addTextRow(*grid, "Stretch", {FormText::kStretchX, FormText::kStretchY});
      break;
    case FormGroup::kPrintArea:
      addTextRow(*grid, "Print area:", {FormText::kUsedWidth, FormText::kUsedLength});
      intent_ = new QLabel;
      intent_->setObjectName("renderingIntent");
      grid->addWidget(intent_, NextRow(*grid), 0, 1, 3);
      break;
    case FormGroup::kApply:
      apply_ = new QPushButton(tr("APPLY"));
      apply_->setObjectName("apply");
      grid->addWidget(apply_, 0, 0);
      connect(apply_, &QPushButton::clicked, this, &ObjectPropertiesForm::onApply);
      break;
  }
  return widget;
}

void ObjectPropertiesForm::addTextRow(QGridLayout& grid, const char* label, std::initializer_list<FormText> ids) {
  const int row = NextRow(grid);
  grid.addWidget(new QLabel(tr(label)), row, 0);
  int column = 1;
  for (FormText id : ids) {
    auto* edit = new QLineEdit;
    const int index = static_cast<int>(id);
    edit->setObjectName(kFieldNames[index]);
    edit->setMinimumWidth(50);
    fields_[static_cast<std::size_t>(index)] = edit;
    if (index < kFormEditCount) {
      connect(edit, &QLineEdit::textEdited, this,
              [this, id](const QString& text) { logic_.EditText(id, text.toStdString()); });
      // Enter in any field applies, as the form's hidden default button did.
      connect(edit, &QLineEdit::returnPressed, this, &ObjectPropertiesForm::onApply);
    } else {
      edit->setReadOnly(true);
    }
    grid.addWidget(edit, row, column++, 1, ids.size() == 1 ? 2 : 1);
  }
}

void ObjectPropertiesForm::addListRow(QGridLayout& grid, const char* label, FormChoice id, QLabel** labelOut) {
  const int row = NextRow(grid);
  auto* title = new QLabel(tr(label));
  grid.addWidget(title, row, 0);
  if (labelOut != nullptr) *labelOut = title;
  auto* combo = new QComboBox;
  combo->setObjectName(kListNames[static_cast<int>(id)]);
  lists_[static_cast<std::size_t>(id)] = combo;
  grid.addWidget(combo, row, 1, 1, 2);
  connect(combo, &QComboBox::activated, this, [this, id](int index) {
    logic_.Choose(id, index);
    sync();
  });
}

void ObjectPropertiesForm::addToneRow(QGridLayout& grid, const char* label, FormTone id) {
  const int row = NextRow(grid);
  grid.addWidget(new QLabel(tr(label)), row, 0);
  auto* slider = new QSlider(Qt::Horizontal);
  slider->setMinimumWidth(80);
  slider->setObjectName(kToneNames[static_cast<int>(id)]);
  const FormToneRange range = FormToneSliderRange(id);
  slider->setRange(range.minimum, range.maximum);
  slider->setPageStep(1);
  auto* value = new QLabel;
  value->setObjectName(QString(kToneNames[static_cast<int>(id)]) + "Value");
  value->setMinimumWidth(36);
  sliders_[static_cast<std::size_t>(id)] = slider;
  toneValues_[static_cast<std::size_t>(id)] = value;
  grid.addWidget(slider, row, 1);
  grid.addWidget(value, row, 2);
  // While the thumb is dragged only the value follows; its release rebuilds the preview.
  connect(slider, &QSlider::valueChanged, this, [this, id, slider](int position) {
    logic_.SetTone(id, position, slider->isSliderDown());
    sync();
  });
  connect(slider, &QSlider::sliderReleased, this, [this, id, slider] {
    logic_.SetTone(id, slider->value(), false);
    sync();
  });
}

void ObjectPropertiesForm::onApply() {
  QWidget* focused = focusWidget();
  logic_.Apply();
  sync();
  if (focused != nullptr && focused == field(FormText::kPageWidth)) focused->clearFocus();
}

void ObjectPropertiesForm::UpdateForm(LayoutObject* object) {
  logic_.UpdateForm(object);
  sync();
}

void ObjectPropertiesForm::Refresh() { UpdateForm(page_.SelectedObject()); }

void ObjectPropertiesForm::ShowPosition(const LayoutObject& object) {
  logic_.ShowPosition(object);
  sync();
}

void ObjectPropertiesForm::UpdateWhiteManagement() {
  logic_.UpdateWhiteManagement();
  sync();
}

void ObjectPropertiesForm::SelectColorway(int index) {
  logic_.SelectColorway(index);
  sync();
}

void ObjectPropertiesForm::sync() {
  const ObjectFormState& state = logic_.state();
  for (int i = 0; i < kFormTextCount; ++i) {
    QLineEdit* edit = fields_[static_cast<std::size_t>(i)];
    const FormFieldState& field = state.texts[static_cast<std::size_t>(i)];
    if (edit == nullptr) continue;
    // Only a changed text is set, so the cursor of the field being typed in stays.
    const QString text = Text(field.text);
    if (edit->text() != text) edit->setText(text);
    edit->setEnabled(field.enabled);
  }
  for (int i = 0; i < kFormChoiceCount; ++i) {
    QComboBox* combo = lists_[static_cast<std::size_t>(i)];
    const FormChoiceState& choice = state.choices[static_cast<std::size_t>(i)];
    const QSignalBlocker quiet(combo);
    bool same = combo->count() == static_cast<int>(choice.items.size());
    for (int item = 0; same && item < combo->count(); ++item)
      same = combo->itemText(item) == Text(choice.items[static_cast<std::size_t>(item)]);
    if (!same) {
      combo->clear();
      for (const std::string& item : choice.items) combo->addItem(Text(item));
    }
    combo->setCurrentIndex(choice.selection);
    combo->setEnabled(choice.enabled);
  }
  for (int i = 0; i < kFormToneCount; ++i) {
    QSlider* slider = sliders_[static_cast<std::size_t>(i)];
    const FormToneState& tone = state.tones[static_cast<std::size_t>(i)];
    const QSignalBlocker quiet(slider);
    slider->setValue(tone.position);
    slider->setEnabled(tone.enabled);
    toneValues_[static_cast<std::size_t>(i)]->setText(Text(tone.text));
  }
  colorwayLabel_->setText(Text(state.colorwayLabel));
  for (QLabel* label : whiteLabels_) label->setEnabled(state.whiteLabelsEnabled);
  intent_->setText(Text(state.text(FormText::kIntent).text));
  centreAcross_->setEnabled(state.centreEnabled);
  centreDown_->setEnabled(state.centreEnabled);
}
