#include "app/properties/object_properties_form.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSlider>
#include <QTimer>
#include <QToolButton>

#include <algorithm>

#include "layout/layout_view.h"
#include "layout/object_form_lengths.h"

namespace {

constexpr int kPollIntervalMs = 1000;
constexpr int kNone = -1;

QString Text(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// How a row of the form is made.
enum class RowKind {
  kTexts,   // one or two fields
  kList,    // a drop-down list
  kTone,    // a slider with its value
  kIntent,  // the calibration's rendering intent, a line of text
  kApply,   // the APPLY button
};

// Beside the page the form is one column of titled sections; under the page it is a row of
// columns (it is only four rows high there).
enum Section { kImageSection, kObjectSection, kPageSection, kSectionCount };
constexpr const char* kSectionTitles[kSectionCount] = {"Image", "Object", "Page"};
enum Column { kGeometryColumn, kListColumn, kToneColumn, kPageColumn, kColumnCount };

// One row of the form, in the order of the form.
struct RowSpec {
  FormGroup group;
  RowKind kind;
  const char* label;  // empty for none
  int first;          // the row's FormText, FormChoice or FormTone
  int second;         // the second FormText of a pair, else kNone
  Section section;
  Column column;
};

constexpr int Id(FormText id) { return static_cast<int>(id); }
constexpr int Id(FormChoice id) { return static_cast<int>(id); }
constexpr int Id(FormTone id) { return static_cast<int>(id); }

constexpr RowSpec kRows[] = {
    {FormGroup::kImageInfo, RowKind::kTexts, "Size:", Id(FormText::kImageWidth), Id(FormText::kImageHeight),
     kImageSection, kGeometryColumn},
    {FormGroup::kImageInfo, RowKind::kTexts, "Repeat:", Id(FormText::kImageRepeatWidth),
     Id(FormText::kImageRepeatHeight), kImageSection, kGeometryColumn},
    {FormGroup::kImageInfo, RowKind::kTexts, "Step:", Id(FormText::kImageStepX), Id(FormText::kImageStepY),
     kImageSection, kGeometryColumn},
    {FormGroup::kSize, RowKind::kTexts, "Name:", Id(FormText::kName), kNone, kObjectSection, kGeometryColumn},
    {FormGroup::kSize, RowKind::kTexts, "Size:", Id(FormText::kWidth), Id(FormText::kHeight), kObjectSection,
     kGeometryColumn},
    {FormGroup::kPosition, RowKind::kTexts, "Position:", Id(FormText::kX), Id(FormText::kY), kObjectSection,
     kGeometryColumn},
    {FormGroup::kRepeat, RowKind::kTexts, "Repeat:", Id(FormText::kRepeatWidth), Id(FormText::kRepeatHeight),
     kObjectSection, kGeometryColumn},
    {FormGroup::kStep, RowKind::kTexts, "Step:", Id(FormText::kStepX), Id(FormText::kStepY), kObjectSection,
     kGeometryColumn},
    {FormGroup::kColorway, RowKind::kList, "Colorway:", Id(FormChoice::kColorway), kNone, kObjectSection,
     kListColumn},
    {FormGroup::kRendering, RowKind::kList, "Rendering:", Id(FormChoice::kRendering), kNone, kObjectSection,
     kListColumn},
    {FormGroup::kRendering, RowKind::kList, "Overlay:", Id(FormChoice::kOverlay), kNone, kObjectSection,
     kListColumn},
    {FormGroup::kScreening, RowKind::kList, "Raster:", Id(FormChoice::kRaster), kNone, kObjectSection, kListColumn},
    {FormGroup::kScreening, RowKind::kList, "Curve:", Id(FormChoice::kCurve), kNone, kObjectSection, kListColumn},
    {FormGroup::kTone, RowKind::kTone, "Gamma:", Id(FormTone::kGamma), kNone, kObjectSection, kToneColumn},
    {FormGroup::kTone, RowKind::kTone, "Contrast:", Id(FormTone::kContrast), kNone, kObjectSection, kToneColumn},
    {FormGroup::kTone, RowKind::kTone, "Brightness:", Id(FormTone::kBrightness), kNone, kObjectSection,
     kToneColumn},
    {FormGroup::kMask, RowKind::kList, "Clip mask:", Id(FormChoice::kClipMask), kNone, kObjectSection, kToneColumn},
    {FormGroup::kMask, RowKind::kList, "Erosion:", Id(FormChoice::kErosion), kNone, kObjectSection, kToneColumn},
    {FormGroup::kWhiteInk, RowKind::kList, "White ink:", Id(FormChoice::kWhiteInk), kNone, kPageSection,
     kListColumn},
    {FormGroup::kPage, RowKind::kTexts, "Printing width:", Id(FormText::kPageWidth), kNone, kPageSection,
     kPageColumn},
    {FormGroup::kPage, RowKind::kTexts, "Bottom spacing:", Id(FormText::kBottomSpace), kNone, kPageSection,
     kPageColumn},
    {FormGroup::kPage, RowKind::kTexts, "Stretch", Id(FormText::kStretchX), Id(FormText::kStretchY), kPageSection,
     kPageColumn},
    {FormGroup::kPrintArea, RowKind::kTexts, "Print area:", Id(FormText::kUsedWidth), Id(FormText::kUsedLength),
     kPageSection, kPageColumn},
    {FormGroup::kPrintArea, RowKind::kIntent, "", kNone, kNone, kPageSection, kPageColumn},
    {FormGroup::kApply, RowKind::kApply, "", kNone, kNone, kPageSection, kPageColumn},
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

// Spacing of the rows and columns: close, as in a form of many small fields, so that each
// edition's form shows whole in its pane at the window's default size.
constexpr int kRowSpacing = 1;
constexpr int kCellSpacing = 4;
constexpr int kSectionSpacing = 4;
constexpr int kColumnSpacing = 8;
// The least a list and a slider keep when the pane is narrow.
constexpr int kListMinimumCharacters = 4;
constexpr int kSliderMinimumWidth = 40;

// Whether a field shows a length of the object or the page (the stretch is a percentage;
// the name and the intent are texts).
bool ShowsLength(FormText id) {
  switch (id) {
    case FormText::kStretchX:
    case FormText::kStretchY:
    case FormText::kName:
    case FormText::kIntent:
    case FormText::kCount:
      return false;
    default:
      return true;
  }
}

// The widest text a length field shows: the longest length it is made for, in whichever
// unit and form (a length, or the print area with its unit) is widest in this font.
int WidestLengthText(const QFontMetrics& metrics) {
  int widest = 0;
  for (int unit = 0; unit < form_lengths::kUnitCount; ++unit) {
    for (const std::string& text : {form_lengths::WriteLength(form_lengths::kLongestShown, unit),
                                    form_lengths::WriteUsedWidth(form_lengths::kLongestShown, unit),
                                    form_lengths::WriteUsedLength(form_lengths::kLongestShown, unit)})
      widest = std::max(widest, metrics.horizontalAdvance(Text(text)));
  }
  return widest;
}

// A field is never narrower than its widest text: a length whole in any unit, else four
// digits. A line edit scrolls a text that leaves no room for its cursor and one pixel
// more, and so hides the text's first characters: that room is kept too.
int FieldMinimumWidth(const QLineEdit& edit, FormText id) {
  const QFontMetrics metrics(edit.font());
  // The size hint is 17 'x' wide plus the frame and margins around the text.
  constexpr int kHintCharacters = 17;
  constexpr int kCursorRoom = 2;
  const int around = edit.sizeHint().width() - kHintCharacters * metrics.horizontalAdvance(QLatin1Char('x'));
  const int text = ShowsLength(id) ? WidestLengthText(metrics) : metrics.horizontalAdvance(QStringLiteral("0000"));
  return text + kCursorRoom + around;
}

// The widest word of a label: as narrow as it can wrap.
int WidestWord(const QLabel& label) {
  const QFontMetrics metrics(label.font());
  int widest = 0;
  for (const QString& word : label.text().split(QLatin1Char(' '), Qt::SkipEmptyParts))
    widest = std::max(widest, metrics.horizontalAdvance(word) + 1);
  return widest;
}

}  // namespace

// A row's label and controls, made before the rows are laid out.
struct ObjectPropertiesForm::Row {
  const RowSpec* spec = nullptr;
  QLabel* label = nullptr;
  std::vector<QWidget*> controls;
  // A row of one field may wrap a label that is wider than the labels of the other rows.
  bool labelMayWrap() const { return spec->kind == RowKind::kTexts && spec->second == kNone; }
};

ObjectPropertiesForm::ObjectPropertiesForm(LayoutView& page, ObjectFormHost& host, int edition, FormFileLists files,
                                           FormQueuePollTargets poll, QWidget* parent)
    : QWidget(parent), page_(page), logic_(page, host, edition, std::move(files)), poll_(std::move(poll)) {
  setObjectName("propertiesPane");
  const FormArrangement& arrangement = logic_.arrangement();
  makeCentreButtons();

  // Every control exists in every arrangement (the rules work on the hidden ones too); the
  // rows of groups the arrangement hides stay in a holder that is never shown.
  auto* hidden = new QWidget(this);
  hidden->hide();
  std::vector<Row> rows;
  std::vector<const Row*> shown;
  rows.reserve(std::size(kRows));
  for (std::size_t index = 0; index < std::size(kRows); ++index) rows.push_back(makeRow(index));
  for (const Row& row : rows) {
    if (arrangement.shows(row.spec->group)) {
      shown.push_back(&row);
      continue;
    }
    if (row.label != nullptr) row.label->setParent(hidden);
    for (QWidget* control : row.controls) control->setParent(hidden);
  }

  auto* content = new QWidget;
  QBoxLayout* blocks = arrangement.inRow ? static_cast<QBoxLayout*>(new QHBoxLayout(content))
                                         : static_cast<QBoxLayout*>(new QVBoxLayout(content));
  blocks->setContentsMargins(kCellSpacing, kRowSpacing, kCellSpacing, kRowSpacing);
  if (arrangement.inRow) {
    // Columns side by side, each with its own label width; the centring buttons follow the
    // object's name (there are no titles).
    blocks->setSpacing(kColumnSpacing);
    for (int column = 0; column < kColumnCount; ++column) {
      std::vector<const Row*> members;
      for (const Row* row : shown)
        if (row->spec->column == column) members.push_back(row);
      if (!members.empty()) blocks->addWidget(layOutBlock(members, labelWidthOf(members), nullptr), 0, Qt::AlignTop);
    }
  } else {
    // Titled sections one above the other, their labels and fields aligned through the
    // column; the centring buttons stand at the end of the object's title.
    blocks->setSpacing(kSectionSpacing);
    const int labelWidth = labelWidthOf(shown);
    for (int section = 0; section < kSectionCount; ++section) {
      std::vector<const Row*> members;
      for (const Row* row : shown)
        if (row->spec->section == section) members.push_back(row);
      if (!members.empty()) blocks->addWidget(layOutBlock(members, labelWidth, kSectionTitles[section]));
    }
  }
  blocks->addStretch(1);
  // The centring buttons belong to the position group.
  if (centreAcross_->parent() == nullptr) {
    centreAcross_->setParent(hidden);
    centreDown_->setParent(hidden);
  }

  // A pane made smaller than the form scrolls instead of squeezing it.
  scroll_ = new QScrollArea;
  scroll_->setWidget(content);
  scroll_->setWidgetResizable(true);
  scroll_->setFrameShape(QFrame::NoFrame);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(scroll_);

  logic_.InitialUpdate();
  sync();

  pollTimer_ = new QTimer(this);
  pollTimer_->setObjectName("queuePollTimer");
  pollTimer_->setInterval(kPollIntervalMs);
  connect(pollTimer_, &QTimer::timeout, this, [this] { PollQueueStatus(poll_); });
  pollTimer_->start();
  PollQueueStatus(poll_);
}

QSize ObjectPropertiesForm::wholeSize() const {
  // What the scroll area weighs before it shows a scroll bar.
  QWidget& content = *scroll_->widget();
  content.ensurePolished();
  QSize whole = content.minimumSizeHint().expandedTo(content.minimumSize());
  if (content.hasHeightForWidth()) whole.setHeight(std::max(whole.height(), content.heightForWidth(whole.width())));
  return whole;
}

void ObjectPropertiesForm::makeCentreButtons() {
  centreAcross_ = new QToolButton;
  centreAcross_->setObjectName("centreAcross");
  centreAcross_->setText(QStringLiteral("\u2194"));
  centreAcross_->setToolTip(tr("Centre across the page"));
  centreDown_ = new QToolButton;
  centreDown_->setObjectName("centreDown");
  centreDown_->setText(QStringLiteral("\u2195"));
  centreDown_->setToolTip(tr("Centre down the page"));
  connect(centreAcross_, &QToolButton::clicked, this, [this] {
    logic_.CentreAcross();
    sync();
  });
  connect(centreDown_, &QToolButton::clicked, this, [this] {
    logic_.CentreDown();
    sync();
  });
}

ObjectPropertiesForm::Row ObjectPropertiesForm::makeRow(std::size_t index) {
  const RowSpec& spec = kRows[index];
  Row row;
  row.spec = &spec;
  if (spec.label[0] != '\0') row.label = new QLabel(tr(spec.label));
  switch (spec.kind) {
    case RowKind::kTexts:
      for (int id : {spec.first, spec.second})
        if (id != kNone) row.controls.push_back(makeField(static_cast<FormText>(id)));
      break;
    case RowKind::kList: {
      const auto id = static_cast<FormChoice>(spec.first);
      row.controls.push_back(makeList(id));
      if (id == FormChoice::kColorway) colorwayLabel_ = row.label;
      if (id == FormChoice::kWhiteInk) whiteLabels_[0] = row.label;
      if (id == FormChoice::kClipMask) whiteLabels_[1] = row.label;
      if (id == FormChoice::kErosion) whiteLabels_[2] = row.label;
      break;
    }
    case RowKind::kTone: {
      const auto id = static_cast<FormTone>(spec.first);
      row.controls.push_back(makeSlider(id));
      row.controls.push_back(toneValues_[static_cast<std::size_t>(id)]);
      break;
    }
    case RowKind::kIntent:
      intent_ = new QLabel;
      intent_->setObjectName("renderingIntent");
      row.controls.push_back(intent_);
      break;
    case RowKind::kApply:
      apply_ = new QPushButton(tr("APPLY"));
      apply_->setObjectName("apply");
      connect(apply_, &QPushButton::clicked, this, &ObjectPropertiesForm::onApply);
      row.controls.push_back(apply_);
      break;
  }
  return row;
}

QLineEdit* ObjectPropertiesForm::makeField(FormText id) {
  auto* edit = new QLineEdit;
  const int index = static_cast<int>(id);
  edit->setObjectName(kFieldNames[index]);
  edit->setMinimumWidth(FieldMinimumWidth(*edit, id));
  fields_[static_cast<std::size_t>(index)] = edit;
  if (index < kFormEditCount) {
    connect(edit, &QLineEdit::textEdited, this,
            [this, id](const QString& text) { logic_.EditText(id, text.toStdString()); });
    // Enter in any field applies, as the form's hidden default button did.
    connect(edit, &QLineEdit::returnPressed, this, &ObjectPropertiesForm::onApply);
  } else {
    edit->setReadOnly(true);
  }
  return edit;
}

QComboBox* ObjectPropertiesForm::makeList(FormChoice id) {
  auto* combo = new QComboBox;
  combo->setObjectName(kListNames[static_cast<int>(id)]);
  // A long file or colourway name must not widen the form: the list shows what fits.
  combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  combo->setMinimumContentsLength(kListMinimumCharacters);
  lists_[static_cast<std::size_t>(id)] = combo;
  connect(combo, &QComboBox::activated, this, [this, id](int index) {
    logic_.Choose(id, index);
    sync();
  });
  return combo;
}

QSlider* ObjectPropertiesForm::makeSlider(FormTone id) {
  auto* slider = new QSlider(Qt::Horizontal);
  slider->setMinimumWidth(kSliderMinimumWidth);
  slider->setObjectName(kToneNames[static_cast<int>(id)]);
  const FormToneRange range = FormToneSliderRange(id);
  slider->setRange(range.minimum, range.maximum);
  slider->setPageStep(1);
  auto* value = new QLabel;
  value->setObjectName(QString(kToneNames[static_cast<int>(id)]) + "Value");
  // Wide enough for every value it shows ("+20", "4.80"), so the slider keeps its length.
  const QFontMetrics metrics(value->font());
  value->setFixedWidth(std::max(metrics.horizontalAdvance(QStringLiteral("+20")),
                                metrics.horizontalAdvance(QStringLiteral("0.00"))) +
                       kCellSpacing);
  sliders_[static_cast<std::size_t>(id)] = slider;
  toneValues_[static_cast<std::size_t>(id)] = value;
  // While the thumb is dragged only the value follows; its release rebuilds the preview.
  connect(slider, &QSlider::valueChanged, this, [this, id, slider](int position) {
    logic_.SetTone(id, position, slider->isSliderDown());
    sync();
  });
  connect(slider, &QSlider::sliderReleased, this, [this, id, slider] {
    logic_.SetTone(id, slider->value(), false);
    sync();
  });
  return slider;
}

int ObjectPropertiesForm::labelWidthOf(const std::vector<const Row*>& rows) {
  int width = 0;
  for (const Row* row : rows) {
    if (row->label == nullptr) continue;
    width = std::max(width, row->labelMayWrap() ? WidestWord(*row->label) : row->label->sizeHint().width());
  }
  return width;
}

QWidget* ObjectPropertiesForm::layOutBlock(const std::vector<const Row*>& rows, int labelWidth, const char* title) {
  // Three columns: the labels, and two equal columns of fields (a row of one field or
  // list spans both).
  auto* block = new QWidget;
  auto* grid = new QGridLayout(block);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setHorizontalSpacing(kCellSpacing);
  grid->setVerticalSpacing(kRowSpacing);
  grid->setColumnMinimumWidth(0, labelWidth);
  grid->setColumnStretch(1, 1);
  grid->setColumnStretch(2, 1);
  int line = 0;
  if (title != nullptr) {
    auto* heading = new QHBoxLayout;
    auto* label = new QLabel(tr(title));
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    heading->addWidget(label);
    heading->addStretch(1);
    if (rows.front()->spec->section == kObjectSection) addCentreButtons(*heading);
    grid->addLayout(heading, line++, 0, 1, 3);
  }
  for (const Row* row : rows) {
    const RowSpec& spec = *row->spec;
    if (row->label != nullptr) {
      // A label wider than the others wraps rather than narrowing every field.
      if (row->labelMayWrap() && row->label->sizeHint().width() > labelWidth) {
        row->label->setWordWrap(true);
        row->label->setMaximumWidth(labelWidth);
      }
      grid->addWidget(row->label, line, 0);
    }
    switch (spec.kind) {
      case RowKind::kTexts:
        if (row->controls.size() == 2) {
          grid->addWidget(row->controls[0], line, 1);
          grid->addWidget(row->controls[1], line, 2);
        } else if (title == nullptr && spec.first == Id(FormText::kName)) {
          auto* name = new QHBoxLayout;
          name->addWidget(row->controls[0], 1);
          addCentreButtons(*name);
          grid->addLayout(name, line, 1, 1, 2);
        } else {
          grid->addWidget(row->controls[0], line, 1, 1, 2);
        }
        break;
      case RowKind::kList:
        grid->addWidget(row->controls[0], line, 1, 1, 2);
        break;
      case RowKind::kTone: {
        auto* tone = new QHBoxLayout;
        tone->addWidget(row->controls[0], 1);
        tone->addWidget(row->controls[1]);
        grid->addLayout(tone, line, 1, 1, 2);
        break;
      }
      case RowKind::kIntent:
        grid->addWidget(row->controls[0], line, 0, 1, 3);
        break;
      case RowKind::kApply:
        grid->addWidget(row->controls[0], line, 0, 1, 3, Qt::AlignRight);
        break;
    }
    ++line;
  }
  return block;
}

void ObjectPropertiesForm::addCentreButtons(QHBoxLayout& layout) {
  if (!logic_.arrangement().shows(FormGroup::kPosition)) return;
  layout.addWidget(centreAcross_);
  layout.addWidget(centreDown_);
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
